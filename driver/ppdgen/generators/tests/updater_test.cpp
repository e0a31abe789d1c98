// The updaters over a PPD input whose printer status is a fake, installed
// PPDs read through libcups, and the defaults map.
#include "PPDPrinterInfoStub.h"

#include <frontend/LibcupsPPDView.h>

#include <ppdgen/IPPD.h>
#include <ppdgen/IPPDAttribute.h>
#include <ppdgen/IPPDOption.h>
#include <ppdgen/IPPDUpdater.h>
#include <ppdgen/PPDDriverBundle.h>
#include <ppdgen/PPDUpdaterRuns.h>

#include <io/IPensConfig.h>
#include <printerstatus/ADictionaryKeyValueInfo.h>
#include <printerstatus/StandInPrinterStatus.h>

#include <testsupport/QVText.h>
#include <testsupport/TreePaths.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <trvutils/AMutex.h>
#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/AUrl.h>

#include <cups/ppd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

using namespace PPDGeneration;
using testsupport::Text;

// The printer's status from a dictionary the test fills.
class FakeStatus : public StandInPrinterStatus {
public:
    bool IsStatusValid() override { return initialized; }
    // The call is counted before it can throw, so failed attempts show in the counter too.
    void UpdateStatus() override
    {
        ++updates;
        if (updateFails) {
            throw trvutils::AQVInternalException("printer gone");
        }
    }
    trvutils::ADictionary GetStatusDictionary() override { return values; }
    // Goes through UpdateStatus, so a pen refresh is counted and fails like a full one; the
    // argument is not used.
    void UpdatePenConfig(IPensConfig*) override { UpdateStatus(); }
    IPensConfig* GetPenConfig() override { return initialized ? pens.Get() : nullptr; }
    // The printer generation by the serial number's beginning.
    std::int32_t GetDeviceSubtype() override
    {
        if (!initialized) {
            return 0;
        }
        // The longer beginning has to be tested first: "Drellmar0042" also begins with "Drell" and
        // would otherwise give 1 instead of 2. A serial number with none of the three beginnings,
        // or an empty one, gives 0.
        if (serial.rfind("Drellmar", 0) == 0) {
            return 2;
        }
        return serial.rfind("Drell", 0) == 0 || serial.rfind("Vosk", 0) == 0 ? 1 : 0;
    }
    APrinterStatusSnapshot CreateSnapshot() override
    {
        // Without a status there is no snapshot: the caller gets an exception, not an empty
        // result.
        if (!initialized) {
            throw trvutils::AQVInternalException("Status is not initialized");
        }
        source.Update();
        source.Merge(values);
        // The snapshot is given pointers to members of this object, so the fake must live at least
        // as long as the snapshot.
        return APrinterStatusSnapshot(&source, &lock);
    }

    bool initialized = true;
    bool updateFails = false;
    int updates = 0;
    std::string serial;
    trvutils::ADictionary values;
    ASharedObjectPtr<IPensConfig> pens;
    ADictionaryKeyValueInfo source;
    trvutils::AMutex lock{true};
};

class UpdaterInfo : public PPDPrinterInfoStub {
public:
    UpdaterInfo() : status(ASharedObject<FakeStatus>::Create(), false) {}
    void GetUpdaters(std::vector<AQVString>& classNames) override
    {
        classNames.clear();
        for (auto const& [name, keywords] : updaters) {
            classNames.emplace_back(name.c_str());
        }
    }
    // The list is cleared first, so a class name that is not in the table yields no keywords and
    // no error.
    void GetUpdaterKeywords(AQVString const& className, std::vector<AQVString>& keywords) override
    {
        keywords.clear();
        for (auto const& [name, list] : updaters) {
            if (name == Text(className)) {
                for (char const* keyword : list) {
                    keywords.emplace_back(keyword);
                }
            }
        }
    }
    IPrinterStatus* GetPrinterStatus() override
    {
        // Simulates a printer whose status object cannot be made at all, which differs from a
        // status that exists but is not initialized.
        if (noStatus) {
            throw trvutils::AQVInternalException("Failed to create the printer status");
        }
        return status.Get();
    }
    // The downcast holds as long as the pointer still refers to the FakeStatus made in the
    // constructor.
    FakeStatus& Status() { return static_cast<FakeStatus&>(*status.Get()); }

    // A vector of pairs keeps the updaters in the order the test wrote them; a map would sort them
    // by name.
    std::vector<std::pair<std::string, std::vector<char const*>>> updaters;
    bool noStatus = false;
    ASharedObjectPtr<IPrinterStatus> status;
};

// The status of a printer with the given duplex unit and lower tray (type 1
// source) and the pen configuration "CMYK".
void SetPrinter(FakeStatus& status, std::optional<bool> duplexer, std::optional<bool> lowerTray)
{
    // An absent value leaves the key out altogether, so a test can tell "not installed" from "not
    // reported".
    if (duplexer) {
        status.values.SetData(AQVString("duplexer-present"), *duplexer ? kCFBooleanTrue : kCFBooleanFalse);
    }
    // The array is made with the standard CF callbacks and retains what is appended, so the local
    // dictionaries may go out of scope before the array is used.
    TRVCFOwner<CFMutableArrayRef> sources(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    trvutils::ADictionary main;
    main.SetData(AQVString("mediasource-type"), 0);
    main.SetData(AQVString("mediasource-present"), kCFBooleanTrue);
    CFArrayAppendValue(sources.get(), main.Get());
    // The main source of type 0 is there in any case. Without a value for the lower tray no entry
    // of type 1 is added, and its state cannot be read from the list.
    if (lowerTray) {
        trvutils::ADictionary lower;
        lower.SetData(AQVString("mediasource-type"), 1);
        lower.SetData(AQVString("mediasource-present"), *lowerTray ? kCFBooleanTrue : kCFBooleanFalse);
        CFArrayAppendValue(sources.get(), lower.Get());
    }
    status.values.SetData(AQVString("mediasource-info"), static_cast<CFArrayRef>(sources.get()));
    status.pens = ASharedObjectPtr<IPensConfig>(
        IPensConfig::Create(AQVString("CMYK"), DyeNameSet(), OrderedDyeList(), AQVString("kQVKPen"), 4), false);
}

// A PPD with the installable options and an icon path, the duplexer's
// default given.
std::string WritePPD(char const* name, char const* duplexerDefault, char const* iconPath)
{
    // Opening the file truncates it, so a second call with the same name replaces the earlier PPD.
    // The stream closes when the function returns, so the caller finds a complete file.
    std::string const path = testing::TempDir() + name;
    std::ofstream out(path);
    // The pen default is fixed at Black, so a later CMYK can only come from an updater. There is
    // no option for the lower tray, though some tests ask for its keyword.
    out << "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
           "*LanguageEncoding: ISOLatin1\n*PCFileName: \"TEST.PPD\"\n*Manufacturer: \"Test\"\n"
           "*Product: \"(Test)\"\n*ModelName: \"Test\"\n*ShortNickName: \"Test\"\n*NickName: \"Test\"\n"
           "*OpenGroup: InstallableOptions/Installable Options\n"
           "*OpenUI *QVAutoDuplexerInstalled/Duplexer: Boolean\n"
        << "*DefaultQVAutoDuplexerInstalled: " << duplexerDefault << "\n"
        << "*QVAutoDuplexerInstalled True/Installed: \"\"\n*QVAutoDuplexerInstalled False/Not Installed: \"\"\n"
           "*CloseUI: *QVAutoDuplexerInstalled\n"
           "*OpenUI *QVPenConfig/Pens: PickOne\n*DefaultQVPenConfig: Black\n"
           "*QVPenConfig Black/Black: \"\"\n*QVPenConfig CMYK/Colour: \"\"\n*CloseUI: *QVPenConfig\n"
           "*CloseGroup: InstallableOptions\n";
    // A null path leaves the attribute out, which is not the same as an empty value.
    if (iconPath != nullptr) {
        out << "*APPrinterIconPath: \"" << iconPath << "\"\n";
    }
    return path;
}

struct Document {
    explicit Document(char const* duplexerDefault = "True", char const* icon = "/generated/icon.icns")
        : ppd(IPPD::Create(AQVString(WritePPD("new.ppd", duplexerDefault, icon).c_str())), false)
    {
    }
    // A missing option gives "(none)", so it cannot be confused with one of the choices.
    std::string Default(char const* option)
    {
        IPPDOption* found = ppd->FindOption(AQVString(option));
        return found != nullptr ? Text(found->GetDefaultChoice()) : "(none)";
    }
    std::string Icon() { return Text(ppd->GetAttributeValue(AQVString("APPrinterIconPath"), nullptr)); }
    ASharedObjectPtr<IPPD> ppd;
};

// Flattens the map into one string, in the map's own order, so that a single comparison catches
// missing, extra and wrong entries alike. An empty map gives an empty string.
std::string Describe(DriverDefaults const& defaults)
{
    std::string text;
    for (auto const& [key, value] : defaults) {
        text += Text(key) + "=" + Text(value) + ";";
    }
    return text;
}

std::string const kIcons = "/cups/Platterline.driver/Contents/Resources/PrinterIcons/";

TEST(Updaters, InstallableOptionsFromThePrinter)
{
    enum Form { kDevice, kDefaults };
    struct Case {
        char const* name;
        Form form;
        std::vector<char const*> keywords;
        std::optional<bool> lowerTray;
        bool initialized;
        bool answer;
        char const* duplexer;  // the document's default after a device run
        char const* pens;
        char const* defaults;  // the map after a defaults run
    };
    // A keyword without a reader ends the run with false, but what was set before it stays: the
    // duplexer is already False while the pens remain Black. In the defaults form a readable lower
    // tray also ends the run, so the duplexer after it is not written. A tray that cannot be read
    // is only skipped, and the run goes on and answers true. Map keys are the keyword with
    // "Default" in front.
    Case const cases[] = {
        {"keyword without reader mid-list",
         kDevice,
         {"QVAutoDuplexerInstalled", "QVNoSuchOption", "QVPenConfig"},
         std::nullopt,
         true,
         false,
         "False",
         "Black",
         ""},
        {"every keyword",
         kDevice,
         {"QVAutoDuplexerInstalled", "QVPenConfig", "QVLowerTrayInstalled"},
         false,
         true,
         true,
         "False",
         "CMYK",
         ""},
        {"empty list", kDevice, {}, std::nullopt, true, true, "True", "Black", ""},
        {"lower tray in the defaults form",
         kDefaults,
         {"QVLowerTrayInstalled", "QVAutoDuplexerInstalled"},
         true,
         true,
         false,
         "",
         "",
         ""},
        {"unreadable lower tray is skipped",
         kDefaults,
         {"QVLowerTrayInstalled", "QVAutoDuplexerInstalled"},
         std::nullopt,
         true,
         true,
         "",
         "",
         "DefaultQVAutoDuplexerInstalled=False;"},
        {"defaults map keys",
         kDefaults,
         {"QVAutoDuplexerInstalled", "QVPenConfigOptions", "QVPenConfig"},
         std::nullopt,
         true,
         true,
         "",
         "",
         "DefaultQVAutoDuplexerInstalled=False;DefaultQVPenConfig=CMYK;DefaultQVPenConfigOptions=CMYK;"},
        {"status without source, no plug-in",
         kDefaults,
         {"QVAutoDuplexerInstalled", "QVLowerTrayInstalled", "QVPenConfig"},
         true,
         false,
         true,
         "",
         "",
         ""},
    };
    for (Case const& c : cases) {
        ASharedObjectPtr<UpdaterInfo> info(ASharedObject<UpdaterInfo>::Create(), false);
        info->updaters = {{"AInstallableOptionsUpdater", c.keywords}};
        // The printer reports no duplexer while the document starts with True, so a default of
        // False proves that the printer's value was written.
        SetPrinter(info->Status(), false, c.lowerTray);
        info->Status().initialized = c.initialized;
        ASharedObjectPtr<IPPDUpdater> updater(IPPDUpdater::Create(AQVString("AInstallableOptionsUpdater"), info.Get()),
                                              false);
        if (c.form == kDevice) {
            // A fresh document for each case, so that changes from one case do not reach the next.
            Document document;
            EXPECT_EQ(updater->UpdateFromDevice(document.ppd.Get(), AQVString("usb://Varnholt/Quenby")), c.answer)
                << c.name;
            EXPECT_EQ(document.Default("QVAutoDuplexerInstalled"), c.duplexer) << c.name;
            EXPECT_EQ(document.Default("QVPenConfig"), c.pens) << c.name;
        } else {
            DriverDefaults defaults;
            EXPECT_EQ(updater->UpdateDefaults(AQVString("usb://Varnholt/Quenby"), &defaults), c.answer) << c.name;
            EXPECT_EQ(Describe(defaults), c.defaults) << c.name;
        }
    }
}

// Without a status source the duplex unit comes from the device-management
// plug-in of the driver bundle, here its simulator; the other keywords are
// skipped.
TEST(Updaters, DuplexerFromThePlugIn)
{
    SetDriverBundle(
        trvutils::ABundle(trvutils::AUrl(AQVString(testsupport::BuildPath("Platterline.bundle").c_str()), true, 0)));
    // Of this process alone: other runs of the tests share the folder.
    std::string const scenario = testing::TempDir() + "duplexer-scenario-" + std::to_string(::getpid()) + ".plist";
    struct Case {
        char const* duplexer;  // the scenario's "duplexer-installed", null: absent
        char const* defaults;
    };
    Case const cases[] = {
        {"<true/>", "DefaultQVAutoDuplexerInstalled=True;"},
        {"<false/>", "DefaultQVAutoDuplexerInstalled=False;"},
        {nullptr, ""},
    };
    for (Case const& c : cases) {
        // The temporary stream is closed at the end of this statement, so the scenario is complete
        // on disk before the updater runs.
        std::ofstream(scenario) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                << (c.duplexer != nullptr ? std::string("<key>duplexer-installed</key>") + c.duplexer
                                                          : "")
                                << "</dict></plist>\n";
        setenv("TRV_DMF_SCENARIO", scenario.c_str(), 1);
        ASharedObjectPtr<UpdaterInfo> info(ASharedObject<UpdaterInfo>::Create(), false);
        info->updaters = {
            {"AInstallableOptionsUpdater", {"QVAutoDuplexerInstalled", "QVLowerTrayInstalled", "QVPenConfig"}}};
        // The dictionary says that the duplexer is present, but the status is then marked as not
        // initialized. The cases expecting False or nothing therefore show that the dictionary was
        // not the source.
        SetPrinter(info->Status(), true, true);
        info->Status().initialized = false;
        ASharedObjectPtr<IPPDUpdater> updater(IPPDUpdater::Create(AQVString("AInstallableOptionsUpdater"), info.Get()),
                                              false);
        DriverDefaults defaults;
        // An answer missing from the plug-in is no failure: the keyword is skipped and the run
        // still gives true.
        EXPECT_TRUE(updater->UpdateDefaults(AQVString("usb://Varnholt/Quenby"), &defaults));
        EXPECT_EQ(Describe(defaults), c.defaults) << (c.duplexer != nullptr ? c.duplexer : "(absent)");
    }
    // The environment variable and the driver bundle outlast this test, so both are put back for
    // the tests that follow.
    unsetenv("TRV_DMF_SCENARIO");
    SetDriverBundle(trvutils::ABundle::MainBundle());
}

TEST(Updaters, DeviceFormWithoutDocumentAsksNothing)
{
    ASharedObjectPtr<UpdaterInfo> info(ASharedObject<UpdaterInfo>::Create(), false);
    info->updaters = {{"AInstallableOptionsUpdater", {"QVAutoDuplexerInstalled"}}};
    SetPrinter(info->Status(), true, true);
    ASharedObjectPtr<IPPDUpdater> updater(IPPDUpdater::Create(AQVString("AInstallableOptionsUpdater"), info.Get()),
                                          false);
    EXPECT_FALSE(updater->UpdateFromDevice(nullptr, AQVString("usb://Varnholt/Quenby")));
    // The missing document is noticed before the printer is contacted, so no status refresh is
    // spent on a run that cannot store its result.
    EXPECT_EQ(info->Status().updates, 0);
}

TEST(Updaters, InstalledQueueCarriesItsDefaultsThroughLibcups)
{
    ASharedObjectPtr<UpdaterInfo> info(ASharedObject<UpdaterInfo>::Create(), false);
    info->updaters = {{"AInstallableOptionsUpdater", {"QVAutoDuplexerInstalled", "QVPenConfig"}},
                      {"APrinterIconUpdater", {"APPrinterIconPath"}}};
    // The installed PPD says True and the document below says False, so a changed default must
    // have come from the installed file.
    ppd_file_t* installed = ppdOpenFile(WritePPD("installed.ppd", "True", "/installed/icon.icns").c_str());
    ASSERT_NE(installed, nullptr);

    Document document("False");
    // Passing an open installed PPD makes the run take its values from there; with null, as in a
    // later test, the printer is asked instead.
    EXPECT_TRUE(RunUpdatersIntoDocument(info.Get(), document.ppd.Get(), installed, AQVString()));
    EXPECT_EQ(document.Default("QVAutoDuplexerInstalled"), "True");
    EXPECT_EQ(document.Default("QVPenConfig"), "Black");
    EXPECT_EQ(document.Icon(), "/installed/icon.icns");
    EXPECT_EQ(info->Status().updates, 0) << "the printer is not asked";
    ppdClose(installed);

    // An installed PPD without the icon keeps the generated one; no
    // installed PPD at all skips every keyword.
    ppd_file_t* iconless = ppdOpenFile(WritePPD("iconless.ppd", "True", nullptr).c_str());
    Document generated("False");
    ASharedObjectPtr<IPPDUpdater> icon(IPPDUpdater::Create(AQVString("APrinterIconUpdater"), info.Get()), false);
    // The view is built over the open libcups structure, which is therefore closed only after the
    // updater has used it.
    LibcupsPPDView const iconlessView(iconless);
    EXPECT_TRUE(icon->UpdateFromInstalledPPD(generated.ppd.Get(), &iconlessView));
    EXPECT_EQ(generated.Icon(), "/generated/icon.icns");
    ppdClose(iconless);
    ASharedObjectPtr<IPPDUpdater> options(IPPDUpdater::Create(AQVString("AInstallableOptionsUpdater"), info.Get()),
                                          false);
    // With no installed PPD there is nothing to copy; the run succeeds and the document keeps its
    // False.
    EXPECT_TRUE(options->UpdateFromInstalledPPD(generated.ppd.Get(), nullptr));
    EXPECT_EQ(generated.Default("QVAutoDuplexerInstalled"), "False");
}

TEST(Updaters, PrinterIconBySerialNumber)
{
    struct Case {
        char const* serial;
        char const* icon;  // null: no value
    };
    // The serial number leads to a device subtype in the fake, and the subtype to the icon:
    // "Drellmar" gives 2 and Vorn.icns, "Drell" and "Vosk" give 1 and Brask.icns. Subtype 0 has no
    // icon.
    Case const cases[] = {
        {"Drellmar0042", "Vorn.icns"},
        {"Drell0042", "Brask.icns"},
        {"Vosk0042", "Brask.icns"},
        {"Quill0042", nullptr},
        {"", nullptr},
    };
    for (Case const& c : cases) {
        ASharedObjectPtr<UpdaterInfo> info(ASharedObject<UpdaterInfo>::Create(), false);
        info->updaters = {{"APrinterIconUpdater", {"APPrinterIconPath"}}};
        info->Status().serial = c.serial;
        ASharedObjectPtr<IPPDUpdater> updater(IPPDUpdater::Create(AQVString("APrinterIconUpdater"), info.Get()), false);
        DriverDefaults defaults;
        EXPECT_TRUE(updater->UpdateDefaults(AQVString("usb://Varnholt/Quenby"), &defaults)) << c.serial;
        Document document;
        EXPECT_TRUE(updater->UpdateFromDevice(document.ppd.Get(), AQVString("usb://Varnholt/Quenby"))) << c.serial;
        // No icon for the printer is still a successful run: the map stays empty and the document
        // keeps its generated path.
        if (c.icon == nullptr) {
            EXPECT_TRUE(defaults.empty()) << c.serial;
            EXPECT_EQ(document.Icon(), "/generated/icon.icns") << c.serial;
            continue;
        }
        ASSERT_EQ(defaults.size(), 1u) << c.serial;
        std::string const key = Text(defaults.begin()->first);
        std::string const value = Text(defaults.begin()->second);
        // Unlike the installable options, the icon is stored under its bare keyword, without
        // "Default" in front.
        EXPECT_EQ(key, "APPrinterIconPath");
        EXPECT_EQ(value.rfind("/opt/Printers/", 0), 0u) << value;
        // Only the beginning and the end of the path are checked; what lies between is left open.
        // For Vorn.icns the end is the last 66 characters: 57 for the folder part and 9 for the
        // file name.
        EXPECT_EQ(value.substr(value.size() - kIcons.size() - std::string(c.icon).size()), kIcons + c.icon) << value;
        EXPECT_EQ(document.Icon(), value);
    }
}

TEST(Updaters, IconReaderFailures)
{
    ASharedObjectPtr<UpdaterInfo> info(ASharedObject<UpdaterInfo>::Create(), false);
    info->updaters = {{"APrinterIconUpdater", {"APPrinterIconPath"}}};
    info->Status().serial = "Vosk0042";
    // The serial number would give an icon, so the empty map below is due to the failed refresh
    // alone. That failure is handled inside the updater, which still answers true.
    info->Status().updateFails = true;
    ASharedObjectPtr<IPPDUpdater> refresh(IPPDUpdater::Create(AQVString("APrinterIconUpdater"), info.Get()), false);
    DriverDefaults defaults;
    EXPECT_TRUE(refresh->UpdateDefaults(AQVString(), &defaults));
    EXPECT_TRUE(defaults.empty());

    // A status that cannot be made reaches the caller of the form; the
    // defaults run of a job goes on without it.
    info->noStatus = true;
    ASharedObjectPtr<IPPDUpdater> unmade(IPPDUpdater::Create(AQVString("APrinterIconUpdater"), info.Get()), false);
    EXPECT_THROW(unmade->UpdateDefaults(AQVString(), &defaults), trvutils::AQVInternalException);
    // The same exception that leaves UpdateDefaults above must not leave this call, or the test
    // would end here.
    RunUpdatersIntoDefaults(info.Get(), AQVString(), defaults);
    EXPECT_TRUE(defaults.empty());

    info->updaters = {{"APrinterIconUpdater", {"APPrinterIconPath", "QVPenConfig"}}};
    info->noStatus = false;
    info->Status().updateFails = false;
    ASharedObjectPtr<IPPDUpdater> other(IPPDUpdater::Create(AQVString("APrinterIconUpdater"), info.Get()), false);
    // The icon keyword comes first and is stored before the unknown one makes the run fail, hence
    // one entry in the map despite the answer false.
    EXPECT_FALSE(other->UpdateDefaults(AQVString(), &defaults)) << "a keyword the class has no reader for";
    EXPECT_EQ(defaults.size(), 1u);
}

TEST(Updaters, ARunFailsWhenAnyUpdaterFails)
{
    ASharedObjectPtr<UpdaterInfo> info(ASharedObject<UpdaterInfo>::Create(), false);
    SetPrinter(info->Status(), true, std::nullopt);
    info->Status().serial = "Vosk0042";
    // The first updater sets the duplexer and then fails on its second keyword. The False of one
    // updater decides the answer for the whole run but does not stop the next one.
    info->updaters = {{"AInstallableOptionsUpdater", {"QVAutoDuplexerInstalled", "QVNoSuchOption"}},
                      {"APrinterIconUpdater", {"APPrinterIconPath"}}};
    Document document("False");
    EXPECT_FALSE(RunUpdatersIntoDocument(info.Get(), document.ppd.Get(), nullptr, AQVString("usb://Varnholt/Quenby")));
    EXPECT_EQ(document.Default("QVAutoDuplexerInstalled"), "True");
    EXPECT_NE(document.Icon().find("Brask.icns"), std::string::npos) << "the later updaters still run";

    // Having no updaters counts as success, while having no printer information at all is a
    // failure.
    info->updaters = {};
    EXPECT_TRUE(RunUpdatersIntoDocument(info.Get(), document.ppd.Get(), nullptr, AQVString()));
    EXPECT_FALSE(RunUpdatersIntoDocument(nullptr, document.ppd.Get(), nullptr, AQVString()));
}

TEST(Updaters, Registry)
{
    std::vector<std::string> names;
    GetRegisteredUpdaters(names);
    EXPECT_EQ(names, (std::vector<std::string>{"AInstallableOptionsUpdater", "APrinterIconUpdater"}));
    // The name is already taken, and the attempt is answered with false, not with an exception.
    EXPECT_FALSE(RegisterUpdater("AInstallableOptionsUpdater", nullptr));
    try {
        IPPDUpdater::Create(AQVString("ANoSuchUpdater"), nullptr);
        ADD_FAILURE() << "an unregistered updater was made";
    } catch (trvutils::AQVNotFoundException const& e) {
        // The message has to contain the name asked for, so a misspelt class in a printer
        // description can be found from the error.
        EXPECT_NE(std::string(e.GetMessage()).find("IPPDUpdater::Create - not registered: ANoSuchUpdater"),
                  std::string::npos);
    }
    // An updater can be made without printer information; it then has no keywords to go through
    // and its run succeeds without doing anything.
    ASharedObjectPtr<IPPDUpdater> bare(IPPDUpdater::Create(AQVString("AInstallableOptionsUpdater"), nullptr), false);
    DriverDefaults defaults;
    EXPECT_TRUE(bare->UpdateDefaults(AQVString(), &defaults)) << "no input: no keywords";
}

}  // namespace
