// The job settings of a raster job over the shipped model: where they come
// from (the settings cache, else the printer description) and what the job's
// options and the queue's PPD make of them.
#include <rasterjob/JobSettingsCheck.h>
#include <rasterjob/JobSettingsLoad.h>
#include <frontend/LibcupsPPDView.h>

#include <frontend/ACupsOptions.h>
#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/ISettingsContainer.h>
#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttributeMgr.h>
#include <printerdb/IAttributeMgr.h>
#include <printerinfo/IPrinterInformation.h>
#include <printerstatus/IStatusInterpreter.h>
#include <testsupport/QVText.h>
#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include <trvutils/ABundle.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/AUrl.h>
#include <testsupport/TestDatabase.h>

#include <cups/ppd.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using testsupport::Text;
using trvutils::AQVString;
namespace js = com_trv_cups_disc_printer_util_1_0_0;

namespace {

// Dynamic initialisation of this path is done before a test body runs, and Shipped() first builds
// its Model from inside a test, so the constructor below finds the path ready.
std::filesystem::path const kBundle = testsupport::BuildPath("Platterline.bundle");

// The shipped model's description, loaded once for all tests.
struct Model {
    // Declared before information, which is created from this manager's pointer. Members are
    // destroyed in reverse order, so this reference is dropped last.
    ASharedObjectPtr<IAttributeMgr> attributes;
    ASharedObjectPtr<IPrinterInformation> information;
    trvutils::ABundle bundle;

    Model()
    {
        attributes = testsupport::LoadDatabase(AQVString((kBundle / "Contents/Resources/XMLData").c_str()));
        // Set before Create gets the manager, so the variable already points at the bundle's
        // Resources folder for whatever is read through the manager from then on.
        attributes->SetVariable(AQVString("$pm-res$"), AQVString((kBundle / "Contents/Resources").c_str()));
        information.Reset(IPrinterInformation::Create(AQVString("Varnholt_Quenby"), attributes.Get()), false);
        bundle = trvutils::ABundle(trvutils::AUrl(AQVString(kBundle.c_str()), true, kCFURLPOSIXPathStyle));
    }
};

// The model is built at the first call and kept until the program ends. Callers get the same
// object by reference, so a change one test makes to the attributes or the information is seen by
// the tests after it.
Model& Shipped()
{
    static Model model;
    return model;
}

// Standard error of the calls in between, as text.
class CapturedErrors {
public:
    // Keeps a duplicate of descriptor 2 and then points 2 at a file in the temporary folder, so
    // output written straight to the descriptor is caught as well as output through the streams.
    // The members are initialised before the body runs, so the file's path exists by the time it
    // is opened.
    CapturedErrors() : saved_(::dup(2))
    {
        // Only descriptor 2 has to keep the file open. Once dup2 has made 2 refer to it, the
        // descriptor from open is surplus and is closed.
        int const fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~CapturedErrors() { Restore(); }
    // Ends the capture before reading the file, so the object catches nothing after the first
    // call. A second call reads the same text again.
    std::string Text()
    {
        Restore();
        std::stringstream text;
        // Inserting an empty file's buffer sets the stream's failbit, but str() still gives the
        // empty string, so a capture without output reads as "".
        text << std::ifstream(file_).rdbuf();
        return text.str();
    }

private:
    void Restore()
    {
        // The value -1 marks a capture already ended. Text() and the destructor both come here,
        // and without the mark the second one would use a descriptor that is closed.
        if (saved_ >= 0) {
            ::dup2(saved_, 2);
            ::close(saved_);
            saved_ = -1;
        }
    }
    // Has to stand before file_, whose initialiser uses it. It is also destroyed after the
    // destructor body, so standard error is back in place before the folder goes.
    testsupport::TempFolder folder_;
    std::string file_ = folder_ / "stderr";
    int saved_;
};

// Loads the settings for a cache name relative to the bundle and hands the messages printed
// meanwhile to log. Those messages are how a test tells whether the cache or the description was
// used; without a log they are dropped.
ASharedObjectPtr<js::IJobSettings> Load(AQVString const& cache, std::string* log = nullptr)
{
    Model& model = Shipped();
    CapturedErrors errors;
    ASharedObjectPtr<js::IJobSettings> settings(
        LoadJobSettings(cache, model.bundle, *model.information, *model.attributes), false);
    // Reading the text here also puts standard error back, so what the caller does with the
    // settings is no longer captured.
    std::string const text = errors.Text();
    if (log != nullptr)
        *log = text;
    return settings;
}

// Gives the code name of a setting's present value. An unknown setting and one without a value
// both give "(none)", so a comparison fails with a readable text instead of following a null
// pointer.
std::string Current(js::IJobSettings& settings, char const* name)
{
    js::ISetting* setting = settings.SettingFromCodeName(AQVString(name));
    js::ISettingValue* value = setting != nullptr ? setting->GetValue() : nullptr;
    return value != nullptr ? Text(value->GetCodeName()) : "(none)";
}

// Both sources have to lead to the same two values, so the log text is the only thing that tells
// the cases apart. The empty name and the path climbing out of the bundle must end at the
// description just like a missing file.
TEST(JobSettingsLoad, TheCacheTheQueueNamesElseTheDescription)
{
    // Load dereferences the information, so the test stops here when it could not be created.
    ASSERT_TRUE(Shipped().information);
    struct Case {
        char const* name;
        char const* cache;
        char const* logged;
    } const cases[] = {
        {"the shipped cache", "Settings/Varnholt_Quenby.jtz", "Job settings from the cache"},
        {"a cache that is not there", "Settings/Missing.jtz", "building the settings from the printer description"},
        {"a PPD without a cache name", "", "building the settings from the printer description"},
        {"a name leaving the bundle", "../../../../etc/passwd", "building the settings from the printer description"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string log;
        ASharedObjectPtr<js::IJobSettings> settings = Load(AQVString(c.cache), &log);
        ASSERT_TRUE(settings);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        ASSERT_TRUE(settings->MakeValid(true, true, nullptr));
        EXPECT_EQ(Current(*settings, "QVPrintQuality"), "normal");
        EXPECT_EQ(Current(*settings, "QVPenConfig"), "black-and-color");
    }
}

// The queue's PPD with another default cartridge configuration.
struct QueuePPD {
    // Holds queue.ppd. The destructor body closes the PPD first, and only then is this member
    // destroyed.
    testsupport::TempFolder folder;
    ppd_file_t* ppd = nullptr;

    // Copies the source PPD with one line changed and opens the copy. With "color-only" the line
    // becomes "*DefaultQVPenConfig: color-only". The pointer is null when libcups cannot open the
    // file, so a test checks it before use.
    explicit QueuePPD(char const* penConfig)
    {
        std::stringstream text;
        text << std::ifstream(testsupport::SourcePath("tools/trv-ppd/varnholt-quenby.ppd")).rdbuf();
        std::string ppdText = text.str();
        std::string const from = "*DefaultQVPenConfig: black-and-color";
        std::size_t const at = ppdText.find(from);
        // If the line is not found, the text is written unchanged, and the tests expecting
        // "color-only" show it by failing.
        if (at != std::string::npos)
            ppdText.replace(at, from.size(), std::string("*DefaultQVPenConfig: ") + penConfig);
        testsupport::WriteFile(folder / "queue.ppd", ppdText);
        ppd = ppdOpenFile((folder / "queue.ppd").c_str());
    }
    ~QueuePPD()
    {
        if (ppd != nullptr)
            ppdClose(ppd);
    }
};

// Takes one job through the whole sequence: settings from the shipped cache, a container built
// from the options and the PPD, the container applied, then the result made valid. A null ppd
// stands for a job without a queue PPD.
ASharedObjectPtr<js::IJobSettings> Checked(char const* options, ppd_file_t* ppd)
{
    ASharedObjectPtr<js::IJobSettings> settings = Load(AQVString("Settings/Varnholt_Quenby.jtz"));
    ACupsOptions const job{AQVString(options)};
    // The view is constructed even for a null ppd, but BuildSettingsContainer is then given a null
    // pointer in its place.
    LibcupsPPDView const view(ppd);
    ASharedObjectPtr<js::ISettingsContainer> container(BuildSettingsContainer(job, ppd != nullptr ? &view : nullptr),
                                                       false);
    // With neither options nor a PPD there is no container, and the cached settings go on to
    // MakeValid as they were loaded.
    if (container)
        ApplyApplicationSettings(*settings, *container);
    EXPECT_TRUE(settings->MakeValid(true, true, nullptr));
    return settings;
}

TEST(JobSettingsCheck, JobOptionsFirstThenTheQueuePPD)
{
    QueuePPD queue("color-only");
    ASSERT_NE(queue.ppd, nullptr);
    // The case with both sources shows them combined: the quality "best" comes from the option and
    // the cartridges "color-only" from the PPD. An option value that names no choice leaves the
    // quality at "normal" and does not disturb the PPD's part.
    struct Case {
        char const* name;
        char const* options;
        bool withPPD;
        char const* quality;
        char const* media;
        char const* pens;
    } const cases[] = {
        {"no options, no PPD: the defaults", "", false, "normal", "disc-matte", "black-and-color"},
        {"options only", "OutputMode=best MediaType=disc-glossy", false, "best", "disc-glossy", "black-and-color"},
        {"the PPD's installed cartridges", "", true, "normal", "disc-matte", "color-only"},
        {"options and the PPD", "OutputMode=best", true, "best", "disc-matte", "color-only"},
        {"an option naming no choice", "OutputMode=fastest", true, "normal", "disc-matte", "color-only"},
    };
    // What else lp sends: the paper by media or page size, and grey.
    struct Other {
        char const* options;
        char const* setting;
        char const* value;
    } const others[] = {
        {"", "QVPaperInfo", "cd-dvd-120"},
        {"PageSize=Disc80mm", "QVPaperInfo", "cd-dvd-80"},
        {"media=Disc80mm", "QVPaperInfo", "cd-dvd-80"},
        {"PageSize=Disc80mm", "QVPhysicalPaperSize", "cd-dvd-80"},
        {"TRVColorMode=grayscale", "TRVColorMode", "grayscale"},
        {"TRVColorMode=grayscale OutputMode=best", "TRVColorMode", "grayscale"},
    };
    for (Other const& o : others) {
        SCOPED_TRACE(o.options);
        ASharedObjectPtr<js::IJobSettings> settings = Checked(o.options, queue.ppd);
        EXPECT_EQ(Current(*settings, o.setting), o.value);
    }
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ASharedObjectPtr<js::IJobSettings> settings = Checked(c.options, c.withPPD ? queue.ppd : nullptr);
        EXPECT_EQ(Current(*settings, "QVPrintQuality"), c.quality);
        EXPECT_EQ(Current(*settings, "QVPaperType"), c.media);
        EXPECT_EQ(Current(*settings, "QVPenConfig"), c.pens);
        // The condition groups as (withPPD or non-empty options), then the choice. The lock is
        // expected whenever there was something to build a container from, even for
        // "OutputMode=fastest", and is "false" only in the first case.
        EXPECT_EQ(Current(*settings, "QVApplicationSettingsLocked"), c.withPPD || *c.options ? "true" : "false");
    }
}

TEST(JobSettingsCheck, JobOptionsNeverSwitchTheDumpsOn)
{
    // The name is tried in its own case and in lower case, and the value as "true" and "True", so
    // a filter that compares exact spelling only would not pass.
    char const* const options[] = {
        "QVDumpRawImage=true QVPrintToDisk=true",
        "qvdumprawimage=true",
        "QVDumpRawImage=True OutputMode=best",
    };
    for (char const* text : options) {
        SCOPED_TRACE(text);
        ASharedObjectPtr<js::IJobSettings> settings = Checked(text, nullptr);
        EXPECT_EQ(Current(*settings, "QVDumpRawImage"), "false");
    }
    // The same setting through a plain container is taken: the filter, not
    // the setting, keeps it out.
    ASharedObjectPtr<js::IJobSettings> settings = Load(AQVString("Settings/Varnholt_Quenby.jtz"));
    // The setting exists and has a "true" value to choose, so the "false" seen above is not the
    // result of a setting that could not be switched on.
    js::ISetting* dump = settings->SettingFromCodeName(AQVString("QVDumpRawImage"));
    ASSERT_NE(dump, nullptr);
    ASSERT_NE(dump->FindValueByCodeName(AQVString("true").GetCFString()), nullptr);
}

TEST(JobSettingsCheck, NoContainerWithoutOptionsAndPPD)
{
    ACupsOptions none;
    // Checked depends on this null to skip ApplyApplicationSettings for a job that brings nothing.
    EXPECT_EQ(BuildSettingsContainer(none, nullptr), nullptr);
}

TEST(JobSettingsCheck, AShippedPaperSizeNeedsNoReport)
{
    ASharedObjectPtr<js::IJobSettings> settings = Checked("", nullptr);
    // The default disc is one the model knows, so the check reports no error and the rewrite for
    // custom papers answers false.
    EXPECT_EQ(CheckPaperSize(*settings, *Shipped().information), kNoQVInternalError);
    EXPECT_FALSE(RewriteCustomPaperRects(*settings, *Shipped().information, AQVString("Disc")));
}

}  // namespace
