// The application's launch, restore and quit with its surroundings
// injected: the free size, the bundle's folder, the alerts, the user
// defaults and task controllers that answer on cue.
#include <gtest/gtest.h>

#include <AppKit/CFQtString.h>
#include <AppKit/Geometry.h>
#include <AppKit/Menu.h>
#include <AppKit/NSAlert.h>
#include <AppKit/NSToolbar.h>
#include <AppKit/NSUserDefaults.h>
#include <AppKit/Sheet.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFString.h>
#include <KLDCommonLib/KLDConstants.h>
#include <KLDCommonLib/KLDFunctions.h>
#include <KLDCommonLib/KLDTransport.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTemporaryDir>

#include <CFOwner.h>
#include <string>
#include <vector>

#include "KLDApplicationController.h"
#include "KLDMainHostController.h"
#include "KLDTaskController.h"
#include "KLDWindowPlacement.h"
#include "TestApplication.h"

namespace {

// The task object a window shows: its changes and work as the test sets them.
struct CuedPlugin : KLDTaskController {
    bool changed = false, busy = false;
    bool isChanged() override { return changed; }
    bool isBusy() override { return busy; }
};

// The tasks pane, answering the guard as the test sets it, with its task.
struct CuedTask : KLDBaseViewController {
    CuedPlugin plugin;
    int answer = kKLDAllowChanges;
    int shouldAllowChangesFor(const void* asker, CFTypeRef parameters) override
    {
        if (int fromParent = KLDBaseViewController::shouldAllowChangesFor(asker, parameters))
            return fromParent;
        return answer;
    }
};

// A transport of a device that is never asked: its model is the one the
// configuration below serves.
struct StubTransport : KLDTransport {
    explicit StubTransport(std::string uri) : KLDTransport(std::move(uri)) {}
    std::string modelName() override { return "Quenby"; }
};

OBJC_REGISTER_CLASS(gCuedTask,
                    {"TestCuedTask", "KLDBaseViewController", []() -> objc::Object* { return new CuedTask; }, {}, {}});

CFDictionaryRef CreatePlist(const std::string& xml)
{
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + xml + "</plist>";
    __CFOwner<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size())));
    return static_cast<CFDictionaryRef>(
        CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr));
}

const char* const kSchema =
    "<dict><key>ControllerClass</key><string>KLDMainHostController</string><key>SubControllers</key><array>"
    "<dict><key>ControllerClass</key><string>KLDBaseViewController</string></dict>"
    "<dict><key>ControllerClass</key><string>TestCuedTask</string></dict></array></dict>";

std::string Uri(const char* name)
{
    return std::string("socket://127.0.0.1/") + name;
}

KLDDeviceInfo Device(const char* name)
{
    return *KLDDeviceInfo::deviceInfoWithDictionary(
        {{std::string(kKLDDeviceInfoURIKey), Uri(name)}, {std::string(kKLDDeviceInfoNameKey), name}});
}

std::string SavedEntry(const char* name, const char* topLeft)
{
    return std::string("<dict><key>windowDevice</key><dict><key>KLDDeviceInfoURIKey</key><string>") + Uri(name) +
        "</string><key>KLDDeviceInfoNameKey</key><string>" + name +
        "</string></dict><key>windowSettings</key><dict><key>frameTopLeftPoint</key><string>" + topLeft +
        "</string></dict></dict>";
}

// One application controller over a fresh defaults domain and a bundle
// folder with or without its plug-ins.
struct Fixture {
    QApplication& application = TestApplication();
    QTemporaryDir folder;
    long long freeSize = 1LL << 40;
    std::vector<std::string> alerts;
    int alertAnswer = appkit::NSAlertDefaultReturn;
    int terminated = 0;
    std::vector<bool> replies;
    std::vector<std::string> log;
    appkit::NSUserDefaults defaults;
    __CFOwner<CFDictionaryRef> schema{CreatePlist(kSchema)};
    __CFOwner<CFDictionaryRef> links{
        CreatePlist("<dict><key>kKLDSupportURLKey</key><string>/support.html</string>"
                    "<key>kKLDRecycleURLKey</key><string>file:///usr/share/doc/recycling.html</string></dict>")};
    std::vector<std::string> opened;
    KLDApplicationController controller;

    static CFStringRef Domain()
    {
        static int serial = 0;
        return appkit::CreateCFString(
            QStringLiteral("test.qvutility.%1.%2").arg(QCoreApplication::applicationPid()).arg(++serial));
    }

    Fixture() : defaults(__CFOwner<CFStringRef>(Domain()).get()), controller(Environment())
    {
        QDir(folder.path()).mkpath("TRVPU Plugins/DMF.transport");
        QDir(folder.path()).mkpath("TRVPU Plugins/DMF.discovery");
        KLDSetLogSink([this](const std::string& line) { log.push_back(line); });
    }
    ~Fixture() { KLDSetLogSink(nullptr); }

    KLDApplicationEnvironment Environment()
    {
        KLDApplicationEnvironment environment;
        environment.freeSize = [this] { return freeSize; };
        environment.applicationFolder = folder.path();
        environment.runCriticalAlert = [this](const KLDAlertTexts& texts) {
            alerts.push_back(texts.title.toStdString());
            return alertAnswer;
        };
        environment.localizedString = [](const QString& key) {
            return key == "MultipleAskSaveChangesAlertTitle" ? QStringLiteral("Changes in %d windows") : key;
        };
        environment.terminate = [this] { ++terminated; };
        environment.replyToApplicationShouldTerminate = [this](bool quit) { replies.push_back(quit); };
        environment.defaults = &defaults;
        environment.controllersSchema = schema.get();
        environment.supportLinks = links.get();
        environment.openURL = [this](const QUrl& url) {
            opened.push_back(url.toString().toStdString());
            return true;
        };
        environment.restoreDelay = 0.05;
        environment.deviceSelection.makeTransport = [](const KLDDeviceInfo& device) -> std::shared_ptr<KLDTransport> {
            return std::make_shared<StubTransport>(device.uri());
        };
        environment.deviceSelection.copyModelConfiguration = [](const std::string& model) -> CFDictionaryRef {
            return model == "Quenby" ? CreatePlist("<dict/>") : nullptr;
        };
        return environment;
    }

    void set(const char* key, const std::string& xml)
    {
        __CFOwner<CFPropertyListRef> value(CreatePlist(xml));
        __CFOwner<CFStringRef> name(appkit::CreateCFString(key));
        defaults.setObject(value, name);
    }
    __CFOwner<CFPropertyListRef> get(const char* key)
    {
        __CFOwner<CFStringRef> name(appkit::CreateCFString(key));
        return __CFOwner<CFPropertyListRef>(defaults.copyObjectForKey(name));
    }
    // A text default, "(none)" when it is none.
    std::string text(const char* key)
    {
        __CFOwner<CFPropertyListRef> value = get(key);
        return value && CFGetTypeID(value) == CFStringGetTypeID()
            ? appkit::ToQString(static_cast<CFStringRef>(value.get())).toStdString()
            : "(none)";
    }
    std::vector<std::string> windowDevices() const
    {
        std::vector<std::string> names;
        for (const auto& window : controller.utilityWindows())
            names.push_back(window->windowDevice() ? window->windowDevice()->name() : "-");
        return names;
    }
    static void Run(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    static CuedTask* TaskOf(KLDUtilityWindowController* window)
    {
        auto* main = dynamic_cast<KLDMainHostController*>(window->rootController());
        return main ? dynamic_cast<CuedTask*>(main->controllerForHolder(KLDSplittedViewController::kHolder2)) : nullptr;
    }
};

TEST(ApplicationTest, TheStartUpChecksEndTheApplicationWithTheirAlert)
{
    const struct {
        long long freeSize;
        const char* plugins;  // the packages in "TRVPU Plugins"
        const char* alert;    // "" when the application runs
    } rows[] = {
        {4'999'999, "DMF.transport DMF.discovery", "NotEnoughSpaceTitle"},
        {5'000'000, "DMF.transport DMF.discovery", ""},
        {1LL << 40, "DMF.transport", "NoComponentsTitle"},
        {1LL << 40, "", "NoComponentsTitle"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.freeSize) + " " + row.plugins);
        Fixture f;
        QDir(f.folder.filePath("TRVPU Plugins")).removeRecursively();
        for (const QString& package : QString(row.plugins).split(' ', Qt::SkipEmptyParts))
            QDir(f.folder.path()).mkpath("TRVPU Plugins/" + package);
        f.freeSize = row.freeSize;
        f.set("openedWindows4", "<array>" + SavedEntry("Saved", "{10, 700}") + "</array>");
        f.controller.applicationWillFinishLaunching();
        f.controller.applicationDidFinishLaunching();
        if (*row.alert) {
            EXPECT_EQ(f.alerts, std::vector<std::string>{row.alert});
            EXPECT_EQ(f.terminated, 1);
            EXPECT_FALSE(f.controller.isRestorePending());
            // The quit that follows keeps the last run's windows.
            EXPECT_EQ(f.controller.applicationShouldTerminate(), appkit::NSTerminateNow);
            EXPECT_EQ(CFArrayGetCount(static_cast<CFArrayRef>(f.get("openedWindows4").get())), 1);
        } else {
            EXPECT_TRUE(f.alerts.empty());
            EXPECT_EQ(f.terminated, 0);
            EXPECT_TRUE(f.controller.isRestorePending());
        }
    }
}

TEST(ApplicationTest, TheLastSessionsWindowsComeBackForTheDevicesPresent)
{
    const std::string three = "<array>" + SavedEntry("One", "{10, 700}") + SavedEntry("Two", "{120, 650}") +
        SavedEntry("Three", "{5, 600}") + "</array>";
    const struct {
        const char* what;
        const char* action;
        std::string saved;
        std::vector<const char*> present;
        std::vector<std::string> windows;
        int notFound;
    } rows[] = {
        {"only the second present", "<string>openLastSession</string>", three, {"Two"}, {"Two"}, 2},
        {"none present: one fresh window", "<string>openLastSession</string>", three, {"Other", "Else"}, {"-"}, 3},
        {"the other choice ignores the list and selects the one device",
         "<string>openTolvast</string>",
         three,
         {"Two"},
         {"Two"},
         0},
        {"the other choice with two devices", "<string>openTolvast</string>", three, {"One", "Two"}, {"-"}, 0},
        {"a saved list that is no list",
         "<string>openLastSession</string>",
         "<string>One</string>",
         {"One"},
         {"One"},
         0},
        {"entries of the wrong kind",
         "<string>openLastSession</string>",
         "<array><string>x</string><dict><key>windowDevice</key><string>y</string></dict></array>",
         {"One"},
         {"One"},
         0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Fixture f;
        f.set("postLaunchAction", row.action);
        f.set("openedWindows4", row.saved);
        f.set("lastWindowSettings", "<dict><key>frameTopLeftPoint</key><string>{300, 500}</string></dict>");
        for (const char* name : row.present)
            f.controller.dataSource().addDevices({Device(name)});
        f.controller.applicationWillFinishLaunching();
        f.controller.applicationDidFinishLaunching();
        f.Run(200);
        EXPECT_FALSE(f.controller.isRestorePending());
        EXPECT_EQ(f.windowDevices(), row.windows);
        int notFound = 0;
        for (const std::string& line : f.log)
            notFound += line.find("Device not found in the device selection: socket://") == 0;
        EXPECT_EQ(notFound, row.notFound);
    }
    // The restored window stands where its entry says.
    Fixture f;
    f.set("postLaunchAction", "<string>openLastSession</string>");
    f.set("openedWindows4", three);
    f.controller.dataSource().addDevices({Device("Two")});
    f.controller.launchTimerCallback();
    ASSERT_EQ(f.controller.utilityWindows().size(), 1u);
    const appkit::Rect frame = appkit::Frame(f.controller.utilityWindows()[0]->window());
    EXPECT_EQ(frame.origin.x, 120);
    EXPECT_EQ(frame.origin.y + frame.size.height, 650);
}

TEST(ApplicationTest, ALaunchEventBeforeTheRestoreCancelsIt)
{
    Fixture f;
    f.set("postLaunchAction", "<string>openLastSession</string>");
    f.set("openedWindows4", "<array>" + SavedEntry("Saved", "{10, 700}") + "</array>");
    f.controller.dataSource().addDevices({Device("Saved")});
    f.controller.applicationWillFinishLaunching();
    f.controller.applicationDidFinishLaunching();
    ASSERT_TRUE(f.controller.isRestorePending());
    f.controller.queryToLaunchUtility(Device("Event"), {});
    f.Run(200);
    EXPECT_EQ(f.windowDevices(), std::vector<std::string>{"Event"});
    EXPECT_TRUE(f.controller.dataSource().indexOfDevice(Device("Event")));

    // An AppleTalk device is refused; the window stays as it was.
    const KLDDeviceInfo appleTalk = *KLDDeviceInfo::deviceInfoWithURI("pap://zone/Disc");
    f.controller.queryToLaunchUtility(appleTalk, {});
    EXPECT_EQ(f.windowDevices(), std::vector<std::string>{"Event"});
    ASSERT_FALSE(f.log.empty());
    EXPECT_EQ(f.log.back(), "Can't launch AppleTalk device: pap://zone/Disc");
    EXPECT_FALSE(f.controller.dataSource().indexOfDevice(appleTalk));
}

TEST(ApplicationTest, SavedWindowsAndSettings)
{
    Fixture f;
    KLDUtilityWindowController* withDevice = f.controller.runUtilityWindowWithSettings(nullptr);
    withDevice->startSelectingDevice(Device("Disc"), {}, "Office");
    f.controller.runUtilityWindowWithSettings(nullptr);
    f.controller.saveOpenedWindows();
    __CFOwner<CFPropertyListRef> saved = f.get("openedWindows4");
    ASSERT_EQ(CFArrayGetCount(static_cast<CFArrayRef>(saved.get())), 1);
    auto entry = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(saved.get()), 0));
    auto device = static_cast<CFDictionaryRef>(CFDictionaryGetValue(entry, CFSTR("windowDevice")));
    EXPECT_EQ(appkit::ToQString(static_cast<CFStringRef>(CFDictionaryGetValue(device, CFSTR("KLDDeviceInfoURIKey")))),
              QString::fromStdString(Uri("Disc")));
    EXPECT_EQ(appkit::ToQString(static_cast<CFStringRef>(CFDictionaryGetValue(entry, CFSTR("windowDeviceSmartGroup")))),
              "Office");
    auto settings = static_cast<CFDictionaryRef>(CFDictionaryGetValue(entry, CFSTR("windowSettings")));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(CFDictionaryGetValue(settings, CFSTR("isToolbarVisible")), kCFBooleanTrue);
    EXPECT_NE(CFDictionaryGetValue(settings, CFSTR("MainHostPreferences")), nullptr);

    // A record without "isToolbarVisible" leaves the toolbar as built.
    const struct {
        const char* record;
        bool toolbarHidden;
    } rows[] = {
        {"<dict><key>frameTopLeftPoint</key><string>{40, 600}</string></dict>", false},
        {"<dict><key>isToolbarVisible</key><false/></dict>", true},
        {"<dict/>", true},
        {"<dict><key>isToolbarVisible</key><string>yes</string></dict>", true},
        {"<dict><key>isToolbarVisible</key><true/></dict>", false},
    };
    for (const auto& row : rows) {
        __CFOwner<CFDictionaryRef> record(CreatePlist(row.record));
        withDevice->applySettings(record);
        EXPECT_EQ(withDevice->toolbar()->isHidden(), row.toolbarHidden) << row.record;
    }
}

TEST(ApplicationTest, ClosingAWindowQuitsOnceItsGuardAllows)
{
    for (const int guard : {kKLDAllowChanges, kKLDDoNotAllowChanges}) {
        SCOPED_TRACE(guard);
        Fixture f;
        KLDUtilityWindowController* window = f.controller.runUtilityWindowWithSettings(nullptr);
        f.controller.runUtilityWindowWithSettings(nullptr);
        Fixture::TaskOf(window)->answer = guard;
        EXPECT_FALSE(window->window()->close()) << "the quit closes it, not the close";
        EXPECT_EQ(f.terminated, guard == kKLDAllowChanges ? 1 : 0);
        EXPECT_EQ(f.controller.utilityWindows().size(), 2u);
    }
}

TEST(ApplicationTest, TheQuitAsksTheChangedWindows)
{
    const struct {
        const char* what;
        std::vector<bool> changed, busy;
        std::vector<int> guards;  // each window's guard answer
        int alertAnswer;
        appkit::NSApplicationTerminateReply reply;
        std::vector<std::string> alerts;
        std::vector<std::string> left;  // windows still open after the review
        std::vector<bool> replies;
    } rows[] = {
        {"nothing changed", {false, false}, {false, false}, {0, 0}, 0, appkit::NSTerminateNow, {}, {"A", "B"}, {}},
        {"Discard",
         {true, true},
         {false, false},
         {1, 1},
         appkit::NSAlertAlternateReturn,
         appkit::NSTerminateNow,
         {"Changes in 2 windows"},
         {"A", "B"},
         {}},
        {"Cancel",
         {true, true},
         {false, false},
         {0, 0},
         appkit::NSAlertOtherReturn,
         appkit::NSTerminateCancel,
         {"Changes in 2 windows"},
         {"A", "B"},
         {}},
        {"Review closes all",
         {true, true},
         {false, false},
         {0, 0},
         appkit::NSAlertDefaultReturn,
         appkit::NSTerminateLater,
         {"Changes in 2 windows"},
         {},
         {true}},
        {"Review from the last: the first refuses",
         {true, true},
         {false, false},
         {1, 0},
         appkit::NSAlertDefaultReturn,
         appkit::NSTerminateLater,
         {"Changes in 2 windows"},
         {"A"},
         {false}},
        {"one changed window is reviewed without an alert",
         {false, true},
         {false, false},
         {0, 0},
         0,
         appkit::NSTerminateLater,
         {},
         {},
         {true}},
        {"a busy task cancels at once",
         {true, true},
         {false, true},
         {0, 0},
         appkit::NSAlertAlternateReturn,
         appkit::NSTerminateCancel,
         {},
         {"A", "B"},
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Fixture f;
        f.alertAnswer = row.alertAnswer;
        const char* names[] = {"A", "B"};
        for (std::size_t i = 0; i < 2; ++i) {
            KLDUtilityWindowController* window = f.controller.runUtilityWindowWithSettings(nullptr);
            window->startSelectingDevice(Device(names[i]));
            CuedTask* task = Fixture::TaskOf(window);
            ASSERT_NE(task, nullptr);
            task->plugin.changed = row.changed[i];
            task->plugin.busy = row.busy[i];
            task->answer = row.guards[i];
            window->setCurrentTask(&task->plugin);
        }
        EXPECT_EQ(f.controller.applicationShouldTerminate(), row.reply);
        EXPECT_EQ(f.alerts, row.alerts);
        f.Run(50);
        EXPECT_EQ(f.windowDevices(), row.left);
        EXPECT_EQ(f.replies, row.replies);
    }
}

// The notifications a window follows: a queue made for its device, task
// bundles of another application found for its connection, a new URI of
// its device.
TEST(ApplicationTest, AWindowFollowsItsDevicesQueueIncompatibleTasksAndNewUri)
{
    Fixture f;
    KLDUtilityWindowController* window = f.controller.runUtilityWindowWithSettings(nullptr);
    window->startSelectingDevice(Device("A"));
    ASSERT_TRUE(window->printerConnection());
    CFNotificationCenterRef center = CFNotificationCenterGetLocalCenter();
    const auto post = [&](std::string_view name, const void* object, const std::string& xml) {
        __CFOwner<CFDictionaryRef> userInfo(xml.empty() ? nullptr : CreatePlist(xml));
        CFNotificationCenterPostNotification(
            center, __CFOwner<CFStringRef>(appkit::CreateCFString(QString::fromUtf8(name))), object, userInfo, true);
    };
    const auto queueOf = [](const char* name, const char* queue) {
        return "<dict><key>KLDDeviceUserInfoKey</key><dict><key>KLDDeviceInfoURIKey</key><string>" + Uri(name) +
            "</string><key>KLDDeviceInfoQueueIDKey</key><string>" + queue + "</string></dict></dict>";
    };
    post(kKLDQueueIsCreatedForDeviceNotification, nullptr, queueOf("B", "queueB"));
    EXPECT_EQ(window->printerConnection()->printQueueID(), "");
    post(kKLDQueueIsCreatedForDeviceNotification, nullptr, queueOf("A", "queueA"));
    EXPECT_EQ(window->printerConnection()->printQueueID(), "queueA");

    int other = 0;
    post(kIncompatiblePluginsFoundNotification, &other, "");
    EXPECT_TRUE(f.alerts.empty());
    post(kIncompatiblePluginsFoundNotification, window->deviceConnection(), "");
    EXPECT_EQ(f.alerts, std::vector<std::string>{"IncompatibleTasksTitle"});

    const auto newUri = [](const std::string& uri) {
        return "<dict><key>KLDNewUriKey</key><string>" + uri + "</string></dict>";
    };
    post(kKLDUriChangedNotification, window, newUri("no uri at all"));
    post(kKLDUriChangedNotification, nullptr, newUri(Uri("C")));  // another window's
    EXPECT_EQ(window->windowDevice()->uri(), Uri("A"));
    post(kKLDUriChangedNotification, window, newUri(Uri("A2")));
    ASSERT_TRUE(window->windowDevice());
    EXPECT_EQ(window->windowDevice()->uri(), Uri("A2"));
    EXPECT_TRUE(f.controller.dataSource().indexOfDevice(*KLDDeviceInfo::deviceInfoWithURI(Uri("A2"))));
    EXPECT_FALSE(f.controller.dataSource().indexOfDevice(*KLDDeviceInfo::deviceInfoWithURI(Uri("C"))));
}

// A device of a model the configurations do not serve has no utility here:
// nothing is connected and the window says so; one of a served model, or
// of a model known only once connected, is this application's.
TEST(ApplicationTest, TheLauncherHandsTheWindowOnlyTheDevicesItsConfigurationsServe)
{
    const struct {
        const char* uri;
        bool connected;
        const char* sheet;
    } rows[] = {
        {"usb://Varnholt/Quenby?serial=1", true, ""},
        {"usb://Varnholt/Other?serial=1", false, "NoUtilityTitle"},
        {"socket://127.0.0.1/A", true, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.uri);
        Fixture f;
        KLDUtilityWindowController* window = f.controller.runUtilityWindowWithSettings(nullptr);
        window->startSelectingDevice(*KLDDeviceInfo::deviceInfoWithURI(row.uri));
        EXPECT_EQ(window->windowDevice().has_value(), row.connected);
        auto* sheet = qobject_cast<QMessageBox*>(appkit::AttachedSheet(window->window()));
        EXPECT_EQ(sheet ? sheet->text().toStdString() : "", row.sheet);
        EXPECT_FALSE(window->launcher().isLaunchingInProgressForWindow(window));
        EXPECT_EQ(window->launcher().hasDelegateLaunchedDevice(*KLDDeviceInfo::deviceInfoWithURI(row.uri)),
                  row.connected);
    }
}

// The toolbar offers the links the application has, before the search
// field; each opens its link for the window's device, a path only on the
// device's web server.
TEST(ApplicationTest, TheToolbarsLinksOpenForTheWindowsDevice)
{
    Fixture f;
    KLDUtilityWindowController* window = f.controller.runUtilityWindowWithSettings(nullptr);
    QStringList links;
    for (const QString& identifier : window->toolbar()->itemIdentifiers())
        if (identifier == "Support" || identifier == "Supplies" || identifier == "Registration" ||
            identifier == "Recycling" || identifier == "Search")
            links << identifier;
    EXPECT_EQ(links, (QStringList{"Support", "Recycling"}));
    EXPECT_EQ(appkit::Tag(window->toolbar()->itemWithIdentifier("Recycling")), 4);

    window->toolbar()->itemWithIdentifier("Support")->trigger();  // no device: no web server
    window->launchQVRegistration();                               // no link
    EXPECT_TRUE(f.opened.empty());
    window->startSelectingDevice(Device("A"));
    window->toolbar()->itemWithIdentifier("Support")->trigger();
    window->toolbar()->itemWithIdentifier("Recycling")->trigger();
    EXPECT_EQ(f.opened,
              (std::vector<std::string>{"http://127.0.0.1/support.html", "file:///usr/share/doc/recycling.html"}));
}

// The Devices menu's "Printers" submenu lists the devices with a name and a
// URI and selects one in the active window; the View menu hides and shows
// the toolbar.
TEST(ApplicationTest, TheDevicesAndViewMenusOfTheActiveWindow)
{
    Fixture f;
    KLDUtilityWindowController* window = f.controller.runUtilityWindowWithSettings(nullptr);
    QMenu devices;
    f.controller.setupItemsInDevicesMenu(&devices);
    QAction* printersItem = appkit::ItemWithTag(&devices, 200);
    ASSERT_TRUE(printersItem && printersItem->menu());
    QMenu* printers = printersItem->menu();
    ASSERT_EQ(printers->actions().size(), 1);
    EXPECT_EQ(printers->actions()[0]->text(), "NoItemsMenuTitle");
    EXPECT_FALSE(printers->actions()[0]->isEnabled());

    f.controller.dataSource().addDevices({Device("A"), Device("B"), *KLDDeviceInfo::deviceInfoWithURI(Uri("C"))});
    window->startSelectingDevice(Device("A"));
    f.controller.dataSource().setAvailability(Device("B"), false);
    f.controller.setupItemsInPrintersSubmenu(printers);
    std::vector<std::string> items;
    for (QAction* item : printers->actions())
        items.push_back(item->text().toStdString() + (item->isChecked() ? " on" : "") +
                        (item->isEnabled() ? "" : " disabled"));
    EXPECT_EQ(items, (std::vector<std::string>{"A on", "B disabled"}));
    f.controller.dataSource().setAvailability(Device("B"), true);
    f.controller.setupItemsInPrintersSubmenu(printers);
    printers->actions()[1]->trigger();
    ASSERT_TRUE(window->windowDevice());
    EXPECT_EQ(window->windowDevice()->name(), "B");

    QMenu view;
    const auto toggle = [&] {
        f.controller.setupItemsInViewMenu(&view);
        emit view.aboutToShow();
        return appkit::ItemWithTag(&view, -105);
    };
    ASSERT_TRUE(toggle());
    EXPECT_EQ(toggle()->text(), "HideToolbarItemTitle");
    EXPECT_TRUE(toggle()->isEnabled());
    toggle()->trigger();
    EXPECT_TRUE(window->toolbar()->isHidden());
    EXPECT_EQ(toggle()->text(), "ShowToolbarItemTitle");
    window->window()->hide();
    EXPECT_FALSE(toggle()->isEnabled());
    window->window()->show();

    // The root controller's item: the devices pane hidden and shown with
    // Ctrl+D, as the toolbar's "Devices" item does (the toolbar's item
    // stands first: no tasks pane gives a Search item to follow).
    auto* main = dynamic_cast<KLDMainHostController*>(window->rootController());
    ASSERT_NE(main, nullptr);
    f.controller.setupItemsInViewMenu(&view);
    emit view.aboutToShow();
    ASSERT_EQ(view.actions().size(), 2);
    QAction* devicesItem = view.actions()[1];
    EXPECT_EQ(appkit::Tag(devicesItem), -100);
    EXPECT_EQ(devicesItem->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    ASSERT_TRUE(main->isDevicesVisible());
    EXPECT_EQ(devicesItem->text(), "HideDevicesItemTitle");
    devicesItem->trigger();
    EXPECT_FALSE(main->isDevicesVisible());
    f.controller.setupItemsInViewMenu(&view);
    emit view.aboutToShow();
    EXPECT_EQ(appkit::ItemWithTag(&view, -100)->text(), "ShowDevicesItemTitle");
    ASSERT_FALSE(window->toolbar()->itemIdentifiers().isEmpty());
    EXPECT_EQ(window->toolbar()->itemIdentifiers().front(), "Devices");
    window->toolbar()->itemWithIdentifier("Devices")->trigger();
    EXPECT_TRUE(main->isDevicesVisible());
}

// Each window's menu bar: the application menu first (About, Preferences,
// Hide and Quit, named after the application), then Devices and View, and
// the Window menu last with one item per window.
TEST(ApplicationTest, TheApplicationAndWindowMenusOfEveryWindow)
{
    Fixture f;
    KLDUtilityWindowController* first = f.controller.runUtilityWindowWithSettings(nullptr);
    KLDUtilityWindowController* second = f.controller.runUtilityWindowWithSettings(nullptr);
    first->window()->setWindowTitle("First");
    second->window()->setWindowTitle("Second");
    const QList<QAction*> menus = first->window()->menuBar()->actions();
    ASSERT_EQ(menus.size(), 4);
    EXPECT_EQ(menus[1]->text(), "DevicesMenuTitle");
    EXPECT_EQ(menus[2]->text(), "ViewMenuTitle");
    QMenu* application = menus[0]->menu();
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(application->title(), QGuiApplication::applicationDisplayName());
    for (int tag : {110, 115, 120, 130})
        EXPECT_NE(appkit::ItemWithTag(application, tag), nullptr) << tag;
    EXPECT_EQ(appkit::ItemWithTag(application, 130)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    appkit::ItemWithTag(application, 130)->trigger();
    EXPECT_EQ(f.terminated, 1);
    appkit::ItemWithTag(application, 120)->trigger();
    EXPECT_TRUE(first->window()->isMinimized() && second->window()->isMinimized());
    first->window()->showNormal();
    second->window()->showNormal();

    // About: the application's name; Preferences: the start-up choice,
    // row 0 the last session (the registered default).
    appkit::ItemWithTag(application, 110)->trigger();
    EXPECT_TRUE(f.controller.preferences().aboutBox()->isVisible());
    EXPECT_EQ(f.controller.preferences().nameField()->text(), QGuiApplication::applicationDisplayName());
    f.controller.preferences().aboutBox()->hide();
    appkit::ItemWithTag(application, 115)->trigger();
    EXPECT_TRUE(f.controller.preferences().preferencesWindow()->isVisible());
    EXPECT_TRUE(f.controller.preferences().launchActionRow(0)->isChecked());
    f.controller.preferences().launchActionRow(1)->click();
    EXPECT_EQ(f.text("postLaunchAction"), "openTolvast");
    f.controller.preferences().launchActionRow(0)->click();
    EXPECT_EQ(f.text("postLaunchAction"), "openLastSession");
    f.controller.preferences().preferencesWindow()->hide();

    QMenu* windows = menus[3]->menu();
    ASSERT_NE(windows, nullptr);
    EXPECT_EQ(windows->title(), "WindowMenuTitle");
    emit windows->aboutToShow();
    std::vector<std::string> items;
    for (QAction* item : windows->actions())
        if (!item->isSeparator())
            items.push_back(item->text().toStdString() + (item->isChecked() ? " on" : ""));
    EXPECT_EQ(items,
              (std::vector<std::string>{"MinimizeItemTitle", "ZoomItemTitle", "BringAllToFrontItemTitle", "First",
                                        "Second on"}));
    windows->actions().back()->trigger();
}

// The start-up choice is registered as the last session: with nothing
// stored, the windows of the last session come back.
TEST(ApplicationTest, TheLastSessionIsTheRegisteredStartUpChoice)
{
    Fixture f;
    EXPECT_EQ(f.text("postLaunchAction"), "openLastSession");
    f.set("openedWindows4", "<array>" + SavedEntry("One", "{10, 700}") + SavedEntry("Two", "{120, 650}") + "</array>");
    f.controller.dataSource().addDevices({Device("One"), Device("Two")});
    f.controller.launchTimerCallback();
    EXPECT_EQ(f.windowDevices(), (std::vector<std::string>{"One", "Two"}));
}

// A window stays on the screen whatever it was asked for: moved in, and
// cut to the visible frame when larger (as at a large scale factor).
TEST(ApplicationTest, AWindowStandsOnTheScreen)
{
    const appkit::Rect visible = appkit::MakeRect(0, 40, 800, 560);  // top 600
    const struct {
        const char* what;
        appkit::Rect asked, placed;
    } rows[] = {
        {"inside", appkit::MakeRect(10, 100, 300, 200), appkit::MakeRect(10, 100, 300, 200)},
        {"top above the screen", appkit::MakeRect(10, 500, 300, 391), appkit::MakeRect(10, 209, 300, 391)},
        {"bottom below the panel", appkit::MakeRect(10, 0, 300, 200), appkit::MakeRect(10, 40, 300, 200)},
        {"taller than the screen", appkit::MakeRect(10, 100, 300, 900), appkit::MakeRect(10, 40, 300, 560)},
        {"left and wider", appkit::MakeRect(-50, 100, 900, 200), appkit::MakeRect(0, 100, 800, 200)},
        {"right of the screen", appkit::MakeRect(700, 100, 300, 200), appkit::MakeRect(500, 100, 300, 200)},
    };
    for (const auto& row : rows)
        EXPECT_TRUE(KLDFrameOnScreen(row.asked, visible) == row.placed) << row.what;

    // A window restored far above the screen comes onto it.
    Fixture f;
    f.set("lastWindowSettings", "<dict><key>frameTopLeftPoint</key><string>{-300, 5000}</string></dict>");
    KLDUtilityWindowController* window = f.controller.runUtilityWindowWithSettings(nullptr);
    window->adjustWindowSize();
    f.Run(1100);
    const appkit::Rect frame = appkit::Frame(window->window());
    const appkit::Rect screen = appkit::MainScreenVisibleFrame();
    EXPECT_GE(frame.origin.x, screen.origin.x);
    EXPECT_GE(frame.origin.y, screen.origin.y);
    EXPECT_LE(frame.origin.y + frame.size.height, screen.origin.y + screen.size.height);
}

// With one device listed, a new window hides its devices pane: sized before
// it shows, the window does not grow past its size as built (the devices
// pane 241 wide beside a tasks pane of 554, 480 high).
TEST(ApplicationTest, AWindowOpenedWithOneDeviceListedDoesNotGrowWhenItsDevicesPaneHides)
{
    Fixture f;
    f.controller.dataSource().addDevices({Device("A")});
    KLDUtilityWindowController* window = f.controller.runUtilityWindowWithSettings(nullptr);
    auto* main = dynamic_cast<KLDMainHostController*>(window->rootController());
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(main->isDevicesVisible());
    f.Run(50);
    const QWidget* content = window->window()->centralWidget();
    EXPECT_LT(content->width(), 241 + 1 + 554);
    EXPECT_LE(content->height(), 480);
}

}  // namespace
