// Job settings saved to a cache file and loaded back: the file's layout, the
// order of the set-value heuristics, and the failures of bad files.
#include "storage/AJobSettingsDictionaryStorage.h"

#include "SettingStorageModel.h"

#include "settings/ISettingsGateway.h"
#include <jobsettings/JobSettingsCacheURLUtility.h>
#include <trvutils/ABundle.h>
#include <jobsettings/SettingsEnumerators.h>
#include <trvutils/AQVException.h>
#include <trvutils/AUrl.h>

#include <CoreFoundation/CFPropertyList.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

using namespace test_support;
using trv::AQVString;
namespace fs = std::filesystem;

namespace {

// Writes each heuristic as "name source>target", in the order of the enumerator, so that comparing
// two of these lists also compares the order. Next ends the loop with null, and its results are
// used as plain pointers without releasing them.
std::vector<std::string> SetValueHeuristics(trv::IJobSettings* job)
{
    std::vector<std::string> out;
    Ptr<trv::ISetValueHeuristicsEnumerator> heuristics(job->CreateSetValueHeuristicsEnumerator(), false);
    while (trv::IJSSVHeuristic* h = heuristics->Next()) {
        out.push_back(Text(h->GetName()) + " " + Text(h->GetSourceSettingName()) + ">" + Text(h->GetSettingName()));
    }
    return out;
}

// Puts `value` at `path` (indices into nested arrays) in `array`; each array
// on the way is changed as a copy and put back into its parent.
void SetNested(trv::AArray& array, std::vector<unsigned long long> const& path, std::size_t depth, void const* value)
{
    // The last index names the item to replace. The path needs at least one index, since an empty
    // one would never meet this condition and would be read past its end.
    if (depth + 1 == path.size()) {
        array.SetValue(value, path[depth]);
        return;
    }
    // The item at each index before the last has to be an array; the cast does not check it.
    trv::AArray inner(static_cast<CFArrayRef>(array.GetValue(path[depth])));
    SetNested(inner, path, depth + 1, value);
    array.SetValue(inner.Get(), path[depth]);
}

// The same for the arrays under `key` of a dictionary.
void SetNested(trv::ADictionary& d, char const* key, std::vector<unsigned long long> const& path, void const* value)
{
    // With the path {0, 1, 1} the call below opens item 0 of this array, then item 1 of that, and
    // sets item 1 there. The changed copies go back in the reverse order, and the last step stores
    // the outer array under the key again.
    trv::AArray array;
    d.GetData(AQVString(key), &array);
    SetNested(array, path, 0, value);
    d.SetData(AQVString(key), array);
}

// Gives each test a folder of its own. Save and Load go through the storage object, whose failures
// are exceptions. WritePlist and WriteBytes make files that Save would not write, and ReadRoot
// gives a saved file back as a dictionary that a test can change.
class CacheFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name keep tests that run at the same time out of each other's files.
        dir = fs::temp_directory_path() /
            ("cachefile_test_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same id may have left. The folder is not created
        // here: WriteBytes does so when needed, and Save has to create missing folders itself.
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    trv::AUrl Url(std::string const& name) const { return trv::AUrl(AQVString((dir / name).c_str()), 0, 0); }

    // Uses the storage directly, so a failure reaches the test as an exception, where the Save of
    // the job settings returns false.
    void Save(trv::IJobSettings* job, std::string const& name)
    {
        Ptr<trv::IJobSettingsStorage> storage(trv::IJobSettingsStorage::Create(Url(name)), false);
        storage->Save(job);
    }

    // Loads into new job settings; the failure's code, 0 on success.
    int Load(std::string const& name, Ptr<trv::IJobSettings>& job)
    {
        // Assigned before the load starts, so after a failure the caller can still look at what
        // was loaded up to then.
        job = Ptr<trv::IJobSettings>(trv::IJobSettings::Create(), false);
        Ptr<trv::IJobSettingsStorage> storage(trv::IJobSettingsStorage::Create(Url(name)), false);
        try {
            storage->Load(job.Get());
            return 0;
        } catch (trv::AQVException const& e) {
            // The catch would also accept a derived exception. As e is a reference, typeid gives
            // its actual type, so this check fails for a subclass such as AQVNotFoundException.
            EXPECT_TRUE(typeid(e) == typeid(trv::AQVException)) << "callers see the base class only";
            // Changed only on failure. A successful load leaves the old text, so a test that reads
            // it clears it first.
            message = e.GetMessage();
            return e.GetCode();
        }
    }

    // Writes `root` as an XML property list.
    void WritePlist(trv::ADictionary const& root, std::string const& name)
    {
        TRVCFOwner<CFDataRef> data = root.GetPropertyList(kCFPropertyListXMLFormat_v1_0);
        WriteBytes(std::string(reinterpret_cast<char const*>(CFDataGetBytePtr(data.get())),
                               static_cast<std::size_t>(CFDataGetLength(data.get()))),
                   name);
    }
    void WriteBytes(std::string const& bytes, std::string const& name)
    {
        fs::create_directories(dir);
        // The stream is a temporary and closes at the end of the statement, so the bytes are
        // written out before a test loads the file.
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    std::string ReadBytes(std::string const& name)
    {
        // A file that cannot be opened reads as an empty string.
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    trv::ADictionary ReadRoot(std::string const& name)
    {
        std::string bytes = ReadBytes(name);
        // CFDataCreate copies the bytes, so the data does not depend on the local string.
        TRVCFOwner<CFDataRef> data(
            CFDataCreate(nullptr, reinterpret_cast<UInt8 const*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
        trv::ADictionary root;
        root.FromPropertyList(data.get());
        return root;
    }

    fs::path dir;
    std::string message;  // of the last failed Load
};

// Makes a 64-bit number, so that refs such as 1LL << 32 reach the file uncut. The result owns the
// number; a caller that passes get() on relies on the container to retain it before the temporary
// goes.
TRVCFOwner<CFNumberRef> Number(long long value)
{
    return TRVCFOwner<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberLongLongType, &value));
}

TEST_F(CacheFileTest, RichModelSurvivesSaveAndLoad)
{
    Model m;
    BuildRichModel(m);
    ASSERT_TRUE(m.Job()->Save(Url("Settings/Model.jtz")));
    // rfind with position 0 looks only at the start of the text, so 0 means that the file begins
    // with the binary property list header.
    EXPECT_EQ(ReadBytes("Settings/Model.jtz").rfind("bplist00", 0), 0u);
    // Exactly mode 0644: the owner reads and writes, the others only read.
    EXPECT_EQ(fs::status(dir / "Settings/Model.jtz").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

    Ptr<trv::IJobSettings> loaded(trv::IJobSettings::Create(), false);
    ASSERT_TRUE(loaded->Load(Url("Settings/Model.jtz")));
    EXPECT_EQ(CodeNames(loaded.Get()), CodeNames(m.Job()));
    // Compares setting by setting: the whole encoded form first, then the current value by name.
    for (std::string const& name : CodeNames(m.Job())) {
        trv::ISetting* copy = loaded->SettingFromCodeName(AQVString(name.c_str()));
        EXPECT_TRUE(Encoded(m.S(name)) == Encoded(copy)) << name;
        EXPECT_EQ(Name(copy->GetValue()), Name(m.S(name)->GetValue())) << name;
    }
    // The full list is compared in order. Heuristics of the same setting need not be adjacent: the
    // two from Media stand around the one from Quality.
    EXPECT_EQ(
        SetValueHeuristics(loaded.Get()),
        (std::vector<std::string>{"StoreSV2 Media>Quality", "StoreSV Quality>Media", "StoreSV2 Media>PaperSize"}));
    // After a complete load the gateway no longer allows changes. A load that fails midway leaves
    // it mutable, as MissingHeuristicsFailsAfterTheSettingsWereMade shows.
    EXPECT_FALSE(Ptr<trv::ISettingsGateway>(loaded->GetSettingsGateway(), false)->IsMutable());
    // A loaded model refuses a second load into the same job settings.
    EXPECT_FALSE(loaded->Load(Url("Settings/Model.jtz")));
}

TEST_F(CacheFileTest, FileIsAPropertyListWithSettingsAndHeuristics)
{
    // Reads the file with Python's plistlib, so the format is checked by something other than the
    // code that wrote it. Without python3 the test is skipped, not failed.
    if (std::system("python3 -c 'import plistlib' >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3 is not available";
    }
    Model m;
    BuildRichModel(m);
    Save(m.Job(), "Model.jtz");
    // A heuristic is stored as a pair, the target setting's name and a dictionary with its data;
    // the first one here is "StoreSV2 Media>Quality". The script uses single quotes only, because
    // the command wraps it in double quotes for the shell. A failed assert ends Python with a
    // nonzero status, which the test sees.
    std::string const script = "import plistlib,sys; r=plistlib.load(open(sys.argv[1],'rb')); "
                               "assert sorted(r)==['Heuristics','Settings'], sorted(r); "
                               "assert r['Heuristics'][0]==['Quality',{'HeuristicName':'StoreSV2',"
                               "'SourceSettingName':'Media'}], r['Heuristics'][0]; "
                               "assert r['Settings']['Quality']['SettingTicketWeight']==42; "
                               "assert r['Settings']['Quality']['SettingCurrentValue']['code-name']=='Best'";
    std::string const command = "python3 -c \"" + script + "\" '" + (dir / "Model.jtz").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(CacheFileTest, EmptyJobSettingsWriteEmptyContainers)
{
    Ptr<trv::IJobSettings> job(trv::IJobSettings::Create(), false);
    Save(job.Get(), "Empty.jtz");
    trv::ADictionary root = ReadRoot("Empty.jtz");
    // Both keys are written even when there is nothing to store. Load needs them: a file without
    // one of them is refused as not found.
    EXPECT_EQ(root.GetCount(), 2u);
    trv::ADictionary settings;
    root.GetData(AQVString("Settings"), &settings);
    trv::AArray heuristics;
    root.GetData(AQVString("Heuristics"), &heuristics);
    EXPECT_EQ(settings.GetCount(), 0u);
    EXPECT_EQ(heuristics.GetCount(), 0u);
    Ptr<trv::IJobSettings> loaded;
    EXPECT_EQ(Load("Empty.jtz", loaded), 0);
}

TEST_F(CacheFileTest, BadFilesFailWithTheirCodes)
{
    Model m;
    BuildRichModel(m);
    Save(m.Job(), "Good.jtz");
    trv::ADictionary const good = ReadRoot("Good.jtz");
    // Builds a changed copy of the good file. The entries are merged into a new dictionary, so
    // good stays as it was for the other rows, and the changed array has to be stored back under
    // its key.
    auto heuristicsAs = [&](std::function<void(trv::AArray&)> change) {
        trv::ADictionary root;
        root.Create();
        root.Merge(good, true);
        trv::AArray heuristics;
        root.GetData(AQVString("Heuristics"), &heuristics);
        change(heuristics);
        root.SetData(AQVString("Heuristics"), heuristics);
        return root;
    };
    // Half of these bytes still begin with the binary header but lack the trailer at the end,
    // which a reader needs to find the objects.
    std::string const goodBytes = ReadBytes("Good.jtz");

    struct Case {
        char const* what;
        std::function<void()> write;  // writes "Case.jtz"
        int code;
    };
    // The codes follow one pattern. Something absent, be it the file, the settings or a heuristic
    // class, gives the not-found code; something present in the wrong form gives the bad-parameter
    // code.
    Case const cases[] = {
        {"missing file", [] {}, trv::kTamselNotFoundError},
        {"not a property list", [&] { WriteBytes("this is no property list", "Case.jtz"); },
         trv::kTamselBadParameterError},
        {"truncated binary file", [&] { WriteBytes(goodBytes.substr(0, goodBytes.size() / 2), "Case.jtz"); },
         trv::kTamselBadParameterError},
        {"root not a dictionary",
         [&] { WriteBytes("<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>", "Case.jtz"); },
         trv::kTamselBadParameterError},
        {"no settings",
         [&] {
             // Heuristics is present and well formed, so the failure comes from the absent
             // Settings.
             trv::ADictionary root;
             root.SetData(AQVString("Heuristics"), trv::AArray());
             WritePlist(root, "Case.jtz");
         },
         trv::kTamselNotFoundError},
        {"settings not a dictionary",
         [&] {
             // Both keys are there and hold arrays, which is right for Heuristics and wrong for
             // Settings.
             trv::ADictionary root;
             root.SetData(AQVString("Settings"), trv::AArray());
             root.SetData(AQVString("Heuristics"), trv::AArray());
             WritePlist(root, "Case.jtz");
         },
         trv::kTamselBadParameterError},
        {"heuristics not an array",
         [&] {
             // The empty change gives a plain copy of the good file, in which only Heuristics is
             // then replaced.
             trv::ADictionary root = heuristicsAs([](trv::AArray&) {});
             root.SetData(AQVString("Heuristics"), AQVString("junk"));
             WritePlist(root, "Case.jtz");
         },
         trv::kTamselBadParameterError},
        {"heuristic element too short",
         [&] {
             WritePlist(heuristicsAs([](trv::AArray& h) {
                            // Holds the setting's name without the data that should follow it. It
                            // goes behind the good heuristics, so the loader has to check each
                            // element and not just the first.
                            trv::AArray one(1);
                            one.Append(AQVString("Quality").GetCFString());
                            h.Append(one.Get());
                        }),
                        "Case.jtz");
         },
         trv::kTamselBadParameterError},
        {"heuristic class not registered",
         [&] {
             WritePlist(heuristicsAs([](trv::AArray& h) {
                            // The pair has the right form and names a setting that exists, so the
                            // load gets as far as looking up the class.
                            trv::AArray pair(2);
                            pair.Append(AQVString("Quality").GetCFString());
                            pair.Append(HeuristicData("NoSuchHeuristic").Get());
                            h.Append(pair.Get());
                        }),
                        "Case.jtz");
         },
         trv::kTamselNotFoundError},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the file of the row before. The first row writes none and would otherwise find
        // an old one if the order of the rows changed.
        fs::remove(dir / "Case.jtz");
        c.write();
        Ptr<trv::IJobSettings> job;
        EXPECT_EQ(Load("Case.jtz", job), c.code);
    }
}

TEST_F(CacheFileTest, DependenciesAndSavedBytesDoNotDependOnAddresses)
{
    // The same job settings built under three patterns of other allocations:
    // the dependencies come back in the order they were added, and the saved
    // files are the same byte for byte.
    std::vector<std::string> const order = {"S4", "S1", "S5", "S2", "S3"};
    std::string first;
    for (int pattern = 0; pattern < 3; ++pattern) {
        SCOPED_TRACE(pattern);
        // Declared before the model, so these blocks are freed after it.
        std::vector<std::unique_ptr<char[]>> held;
        auto churn = [&](int step) {
            // Pattern 1 frees what it held, so later nodes may land in the
            // holes below earlier ones; pattern 2 keeps piling up.
            if (pattern == 1 && step % 2 == 1) {
                held.clear();
            }
            // Allocates 32 blocks, from 16 to 512 bytes in steps of 16. Pattern 0 allocates
            // nothing and serves as the plain run.
            for (int size = 16; pattern != 0 && size <= 512; size += 16) {
                held.emplace_back(new char[static_cast<std::size_t>(size)]);
            }
        };
        Model m;
        int step = 0;
        // The settings are made in the order S1 to S5, while the dependencies are added as S4, S1,
        // S5, S2, S3. Sorting by name or by creation would therefore not give the expected list.
        for (char const* name : {"Target", "S1", "S2", "S3", "S4", "S5"}) {
            m.Add(name, {"v", "w"}, "v");
            churn(step++);
        }
        Ptr<trv::IGraphConstructor> graph(m.Job()->GetGraphConstructor(), false);
        for (std::string const& name : order) {
            // The first name is the setting depended on, the second the one that depends on it, so
            // they all show up as dependencies of Target.
            graph->AddDependency(AQVString(name.c_str()), AQVString("Target"));
            churn(step++);
        }
        std::vector<std::string> dependencies;
        for (trv::ISetting* dependency : m.S("Target")->GetDependencies()) {
            dependencies.push_back(Text(dependency->GetCodeName()));
        }
        EXPECT_EQ(dependencies, order);
        Save(m.Job(), "Run.jtz");
        std::string const bytes = ReadBytes("Run.jtz");
        if (pattern == 0) {
            // The plain run sets the bytes that the other two patterns have to match.
            first = bytes;
        }
        // EXPECT_TRUE keeps a failure from printing two binary files.
        EXPECT_TRUE(bytes == first);
    }
}

TEST_F(CacheFileTest, CraftedRefsAndDependenciesAreRefused)
{
    // Quality holds Draft, Normal and Best under refs 1 to 3 and depends on
    // Media and PaperSize.
    Model m;
    BuildRichModel(m);
    Save(m.Job(), "Good.jtz");
    trv::ADictionary const good = ReadRoot("Good.jtz");
    // The good file with Quality's dictionary changed.
    auto qualityAs = [&](std::function<void(trv::ADictionary&)> change) {
        trv::ADictionary settings;
        good.GetData(AQVString("Settings"), &settings);
        trv::ADictionary quality;
        settings.GetData(AQVString("Quality"), &quality);
        trv::ADictionary changed;
        changed.Create();
        changed.Merge(quality, true);
        change(changed);
        trv::ADictionary newSettings;
        newSettings.Create();
        newSettings.Merge(settings, true);
        newSettings.SetData(AQVString("Quality"), changed);
        trv::ADictionary root;
        root.Create();
        root.Merge(good, true);
        root.SetData(AQVString("Settings"), newSettings);
        return root;
    };
    // This helper and the three after it take a ref and return the change to apply, so a table row
    // needs to state only the number.
    auto maxRef = [](long long ref) {
        return [ref](trv::ADictionary& d) { d.SetData(AQVString("SettingMaxValueRef"), Number(ref).get()); };
    };
    // The first value's ref.
    auto firstRef = [](long long ref) {
        // Item 0 of SettingAllValues is the first value's entry, and item 0 of that entry is its
        // ref.
        return [ref](trv::ADictionary& d) { SetNested(d, "SettingAllValues", {0, 0}, Number(ref).get()); };
    };
    // The default of the first rule's pick.
    auto ruleDefault = [](long long ref) {
        // The path reads: rule 0, its item 1, which is the pick, and the pick's item 1, which is
        // the default.
        return [ref](trv::ADictionary& d) { SetNested(d, "SettingValidValues", {0, 1, 1}, Number(ref).get()); };
    };
    // The first key of the first rule's map, in its tree form [keys, children].
    auto ruleConditionRef = [](long long ref) {
        // The path reads: rule 0, its item 0, which is the map, the map's list of keys, and the
        // first key in it.
        return [ref](trv::ADictionary& d) { SetNested(d, "SettingValidValues", {0, 0, 0, 0}, Number(ref).get()); };
    };
    struct Case {
        char const* what;
        std::function<void(trv::ADictionary&)> change;
        char const* says;  // part of the message
    };
    // The highest ref in use is 3, so a maximum of 2 or 0 is too low. The refs past 32 bits are
    // chosen to look valid once cut to their low 32 bits: (1LL << 32) + 1 would become 1, and the
    // ones ending in 2 and 3 would become the refs of Normal and Best. They have to be refused
    // before any such narrowing. The message is compared as well, because the rows all share one
    // error code.
    Case const cases[] = {
        {"SettingMaxValueRef 0", maxRef(0), "refs above its SettingMaxValueRef"},
        {"SettingMaxValueRef below a ref", maxRef(2), "refs above its SettingMaxValueRef"},
        {"SettingMaxValueRef negative", maxRef(-1), "not a whole number"},
        {"SettingMaxValueRef past 32 bits", maxRef(1LL << 32), "not a whole number"},
        {"value ref negative", firstRef(-1), "not a whole number"},
        {"value ref past 32 bits, the same as ref 1 in its low bits", firstRef((1LL << 32) + 1), "not a whole number"},
        {"value ref 0", firstRef(0), "ref 0"},
        {"rule default past 32 bits", ruleDefault((1LL << 32) + 2), "not a whole number"},
        {"rule condition ref negative", ruleConditionRef(-1), "not a whole number"},
        {"rule condition ref past 32 bits", ruleConditionRef((1LL << 32) + 3), "not a whole number"},
        {"dependency on a setting the file does not hold",
         [](trv::ADictionary& d) {
             // The existing dependencies stay and one unknown name is added, so the message has to
             // pick out that name.
             trv::AArray dependencies;
             d.GetData(AQVString("SettingDependencies"), &dependencies);
             dependencies.Append(AQVString("Nowhere").GetCFString());
             d.SetData(AQVString("SettingDependencies"), dependencies);
         },
         "depends on \"Nowhere\", a setting that the file does not hold"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        WritePlist(qualityAs(c.change), "Case.jtz");
        Ptr<trv::IJobSettings> job;
        // Without this, a row that wrongly loads would be checked against the message of the row
        // before.
        message.clear();
        EXPECT_EQ(Load("Case.jtz", job), trv::kTamselBadParameterError);
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
    // The unchanged dictionary loads.
    WritePlist(qualityAs([](trv::ADictionary&) {}), "Case.jtz");
    Ptr<trv::IJobSettings> job;
    // Shows that taking the file apart, rebuilding it and writing it as XML causes none of the
    // failures above.
    EXPECT_EQ(Load("Case.jtz", job), 0);
}

TEST_F(CacheFileTest, ExtraItemsOfAHeuristicElementAreIgnored)
{
    Model m;
    BuildRichModel(m);
    Save(m.Job(), "Good.jtz");
    trv::ADictionary root;
    root.Create();
    root.Merge(ReadRoot("Good.jtz"), true);
    trv::AArray heuristics;
    root.GetData(AQVString("Heuristics"), &heuristics);
    // A copy of the first pair. Appending to it does not change the list, so it is put back at
    // index 0 below.
    trv::AArray first(static_cast<CFArrayRef>(heuristics.GetValue(0)));
    first.Append(AQVString("extra").GetCFString());
    heuristics.SetValue(first.Get(), 0);
    root.SetData(AQVString("Heuristics"), heuristics);
    WritePlist(root, "Extra.jtz");

    Ptr<trv::IJobSettings> loaded;
    ASSERT_EQ(Load("Extra.jtz", loaded), 0);
    // The heuristic with the third item still loads with the same name, source, target and place
    // in the order.
    EXPECT_EQ(SetValueHeuristics(loaded.Get()), SetValueHeuristics(m.Job()));
}

TEST_F(CacheFileTest, MissingHeuristicsFailsAfterTheSettingsWereMade)
{
    Model m;
    BuildRichModel(m);
    Save(m.Job(), "Good.jtz");
    trv::ADictionary root;
    root.Create();
    root.Merge(ReadRoot("Good.jtz"), true);
    // Takes out one key and leaves the settings complete, so the load fails only when it comes to
    // the heuristics.
    root.RemoveItem(AQVString("Heuristics"));
    WritePlist(root, "NoHeuristics.jtz");

    Ptr<trv::IJobSettings> loaded;
    EXPECT_EQ(Load("NoHeuristics.jtz", loaded), trv::kTamselNotFoundError);
    // The settings are made before the heuristics are read, and a failure does not take them back.
    // The caller is left with job settings that hold all settings and their values, and should not
    // take them for a complete load.
    EXPECT_EQ(CodeNames(loaded.Get()), CodeNames(m.Job()));
    EXPECT_EQ(Name(loaded->SettingFromCodeName(AQVString("Quality"))->GetValue()), "Best");
    // The failed load did not get to the point where the gateway is closed to changes.
    EXPECT_TRUE(Ptr<trv::ISettingsGateway>(loaded->GetSettingsGateway(), false)->IsMutable());
    EXPECT_FALSE(m.Job()->Load(Url("NoHeuristics.jtz")));
}

TEST_F(CacheFileTest, SaveFailuresAndEmptyUrls)
{
    Model m;
    BuildRichModel(m);
    // A file where a folder is needed cannot be created.
    WriteBytes("x", "blocker");
    // The path goes through "blocker", an ordinary file, so its folder cannot be made.
    Ptr<trv::IJobSettingsStorage> storage(trv::IJobSettingsStorage::Create(Url("blocker/Model.jtz")), false);
    try {
        storage->Save(m.Job());
        // Without this line a Save that does not throw would pass unnoticed.
        ADD_FAILURE() << "saved";
    } catch (trv::AQVException const& e) {
        EXPECT_EQ(e.GetCode(), trv::kTamselNotFoundError);
    }
    // Called on the job settings, the same failure comes back as false and not as an exception; an
    // empty URL does too.
    EXPECT_FALSE(m.Job()->Save(trv::AUrl()));
    EXPECT_FALSE(m.Job()->Save(Url("blocker/Model.jtz")));
    // New job settings, so the refusal is due to the empty URL and not to settings that are
    // already there.
    Ptr<trv::IJobSettings> fresh(trv::IJobSettings::Create(), false);
    EXPECT_FALSE(fresh->Load(trv::AUrl()));
    // Null job settings: nothing happens.
    EXPECT_NO_THROW(storage->Save(nullptr));
    EXPECT_NO_THROW(storage->Load(nullptr));
}

TEST_F(CacheFileTest, CacheUrlsInsideTheBundle)
{
    fs::path const bundleDir = dir / "Driver.bundle";
    // Folder and Info.plist make up the little that this test needs for the path to open as a
    // bundle.
    fs::create_directories(bundleDir / "Contents/Resources");
    std::ofstream(bundleDir / "Contents/Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>com.example.trv.cachetest</string></dict></plist>";
    trv::ABundle bundle(trv::AUrl(AQVString(bundleDir.c_str()), 1, 0));
    // An ASSERT, because the URLs below are built from the bundle and mean nothing without it.
    ASSERT_NE(bundle.GetCFBundle(), nullptr);

    // The model name alone is enough: "M" becomes XMLData/Settings/M.jtz inside the bundle. The
    // other function takes the path below XMLData, so both have to give the same file.
    trv::AUrl byModel = trv::JobSettingsCacheURLUtility::GetURLWithModelName(AQVString("M"), bundle);
    trv::AUrl byPath = trv::JobSettingsCacheURLUtility::GetURLFromPath(AQVString("Settings/M.jtz"), bundle);
    std::string const path = Text(byModel.GetSystemPath(0));
    EXPECT_EQ(fs::path(path).filename(), "M.jtz");
    EXPECT_EQ(fs::path(path).parent_path().filename(), "Settings");
    EXPECT_EQ(fs::path(path).parent_path().parent_path().filename(), "XMLData");
    EXPECT_EQ(Text(byPath.GetSystemPath(0)), path);

    Model m;
    BuildRichModel(m);
    // The test made no Settings folder in the bundle, so Save has to create it. Saving by one URL
    // and loading by the other confirms that both reach the same file.
    ASSERT_TRUE(m.Job()->Save(byModel));
    Ptr<trv::IJobSettings> loaded(trv::IJobSettings::Create(), false);
    EXPECT_TRUE(loaded->Load(byPath));

    // Without a bundle both functions return an empty URL, which Save then refuses with false, so
    // a caller notices the missing bundle at that point at the latest.
    trv::ABundle none;
    EXPECT_TRUE(trv::JobSettingsCacheURLUtility::GetURLWithModelName(AQVString("M"), none).IsEmpty());
    EXPECT_TRUE(trv::JobSettingsCacheURLUtility::GetURLFromPath(AQVString("Settings/M.jtz"), none).IsEmpty());
    EXPECT_FALSE(m.Job()->Save(trv::JobSettingsCacheURLUtility::GetURLWithModelName(AQVString("M"), none)));
}

}  // namespace
