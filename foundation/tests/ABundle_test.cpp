// ABundle (and the Core Foundation bundle under it) over a bundle that the
// tests build in a temporary folder: information, folders, resources,
// localized strings and code.
#include <trvutils/ABundle.h>

#include <trvutils/AArray.h>

#include <gtest/gtest.h>

#include <testsupport/QVText.h>
#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>

namespace {

using testsupport::TempFolder;
using trvutils::ABundle;
using trvutils::AQVString;
using trvutils::AUrl;

using testsupport::Text;

// Gives a URL as a POSIX path, so that it can be compared with plain strings.
std::string PathOf(AUrl const& url)
{
    return Text(url.GetSystemPath(kCFURLPOSIXPathStyle));
}

// Resolves symbolic links and answers "" when the path can't be resolved, for instance because it
// does not exist.
std::string RealPath(std::string const& path)
{
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? buffer : "";
}

// Creates a folder with its missing parents: for "/tmp/a/b" it makes "/tmp", "/tmp/a" and then the
// whole path. The search starts at index 1 to pass over the leading slash. Results of mkdir are
// ignored, since a folder that exists already is no problem; a real failure shows up when files
// are written into it.
void MakeFolders(std::string const& path)
{
    for (std::string::size_type slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
    mkdir(path.c_str(), 0755);
}

void CopyFile(std::string const& from, std::string const& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    // Closing writes out the buffered bytes, and a program file that is still open for writing
    // can't be started on Linux.
    out.close();
    // The copied program has to be executable before it can be run.
    chmod(to.c_str(), 0755);
}

// Shared by the test bundle and by the bundle around the copied test program. CFBundleExecutable
// must match the file that SetUp puts into MacOS, and the development region "en" decides where
// missing translations are looked up.
constexpr char kInfo[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>CFBundleIdentifier</key><string>com.example.trv.testbundle</string>
  <key>CFBundleExecutable</key><string>TestBundle</string>
  <key>CFBundleVersion</key><string>2.1.3</string>
  <key>CFBundleDevelopmentRegion</key><string>en</string>
  <key>TRVDatabaseFolder</key><string>XMLData</string>
</dict>
</plist>
)";

// Its identifier differs from that of the outer bundle, so that a search by identifier can tell
// the two apart.
constexpr char kPluginInfo[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
  <key>CFBundleIdentifier</key><string>com.example.trv.testplugin</string>
  <key>CFBundleExecutable</key><string>TestPlugin</string>
</dict>
</plist>
)";

// Sets LANG (and clears the variables that win over it) for a scope.
class LanguageGuard {
public:
    // Null leaves all three variables unset, which is the case of no language at all.
    explicit LanguageGuard(char const* lang)
    {
        for (char const* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            char const* old = std::getenv(name);
            // The old value is copied before unsetenv, which may invalidate the pointer from
            // getenv. The flag tells a variable that was empty from one that was not set.
            saved_.emplace_back(name, old ? old : "", old != nullptr);
            unsetenv(name);
        }
        if (lang)
            setenv("LANG", lang, 1);
    }
    // Puts each variable back as it was, including being unset, so one case's language does not
    // leak into the next.
    ~LanguageGuard()
    {
        for (auto const& [name, value, present] : saved_)
            present ? setenv(name.c_str(), value.c_str(), 1) : unsetenv(name.c_str());
    }

private:
    // Name, old value, and whether the variable was set.
    std::vector<std::tuple<std::string, std::string, bool>> saved_;
};

class ABundleTest : public ::testing::Test {
protected:
    // Builds the tree from scratch for each test. Some entries are left out on purpose:
    // "Only.English" and the Other table have no German version, so lookups in German must fall
    // back to English.
    void SetUp() override
    {
        root_ = dir_ / "Test.bundle";
        std::string contents = root_ + "/Contents";
        MakeFolders(contents + "/MacOS");
        MakeFolders(contents + "/Resources/en.lproj");
        MakeFolders(contents + "/Resources/de.lproj");
        MakeFolders(contents + "/Resources/XMLData");
        MakeFolders(contents + "/PlugIns/TestPlugin.plugin/Contents/MacOS");
        testsupport::WriteFile(contents + "/Info.plist", kInfo);
        // One built library serves as the executable of both the bundle and its plug-in.
        CopyFile(testsupport::BuildPath(TRV_TEST_BUNDLE_PLUGIN), contents + "/MacOS/TestBundle");
        std::string plugin = contents + "/PlugIns/TestPlugin.plugin/Contents";
        testsupport::WriteFile(plugin + "/Info.plist", kPluginInfo);
        CopyFile(testsupport::BuildPath(TRV_TEST_BUNDLE_PLUGIN), plugin + "/MacOS/TestPlugin");
        testsupport::WriteFile(contents + "/MacOS/helper", "#!/bin/sh\n");
        testsupport::WriteFile(contents + "/Resources/en.lproj/Localizable.strings",
                               "/* English */\n\"Hello\" = \"Hello\";\n\"Only.English\" = \"English only\";\n");
        testsupport::WriteFile(contents + "/Resources/de.lproj/Localizable.strings", "\"Hello\" = \"Hallo\";\n");
        testsupport::WriteFile(contents + "/Resources/en.lproj/Other.strings", "\"Key\" = \"From the other table\";\n");
        testsupport::WriteFile(contents + "/Resources/XMLData/Printers.xml", "<printers/>");
        testsupport::WriteFile(contents + "/Resources/de.lproj/Label.png", "png");
        testsupport::WriteFile(contents + "/Resources/en.lproj/Label.png", "png");
        // Opened after the tree is complete, so its information and executable are there to be
        // found.
        bundle_ = ABundle(AUrl(AQVString(root_.c_str()), true, kCFURLPOSIXPathStyle));
        // The temporary folder may itself lie behind a symbolic link, and the tests expect
        // resolved paths.
        real_ = RealPath(root_);
    }

    // Declared before bundle_ and so destroyed after it: the folder outlasts the bundle object
    // that refers to it.
    TempFolder dir_;
    std::string root_;
    std::string real_;
    ABundle bundle_;
};

TEST_F(ABundleTest, InformationAndFolders)
{
    ASSERT_NE(bundle_.GetCFBundle(), nullptr);
    EXPECT_EQ(Text(bundle_.GetIdentifier()), "com.example.trv.testbundle");
    CFTypeRef folder = bundle_.GetValueForInfoKey(AQVString("TRVDatabaseFolder"));
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(Text(AQVString(static_cast<CFStringRef>(folder))), "XMLData");
    EXPECT_EQ(bundle_.GetValueForInfoKey(AQVString("NoSuchKey")), nullptr);
    // The version is packed in the classic form: 02 for the major number, 1 and 3 for the minor
    // and bug-fix digits, 80 for a final release and 00 for no pre-release number.
    EXPECT_EQ(bundle_.GetVersionNumber(), 0x02138000u);

    EXPECT_EQ(PathOf(bundle_.GetUrl()), real_);
    EXPECT_EQ(PathOf(bundle_.GetResourceUrl()), real_ + "/Contents/Resources");
    EXPECT_EQ(PathOf(bundle_.GetPluginsUrl()), real_ + "/Contents/PlugIns");
    // SetUp creates no Frameworks folder, so this URL follows from the layout alone and says
    // nothing about existence.
    EXPECT_EQ(PathOf(bundle_.GetFrameworksUrl()), real_ + "/Contents/Frameworks");
    EXPECT_EQ(PathOf(bundle_.GetExecutableUrl()), real_ + "/Contents/MacOS/TestBundle");
    EXPECT_EQ(PathOf(bundle_.GetExecutableUrlForName(AQVString("helper"))), real_ + "/Contents/MacOS/helper");
    // Unlike the folder URLs, an executable is looked up on disk, and a missing one gives an empty
    // URL.
    EXPECT_TRUE(bundle_.GetExecutableUrlForName(AQVString("absent")).IsEmpty());
    EXPECT_TRUE(bundle_.GetUrl().HasDirectoryPath());

    // Found again by identifier, and the same object for the same folder.
    ABundle byIdentifier(AQVString("com.example.trv.testbundle"));
    EXPECT_EQ(byIdentifier.GetCFBundle(), bundle_.GetCFBundle());
    // Opened through the resolved path instead of the one used in SetUp; both must lead to the
    // same bundle object.
    ABundle again(AUrl(AQVString(real_.c_str()), true, kCFURLPOSIXPathStyle));
    EXPECT_EQ(again.GetCFBundle(), bundle_.GetCFBundle());
    EXPECT_EQ(ABundle(AQVString("com.example.trv.none")).GetCFBundle(), nullptr);
    // Neither sorts before the other, so an ordered container would treat the two as one key.
    EXPECT_FALSE(bundle_ < byIdentifier || byIdentifier < bundle_);

    // Component 3 of the folder's path.
    std::vector<AQVString> components;
    AQVString(real_.c_str()).ParseDelimitedString(CFSTR("/"), components);
    // Guards the index 3 below. The expected name is taken from the actual path, so the test does
    // not depend on where temporary folders are created.
    ASSERT_GE(components.size(), 4u);
    EXPECT_EQ(Text(bundle_.GetVendorName()), Text(components[3]));
}

TEST_F(ABundleTest, ResourcesThroughTheLocalizedFolders)
{
    LanguageGuard language("de_DE.UTF-8");
    // An empty localization leaves the choice to the user's language, while a given one is asked
    // first. "../Info" with "plist" would reach Contents/Info.plist, which exists, so its empty
    // result shows a refusal and not a missing file.
    struct Case {
        char const* name;
        char const* type;
        char const* localization;
        char const* expected;  // below Contents/Resources; "" when absent
    } const cases[] = {
        {"Label", "png", "", "/de.lproj/Label.png"},  // the user's language first
        {"Label", "png", "en", "/en.lproj/Label.png"},
        {"Localizable", "strings", "de", "/de.lproj/Localizable.strings"},
        {"Other", "strings", "de", "/en.lproj/Other.strings"},  // falls back to the development region
        {"XMLData", "", "", "/XMLData"},
        {"Missing", "png", "", ""},
        {"../Info", "plist", "", ""},  // never leaves the resources folder
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        AUrl url = bundle_.GetResourceForLocalization(AQVString(c.name), AQVString(c.type), AQVString(c.localization));
        // An empty URL becomes "" here, so found and absent resources go through one comparison.
        EXPECT_EQ(url.IsEmpty() ? "" : PathOf(url), *c.expected ? real_ + "/Contents/Resources" + c.expected : "");
    }
    trvutils::AArray names = bundle_.GetLocalizationNames();
    // Just the .lproj folders count as localizations; XMLData lies beside them and must not
    // appear.
    ASSERT_EQ(names.GetCount(), 2u);
    EXPECT_EQ(Text(AQVString(static_cast<CFStringRef>(names.GetValue(0)))), "de");
    EXPECT_EQ(Text(AQVString(static_cast<CFStringRef>(names.GetValue(1)))), "en");
}

TEST_F(ABundleTest, LocalizedStrings)
{
    // The cases walk down the order of lookup: the user's language, then the development region,
    // then the given default value, and last the key itself. So "Missing" gives "Default text"
    // when that is passed and "Missing" when nothing is.
    struct Case {
        char const* lang;
        char const* key;
        char const* value;
        char const* table;
        char const* expected;
    } const cases[] = {
        {"de_DE.UTF-8", "Hello", "", "", "Hallo"},
        {"de_AT", "Hello", "", "", "Hallo"},                      // language without the region
        {"de_DE.UTF-8", "Only.English", "", "", "English only"},  // missing in German
        {"fr_FR.UTF-8", "Hello", "", "", "Hello"},
        {nullptr, "Hello", "", "", "Hello"},
        {"de_DE", "Missing", "", "", "Missing"},
        {"de_DE", "Missing", "Default text", "", "Default text"},
        {"de_DE", "Key", "", "Other", "From the other table"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.lang ? c.lang : "<unset>") + " " + c.key);
        LanguageGuard language(c.lang);
        EXPECT_EQ(Text(bundle_.LocalizedString(AQVString(c.key), AQVString(c.value), AQVString(c.table))), c.expected);
        // The form with the key alone must agree with the full one, which is comparable only where
        // neither a default value nor a table is given.
        if (!*c.value && !*c.table) {
            EXPECT_EQ(Text(bundle_.LocalizedString(AQVString(c.key))), c.expected);
        }
    }
}

TEST_F(ABundleTest, LoadsAPlugInAndFindsItsSymbols)
{
    AUrl url = bundle_.GetPluginsUrl();
    // The flag marks the component as a directory, which a plug-in bundle is.
    url.AppendComponent(AQVString("TestPlugin.plugin"), true);
    ABundle plugin(url);
    ASSERT_NE(plugin.GetCFBundle(), nullptr);
    EXPECT_EQ(Text(plugin.GetIdentifier()), "com.example.trv.testplugin");
    EXPECT_FALSE(plugin.IsExecutableLoaded());
    EXPECT_EQ(plugin.GetFunctionForName(AQVString("TestBundleAnswer")), nullptr);  // not loaded yet
    ASSERT_TRUE(plugin.LoadExecutable());
    EXPECT_TRUE(plugin.IsExecutableLoaded());

    using Answer = int (*)(int);
    auto answer = reinterpret_cast<Answer>(plugin.GetFunctionForName(AQVString("TestBundleAnswer")));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(20), 41);
    // Core Foundation's own lookup must find the same address as the wrapper.
    void* direct = CFBundleGetFunctionPointerForName(plugin.GetCFBundle(), CFSTR("TestBundleAnswer"));
    EXPECT_EQ(direct, reinterpret_cast<void*>(answer));
    auto* value = static_cast<int*>(plugin.GetDataForName(AQVString("TestBundleValue")));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, 4711);
    EXPECT_EQ(plugin.GetFunctionForName(AQVString("NoSuchFunction")), nullptr);

    // The same plug-in found by identifier is the same, loaded bundle.
    EXPECT_TRUE(ABundle(AQVString("com.example.trv.testplugin")).IsExecutableLoaded());

    // After this the pointers in answer and value may no longer be used, as the code and data
    // behind them can be gone.
    plugin.UnloadExecutable();
    EXPECT_FALSE(plugin.IsExecutableLoaded());
    EXPECT_EQ(CFBundleGetFunctionPointerForName(plugin.GetCFBundle(), CFSTR("TestBundleAnswer")), nullptr);

    // A bundle whose executable is missing does not load.
    ASSERT_EQ(unlink((real_ + "/Contents/MacOS/TestBundle").c_str()), 0);
    EXPECT_FALSE(bundle_.LoadExecutable());
    EXPECT_FALSE(bundle_.IsExecutableLoaded());
}

TEST_F(ABundleTest, CopiesShareTheBundle)
{
    // Counts are compared with this starting value, since Core Foundation may hold references of
    // its own.
    long before = bundle_.GetRetainCount();
    {
        ABundle copy(bundle_);
        EXPECT_EQ(copy.GetCFBundle(), bundle_.GetCFBundle());
        EXPECT_EQ(bundle_.GetRetainCount(), before + 1);
        ABundle assigned;
        assigned = copy;
        EXPECT_EQ(bundle_.GetRetainCount(), before + 2);
    }
    EXPECT_EQ(bundle_.GetRetainCount(), before);
    ABundle resident(bundle_);
    resident.MakeResident();
    // One reference comes from the copy and the other from MakeResident.
    EXPECT_EQ(bundle_.GetRetainCount(), before + 2);
}

TEST(ABundleEmpty, AnswersEmptyValues)
{
    ABundle none;
    EXPECT_EQ(none.GetCFBundle(), nullptr);
    EXPECT_TRUE(none.GetUrl().IsEmpty());
    EXPECT_TRUE(none.GetResourceUrl().IsEmpty());
    EXPECT_TRUE(none.GetExecutableUrl().IsEmpty());
    EXPECT_TRUE(none.GetIdentifier().IsEmpty());
    EXPECT_EQ(none.GetValueForInfoKey(AQVString("CFBundleIdentifier")), nullptr);
    EXPECT_EQ(none.GetRetainCount(), 0);
    EXPECT_FALSE(none.LoadExecutable());
    EXPECT_EQ(none.GetFunctionForName(AQVString("x")), nullptr);
    EXPECT_EQ(none.GetLocalizationNames().GetCount(), 0u);
    EXPECT_TRUE(none.LocalizedString(AQVString("key")).IsEmpty());
    EXPECT_TRUE(none.GetVendorName().IsEmpty());
    EXPECT_EQ(ABundle(AUrl()).GetCFBundle(), nullptr);
    TempFolder dir;
    // The folder exists but "missing.bundle" in it was never created. The path style 0 is
    // kCFURLPOSIXPathStyle.
    EXPECT_EQ(ABundle(AUrl(AQVString((dir / "missing.bundle").c_str()), true, 0)).GetCFBundle(), nullptr);
}

// Run in a child process started through a symbolic link to a copy of this
// program inside a bundle: the main bundle is that bundle.
TEST(ABundleMain, ReportsItsBundle)
{
    // Set just in the child process, so an ordinary run of all tests skips this one.
    char const* expected = std::getenv("TRV_TEST_EXPECTED_MAIN_BUNDLE");
    if (!expected)
        GTEST_SKIP() << "run by ABundleMain.FoundThroughASymbolicLink";
    EXPECT_EQ(PathOf(ABundle::MainBundle().GetUrl()), expected);
    EXPECT_EQ(Text(ABundle::MainBundle().GetIdentifier()), "com.example.trv.testbundle");
    // Two calls must answer the same object, not equal copies.
    EXPECT_EQ(&ABundle::MainBundle(), &ABundle::MainBundle());
}

TEST(ABundleMain, FoundThroughASymbolicLink)
{
    TempFolder dir;
    std::string bundle = dir / "Main.bundle";
    MakeFolders(bundle + "/Contents/MacOS");
    testsupport::WriteFile(bundle + "/Contents/Info.plist", kInfo);
    // The copy is called "runner" although kInfo names another executable, so the main bundle has
    // to be found from the program's place in the folders.
    CopyFile(RealPath("/proc/self/exe"), bundle + "/Contents/MacOS/runner");
    // The link lies outside the bundle; its own folder would be the wrong answer, and only its
    // target leads to the bundle.
    ASSERT_EQ(symlink((bundle + "/Contents/MacOS/runner").c_str(), (dir / "link").c_str()), 0);

    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Set after the fork, so the variable never reaches the parent's environment or its other
        // tests.
        setenv("TRV_TEST_EXPECTED_MAIN_BUNDLE", RealPath(bundle).c_str(), 1);
        std::string link = dir / "link";
        // The filter limits the child to the one test that reads the variable. The cast gives the
        // end marker pointer type, which a variadic call does not do by itself.
        execl(link.c_str(), link.c_str(), "--gtest_filter=ABundleMain.ReportsItsBundle", static_cast<char*>(nullptr));
        // Reached only if execl failed. _exit skips the exit handlers copied from the parent, and
        // 127 makes the parent's check for 0 fail.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status, so this comes before reading it.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ABundleMain, ProgramOutsideABundleUsesItsFolder)
{
    if (std::getenv("TRV_TEST_EXPECTED_MAIN_BUNDLE"))
        GTEST_SKIP();
    std::string exe = RealPath("/proc/self/exe");
    // With no bundle around it, the program's own folder stands for the bundle: for "/build/tests"
    // the URL is "/build".
    EXPECT_EQ(PathOf(ABundle::MainBundle().GetUrl()), exe.substr(0, exe.rfind('/')));
    EXPECT_EQ(PathOf(ABundle::MainBundle().GetExecutableUrl()), exe);
}

}  // namespace
