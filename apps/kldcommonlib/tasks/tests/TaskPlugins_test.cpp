// Task bundles: where they are found, which ones load, and what a loaded
// task was asked on the way.
#include <gtest/gtest.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPreferences.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDTasks/KLDTaskController.h>
#include <KLDTasks/KLDTaskPlugins.h>
#include <testsupport/TreePaths.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>

namespace kld {

namespace {

// Hands out the single application object, taking over one that already exists. Qt keeps a
// reference to argc and the argv pointers for as long as the application lives, so all three are
// static rather than locals of the call.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "kldtasks_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qApp ? qApp : new QApplication(argc, argv);  // one per process
    return *app;
}

// The reference from CFBundleCreate is given back before returning, so the caller borrows the
// pointer and must not release it.
CFBundleRef BundleAt(const std::string& path)
{
    // The length is passed as a byte count, and the last argument marks the path as a directory,
    // which a bundle is.
    TRVCFOwner<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(path.data()), static_cast<CFIndex>(path.size()), true));
    CFBundleRef bundle = CFBundleCreate(nullptr, url);
    CFRelease(bundle);  // bundles stay for the process
    return bundle;
}

// {"PluginName": name} plus one flag.
CFDictionaryRef Description(const char* name, const char* flag = nullptr)
{
    // Returned with the reference that Create gave, so the caller owns the dictionary; the tests
    // put it in a TRVCFOwner at once.
    CFMutableDictionaryRef d =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    // The type callbacks make the dictionary retain what it stores, so the name outlives this
    // owner's release at the end of the function.
    TRVCFOwner<CFStringRef> value(CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8));
    CFDictionarySetValue(d, CFSTR("PluginName"), value);
    if (flag) {
        TRVCFOwner<CFStringRef> key(CFStringCreateWithCString(nullptr, flag, kCFStringEncodingUTF8));
        // Has to be the kCFBooleanTrue object itself: the test task compares the stored value with
        // it by pointer.
        CFDictionarySetValue(d, key, kCFBooleanTrue);
    }
    return d;
}

// Writes the list of extra plug-in folders into the application's preferences. An empty list
// passes null, which removes the key instead of storing an empty array, so the setting is back to
// absent.
void SetFolders(const std::vector<std::string>& folders)
{
    TRVCFOwner<CFMutableArrayRef> list(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (const std::string& folder : folders) {
        TRVCFOwner<CFStringRef> path(CFStringCreateWithCString(nullptr, folder.c_str(), kCFStringEncodingUTF8));
        CFArrayAppendValue(list, path);
    }
    CFPreferencesSetAppValue(CFSTR("KLDTaskPluginFolders"), folders.empty() ? nullptr : list.get(),
                             kCFPreferencesCurrentApplication);
}

// Gives each test a temporary configuration directory, an application object and the host bundle,
// and removes the folder setting afterwards so that one test's folders are not searched by the
// next.
class TaskPlugins : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because Qt needs an application object before a widget or a pixmap is made,
        // and the test task makes both.
        App();
        ASSERT_TRUE(config_.isValid());
        setenv("XDG_CONFIG_HOME", config_.path().toUtf8().constData(), 1);
        host_ = BundleAt(testsupport::BuildPath(TASK_HOST));
    }
    void TearDown() override { SetFolders({}); }

    QTemporaryDir config_;
    // Borrowed from BundleAt, hence no release in TearDown.
    CFBundleRef host_ = nullptr;
};

// Runs each description through loadTask with one shared connection and checks the result, the
// task pointer and the connection's retain count. "PlainTask" appears twice: the same bundle loads
// without a flag, and with "NotApplicable" its checkApplicability answers false and no task comes
// back.
TEST_F(TaskPlugins, EachBundleLoadsOrIsLeftOutForItsReason)
{
    // On the stack, so each loaded task has to be released before the test ends.
    objc::Object connection;
    const KLDTaskPlugins plugins(host_);
    // Joined to the application's PlugIns folder, "../PlugIns/PlainTask" would lead back to the
    // bundle that "PlainTask" finds. Its kNotFound therefore shows that a name is not followed as
    // a path.
    const struct {
        const char* name;
        const char* flag;
        KLDTaskLoadResult result;
    } cases[] = {
        {"PlainTask", nullptr, KLDTaskLoadResult::kLoaded},
        {"PlainTask", "NotApplicable", KLDTaskLoadResult::kNotApplicable},
        {"OldTask", nullptr, KLDTaskLoadResult::kIncompatible},
        {"RefusingTask", nullptr, KLDTaskLoadResult::kNotOffered},
        {"NoSuchTask", nullptr, KLDTaskLoadResult::kNotFound},
        {"ExtraTask", nullptr, KLDTaskLoadResult::kNotFound},  // its folder is not named yet
        {"../PlugIns/PlainTask", nullptr, KLDTaskLoadResult::kNotFound},
        {".", nullptr, KLDTaskLoadResult::kNotFound},
        {"", nullptr, KLDTaskLoadResult::kNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.flag ? " " + std::string(c.flag) : ""));
        TRVCFOwner<CFDictionaryRef> description(Description(c.name, c.flag));
        // Taken anew for each case, so a reference left behind by one case is reported under that
        // case's trace and not again under the next.
        const long before = connection.retainCount();
        KLDLoadedTask loaded = plugins.loadTask(description, &connection);
        EXPECT_EQ(loaded.result, c.result);
        EXPECT_EQ(loaded.task != nullptr, c.result == KLDTaskLoadResult::kLoaded);
        if (loaded.task) {
            EXPECT_EQ(loaded.task->bundleName(), c.name);
            EXPECT_EQ(loaded.task->printerConnection(), &connection);
            // CFEqual compares contents, so the task may hold this dictionary or a copy of it.
            EXPECT_TRUE(CFEqual(loaded.task->taskConfig(), description));
            // The test task adds a word in initWithPrinterConnection and another in
            // checkApplicability. The exact text pins both the order and that no other logged
            // call, such as validateControls, was made while loading.
            EXPECT_STREQ(objc::Send<const char*>(loaded.task, objc::sel_registerName("log")), "init applicability ");
            loaded.task->release();
        }
        // Holds for a loaded task too, since the release above must have given back whatever
        // reference the task took.
        EXPECT_EQ(connection.retainCount(), before) << "a task left out keeps no reference";
    }
    // A description without a name, or no dictionary at all.
    TRVCFOwner<CFDictionaryRef> empty(
        CFDictionaryCreate(nullptr, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks, nullptr));
    EXPECT_EQ(plugins.loadTask(empty, &connection).result, KLDTaskLoadResult::kNotFound);
    // A string passed off as a dictionary by the cast. The object's type has to be looked at
    // before it is asked for a key.
    EXPECT_EQ(plugins.loadTask(reinterpret_cast<CFDictionaryRef>(CFSTR("PlainTask")), &connection).result,
              KLDTaskLoadResult::kNotFound);
}

// The plug-in object is built before the setting is written and still finds the new folders, so
// the setting must be read on each search and not once at construction.
TEST_F(TaskPlugins, SettingAddsFoldersAfterTheApplicationsOwn)
{
    const KLDTaskPlugins plugins(host_);
    const std::string extra = testsupport::BuildPath(EXTRA_TASKS);
    EXPECT_FALSE(plugins.locationForTaskWithName("ExtraTask"));
    SetFolders({"/nonexistent", extra});
    const auto folders = plugins.searchFolders();
    // Two folders of the application plus the two from the setting. The nonexistent one is listed
    // as well, which puts the extra folder at index 3.
    ASSERT_EQ(folders.size(), 4u);
    EXPECT_EQ(QDir(QString::fromStdString(folders[0])).dirName(), "PlugIns");
    EXPECT_EQ(QDir(QString::fromStdString(folders[1])).dirName(), "TRVPU Plugins");
    EXPECT_EQ(folders[3], extra);
    EXPECT_EQ(plugins.locationForTaskWithName("ExtraTask"), extra + "/ExtraTask.plugin");
    objc::Object connection;
    TRVCFOwner<CFDictionaryRef> description(Description("ExtraTask"));
    KLDLoadedTask loaded = plugins.loadTask(description, &connection);
    // An assertion, not an expectation, because the release below needs a task.
    ASSERT_EQ(loaded.result, KLDTaskLoadResult::kLoaded);
    loaded.task->release();
}

// Tries the size limit on both sides: an Info.plist of exactly kKLDMaxTaskInfoBytes is read, and
// one byte more makes the bundle count as not found.
TEST_F(TaskPlugins, InfoPlistReadOnlyWhenSmall)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                               "<key>CoreCompatibility</key><string>KLDCore-1</string><key>Pad</key><string>";
    const std::string footer = "</string></dict></plist>\n";
    for (const auto& [name, size] : {std::pair{"Small", kKLDMaxTaskInfoBytes}, {"Large", kKLDMaxTaskInfoBytes + 1}}) {
        QDir(folder.path()).mkpath(QString("%1.plugin/Contents").arg(name));
        QFile info(folder.filePath(QString("%1.plugin/Contents/Info.plist").arg(name)));
        ASSERT_TRUE(info.open(QIODevice::WriteOnly));
        // The padding fills up what header and footer leave, so the file has exactly `size` bytes.
        // The limit must stay above their joint length, or the unsigned subtraction would wrap.
        // The file is closed when `info` goes out of scope, before a search begins.
        const std::string text = header + std::string(size - header.size() - footer.size(), 'x') + footer;
        info.write(text.data(), static_cast<qint64>(text.size()));
    }
    SetFolders({folder.path().toStdString()});
    const KLDTaskPlugins plugins(host_);
    objc::Object connection;
    TRVCFOwner<CFDictionaryRef> small(Description("Small")), large(Description("Large"));
    // Read, compatible, but without code: no task class.
    EXPECT_EQ(plugins.loadTask(small, &connection).result, KLDTaskLoadResult::kNoTaskClass);
    EXPECT_EQ(plugins.loadTask(large, &connection).result, KLDTaskLoadResult::kNotFound);
}

// The compatibility check applies to a bundle's first load in the process. The own application
// loads PlainTask first; after that the other application, which declares a different
// CoreCompatibility, gets it too. Swapping the two loads would take away what the test is about.
TEST_F(TaskPlugins, LoadedBundleIsNotComparedAgain)
{
    // Another application, of another compatibility, over the same plug-ins.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QDir(folder.path()).mkpath("Other.app/Contents");
    QFile info(folder.filePath("Other.app/Contents/Info.plist"));
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CoreCompatibility</key><string>KLDCore-2</string></dict></plist>\n");
    // Closed here so that the text is on disk before BundleAt opens the bundle.
    info.close();
    const std::string plugIns = testsupport::BuildPath(TASK_HOST) + "/Contents/PlugIns";
    // A link, not a copy: both applications must reach the same bundles, or the second load would
    // be of a different one.
    ASSERT_TRUE(QFile::link(QString::fromStdString(plugIns), folder.filePath("Other.app/Contents/PlugIns")));
    const KLDTaskPlugins other(BundleAt(folder.filePath("Other.app").toStdString()));
    const KLDTaskPlugins own(host_);

    objc::Object connection;
    TRVCFOwner<CFDictionaryRef> plain(Description("PlainTask")), otherPlain(Description("OtherPlainTask"));
    KLDLoadedTask first = own.loadTask(plain, &connection);
    ASSERT_EQ(first.result, KLDTaskLoadResult::kLoaded);
    first.task->release();
    // The first task is already released, but its bundle stays loaded, and that is what counts
    // here.
    KLDLoadedTask again = other.loadTask(plain, &connection);
    EXPECT_EQ(again.result, KLDTaskLoadResult::kLoaded);
    if (again.task)
        again.task->release();
    // The control case: this bundle has not been loaded, so it is compared and turned down. A test
    // that loads OtherPlainTask earlier in the same process would upset this line.
    EXPECT_EQ(other.loadTask(otherPlain, &connection).result, KLDTaskLoadResult::kIncompatible);
}

// Tries both ends of the range: 0 and 9 still have keys of their own, while 10 and -1 get the
// unknown key.
TEST(TaskGroups, TitleKeys)
{
    EXPECT_STREQ(KLDTaskGroupTitleKey(0), "kTaskGroupInformationAndSupportTitleKey");
    EXPECT_STREQ(KLDTaskGroupTitleKey(8), "kTaskGroupSupportTitleKey");
    EXPECT_STREQ(KLDTaskGroupTitleKey(9), "kKLDTaskGroupScanSettingsTitleKey");
    EXPECT_STREQ(KLDTaskGroupTitleKey(10), "kTaskGroupUnknownTitleKey");
    EXPECT_STREQ(KLDTaskGroupTitleKey(-1), "kTaskGroupUnknownTitleKey");
}

}  // namespace

}  // namespace kld
