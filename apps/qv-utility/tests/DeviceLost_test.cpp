// A window's device goes silent (the simulated disc printer's "silent"
// update): the unavailability sheet, the reconnect behind its connect sheet
// (back, still silent, aborted), and Select other, after which the window
// waits for the device chosen while it does not answer. The sheet test
// stands in for the status strip: it asks the transport until the device
// gives no ID and then posts the window's unreachable notification; the
// strip tests have a window with its tasks pane: the disc task reads the
// printer through the window's transport, and the strip finds the printer
// silent by itself.
#include <gtest/gtest.h>

#include <AppKit/CFQtString.h>
#include <AppKit/NSAlert.h>
#include <AppKit/NSUserDefaults.h>
#include <AppKit/RunLoopHost.h>
#include <AppKit/Sheet.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDConstants.h>
#include <KLDCommonLib/KLDFunctions.h>
#include <KLDCommonLib/KLDTransport.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QAbstractSpinBox>
#include <AppKit/Menu.h>
#include <AppKit/NSToolbar.h>

#include <QAction>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTemporaryDir>

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFURL.h>
#include <KLDTasks/KLDTaskController.h>
#include <KLDTasks/KLDTaskPlugins.h>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <testsupport/DiscPrinterSimulator.h>
#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include <map>
#include <optional>
#include <string>

#include "KLDApplicationController.h"
#include "KLDConfig.h"
#include "KLDConnectWindowController.h"
#include "KLDControllerTree.h"
#include "KLDDeviceLaunching.h"
#include "KLDDeviceReachability.h"
#include "KLDIconGroupsView.h"
#include "KLDMainHostController.h"
#include "KLDMonitorController.h"
#include "KLDSplittedViewController.h"
#include "KLDTaskSelectionViewController.h"
#include "KLDTaskViewController.h"
#include "KLDTasksHostController.h"
#include "TestApplication.h"

namespace kld::utility {

namespace {

// Builds the printer's scenario: it has a device ID and four updates, three empty ones and then
// the silent one. The printer therefore still answers while a window connects and goes quiet
// afterwards. The time is written by std::to_string, so 1.5 becomes "1.500000".
std::string Scenario(double silent, const std::string& deviceID = "MFG:Varnholt;MDL:Quenby;SN:S1;")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>device-id</key><string>" +
        deviceID +
        "</string>"
        "<key>updates</key><array><dict/><dict/><dict/><dict><key>silent</key><real>" +
        std::to_string(silent) + "</real></dict></array></dict></plist>\n";
}

// Tallies notifications for a test. The observer pointer is the map itself, so the map has to
// outlive the registration, which the fixture's destructor sees to.
void Count(CFNotificationCenterRef, void* observer, CFStringRef name, const void*, CFDictionaryRef userInfo)
{
    auto& counts = *static_cast<std::map<std::string, int>*>(observer);
    // A notification posted without a userInfo gets its own key, such as
    // "KLDDeviceDidReconnectNotification without device", so a test that reads that key also
    // checks that no userInfo came along.
    const std::string key = appkit::ToQString(name).toStdString() + (userInfo ? "" : " without device");
    ++counts[key];
}

// Gives null both when the window has no sheet and when its sheet is not a message box, so callers
// test the result before they use it.
QMessageBox* AlertOf(KLDUtilityWindowController* window)
{
    return qobject_cast<QMessageBox*>(appkit::AttachedSheet(window->window()));
}

// Finds the button by its exact text. The loop is left with the click, because the click may run
// the alert's handler at once and the box should not be touched after that. A missing button is
// recorded as a failure that does not stop the test.
void Press(QMessageBox* box, const QString& title)
{
    for (QAbstractButton* button : box->buttons())
        if (button->text() == title)
            return button->click();
    ADD_FAILURE() << "no button " << title.toStdString();
}

// Holds what one test needs: defaults, configurations, the application controller and a simulated
// printer. The order of the members matters, since they are built from top to bottom: the
// controller's environment uses the schema, the defaults and the configurations, so these come
// before it. The simulator is declared last and is therefore the first to be destroyed, before the
// controller and its windows.
struct Fixture {
    QApplication& application = TestApplication();
    testsupport::TempFolder folder;
    // With the application's controllers (the tasks pane and its status
    // strip) when a schema is given.
    TRVCFOwner<CFDictionaryRef> schema;
    appkit::NSUserDefaults defaults;
    TRVCFOwner<CFDictionaryRef> configurations{
        KLDCopyModelConfigurationsAtPath(testsupport::SourcePath("data/Utility/ModelConfigurations.plist"))};
    KLDApplicationController controller;
    // Counts by key, filled by Count(). Reading a key that was never posted yields 0, so tests can
    // expect 0 without looking it up first.
    std::map<std::string, int> notifications;
    std::vector<bool> replies;  // to a quit put off
    std::optional<testsupport::DiscPrinterSimulator> simulator;

    // Without a schema path the schema stays empty and the environment gets a null one. The tests
    // of the tasks pane pass the application's own schema and assert that it loaded.
    explicit Fixture(const char* schemaPath = nullptr)
        : schema(schemaPath
                     ? KLDCopyControllersSchemaAtPath(QString::fromStdString(testsupport::SourcePath(schemaPath)))
                     : nullptr),
          defaults(TRVCFOwner<CFStringRef>(
                       appkit::CreateCFString(
                           QStringLiteral("test.qvutility.lost.%1").arg(QCoreApplication::applicationPid())))
                       .get()),
          controller(Environment())
    {
        // The workers' answers come through the main run loop.
        appkit::RunLoopHost::attach();
    }
    // The destructor's body runs before the members are destroyed, so no notification posted while
    // the controller is torn down can reach a map that is already gone.
    ~Fixture() { CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), &notifications); }

    // Called from the constructor's initializer list, before the members below the controller
    // exist. It may therefore read only the schema, the defaults and the configurations directly;
    // the callback that uses a later member, replies, touches it only when it is called.
    KLDApplicationEnvironment Environment()
    {
        KLDApplicationEnvironment environment;
        environment.freeSize = [] { return 1LL << 40; };
        // The alert is answered with its default button without being shown, and terminate below
        // does nothing, so neither a modal loop nor a quit can stop the test process.
        environment.runCriticalAlert = [](const KLDAlertTexts&) { return appkit::NSAlertDefaultReturn; };
        environment.terminate = [] {};
        // A quit that was put off reports its outcome here. The quit test runs the event loop
        // until this vector has an entry and then checks that it is the only one.
        environment.replyToApplicationShouldTerminate = [this](bool quit) { replies.push_back(quit); };
        environment.defaults = &defaults;
        environment.deviceSelection.makeTransport = [](const KLDDeviceInfo& device) {
            return KLDTransport::transportWithDeviceInfo(device);
        };
        environment.deviceSelection.copyModelConfiguration = [this](const std::string& model) {
            return KLDCopyConfigurationForPrinterModel(configurations, model);
        };
        // Makes a transport of its own for each probe instead of using the window's. A device
        // counts as present only if a transport could be made and it returned a device ID, so a
        // silent printer fails the probe.
        environment.deviceSelection.probe = [](const KLDDeviceInfo& device) {
            std::shared_ptr<KLDTransport> transport = KLDTransport::transportWithDeviceInfo(device);
            return transport && transport->deviceIDString().has_value();
        };
        // The check interval here and the wait interval below are set to fractions of a second, so
        // the tests that wait for a device to return or leave the list do not take long.
        environment.deviceSelection.checkInterval = 0.2;
        environment.deviceWaitInterval = 0.3;
        environment.controllersSchema = schema.get();
        return environment;
    }

    // The simulated printer of the scenario (the fixture's, stopped first).
    const testsupport::DiscPrinterSimulator& StartPrinter(const std::string& scenario, int answerDelayMs = 0)
    {
        // The scenario is written before the simulator starts, since the simulator is handed the
        // path of the file and not its text.
        testsupport::WriteFile(folder / "scenario.plist", scenario);
        // emplace() destroys a simulator that is already running before it makes the new one. The
        // reference returned is therefore good only until the next StartPrinter().
        simulator.emplace(testsupport::BuildPath(TRV_DISC_PRINTER_SIM), folder / "scenario.plist", answerDelayMs);
        return *simulator;
    }

    // A window connected to the printer, and the printer gone silent with
    // the window told so.
    KLDUtilityWindowController* LostWindow(const testsupport::DiscPrinterSimulator& printer)
    {
        // Connects a window, drains the printer's answers until it is silent, and then reports the
        // loss as the status strip would. The order is fixed: the connection needs a printer that
        // still answers.
        const KLDDeviceInfo device = *KLDDeviceInfo::deviceInfoWithDictionary(
            {{std::string(kKLDDeviceInfoURIKey), printer.uri()}, {std::string(kKLDDeviceInfoNameKey), "Disc"}});
        controller.dataSource().addDevices({device});
        KLDUtilityWindowController* window = controller.runUtilityWindowWithSettings(nullptr);
        window->startSelectingDevice(device);
        // Failures come back as null because a fatal gtest assertion cannot be used in a function
        // that returns a value. The callers assert on the result instead.
        if (!window->windowDevice() || !window->printerConnection())
            return nullptr;
        // The observers are added only after the device has been selected, so that first selection
        // is not counted and a later count of 1 means one further notification. They are bound to
        // this window as the sender.
        for (const char* name :
             {"KLDDeviceDidReconnectNotification", "KLDUtilityWindowControllerDidSelectDeviceNotification"})
            CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), &notifications, Count,
                                            TRVCFOwner<CFStringRef>(appkit::CreateCFString(name)), window,
                                            CFNotificationSuspensionBehaviorDeliverImmediately);
        bool silent = false;
        // Ten requests leave room for the three empty updates of Scenario() to pass before the
        // silent one. The loop ends at the first request that returns no ID, and if none does, the
        // caller gets null.
        for (int i = 0; i < 10 && !silent; ++i)
            silent = !window->printerConnection()->deviceIDString();
        if (!silent)
            return nullptr;
        // The local centre delivers during the post itself, so the window's observers have run by
        // the time it is returned. The test that follows can check the device's availability at
        // once, without running the event loop.
        CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(),
                                             CFSTR("KLDDeviceIsUnreachableNotification"), window, nullptr, true);
        return window;
    }
};

TEST(DeviceLostTest, TheUnavailabilitySheetOffersToReconnectOrToSelectAnother)
{
    // Each row sets the length of the silence against the time given to the reconnect. A silence
    // of 1.5 s ends well within 30 s, so the device comes back; 60 s outlasts a reconnect of 1 s,
    // so that one gives up. In the last two rows the user ends the matter before either time is
    // over.
    const struct {
        const char* what;
        double silent;            // seconds the printer stays quiet
        double reconnectSeconds;  // the reconnect's time
        const char* press;        // the unavailability sheet's button
        bool abort;               // the connect sheet's abort pressed
        int reconnected;          // kKLDDeviceDidReconnectNotification posted
        const char* sheetAfter;   // the title of the sheet the window shows then, "" none
        bool hasDevice;           // the window keeps its device
    } rows[] = {
        {"back within the reconnect", 1.5, 30, "kDeviceUnavailabilityAlertReconnectButtonTitleKey", false, 1, "", true},
        {"still silent", 60, 1, "kDeviceUnavailabilityAlertReconnectButtonTitleKey", false, 0,
         "kDeviceReconnectUnavailabilityAlertTitleKey", true},
        {"aborted", 60, 30, "kDeviceUnavailabilityAlertReconnectButtonTitleKey", true, 0, "", false},
        {"select other", 60, 30, "kDeviceUnavailabilityAlertSelectOtherButtonTitleKey", false, 0, "", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Every row has a fresh fixture, so counts, sheets and the printer's silence do not carry
        // over from the row before.
        Fixture f;
        const testsupport::DiscPrinterSimulator& printer = f.StartPrinter(Scenario(row.silent));
        ASSERT_NE(printer.port(), 0);
        KLDUtilityWindowController* window = f.LostWindow(printer);
        ASSERT_NE(window, nullptr);
        const KLDDeviceInfo device = *window->windowDevice();
        // The timeout has to be set before the button is pressed, because the press starts the
        // reconnect.
        window->printerConnection()->setReconnectTimeout(row.reconnectSeconds);
        EXPECT_FALSE(f.controller.dataSource().isAvailable(device));

        // The sheet comes on the next pass of the event loop.
        EXPECT_EQ(AlertOf(window), nullptr);
        // The sheet's title and buttons can be read only after this wait. The check before it
        // shows that the notification alone does not put the sheet up.
        ASSERT_TRUE(RunUntil([&] { return AlertOf(window) != nullptr; }));
        EXPECT_EQ(AlertOf(window)->text(), "kDeviceUnavailabilityAlertTitleKey");
        Press(AlertOf(window), row.press);
        if (*row.press == 'k' && std::string(row.press).find("Reconnect") != std::string::npos) {
            // The press returns with the reconnect still under way. These checks have to come
            // before the event loop runs again, as the connect window is gone once the reconnect
            // has ended.
            ASSERT_NE(window->reachability().connectWindow(), nullptr);
            EXPECT_EQ(appkit::AttachedSheet(window->window()), window->reachability().connectWindow()->window());
            EXPECT_TRUE(window->reachability().connectWindow()->isProgressRunning());
            EXPECT_TRUE(window->reachability().connectWindow()->isAbortEnabled());
            EXPECT_EQ(window->reachability().connectWindow()->message(), "ConnectingMessage");
            // findChild() without a name returns the first push button under the connect window,
            // which has to be the abort button for this row to work.
            if (row.abort)
                window->reachability().connectWindow()->window()->findChild<QPushButton*>()->click();
            // The same wait serves three endings: the printer answers, the timeout runs out, or
            // the abort takes effect. The checks below tell them apart.
            ASSERT_TRUE(RunUntil([&] { return !window->reachability().isReconnecting(); }, 20000));
            EXPECT_EQ(window->reachability().connectWindow(), nullptr);
        }
        // A sheet that follows the reconnect may be put up on a later pass of the loop, so pending
        // events are handled before the window is asked for it.
        QApplication::processEvents();
        EXPECT_EQ(f.notifications["KLDDeviceDidReconnectNotification without device"], row.reconnected);
        QMessageBox* after = AlertOf(window);
        EXPECT_EQ(after ? after->text().toStdString() : "", row.sheetAfter);
        EXPECT_EQ(window->windowDevice().has_value(), row.hasDevice);
        // Only the row whose reconnect succeeded makes the device available again. In the "still
        // silent" row the window keeps its device although the list shows it as unavailable.
        EXPECT_EQ(f.controller.dataSource().isAvailable(device), row.reconnected == 1);
        // Aborting and selecting another device end in the same state: one selection notification
        // without a device, no connection, and no waiting, since the user has not yet chosen
        // anything.
        if (!row.hasDevice) {
            EXPECT_EQ(f.notifications["KLDUtilityWindowControllerDidSelectDeviceNotification without device"], 1);
            EXPECT_FALSE(window->printerConnection());
            EXPECT_FALSE(window->reachability().isWaitingForDevice()) << "no device to wait for";
        }
    }
}

TEST(DeviceLostTest, AWindowWithoutDeviceWaitsForTheOneChosenWhileSilent)
{
    // The default is checked on an environment of its own, because the fixture replaces it with
    // 0.3.
    EXPECT_EQ(KLDApplicationEnvironment().deviceWaitInterval, 5.0);
    Fixture f;
    // The silence has to last until the device is chosen again below, yet end soon enough for the
    // window to connect within the test.
    const testsupport::DiscPrinterSimulator& printer = f.StartPrinter(Scenario(1.5));
    ASSERT_NE(printer.port(), 0);
    KLDUtilityWindowController* window = f.LostWindow(printer);
    ASSERT_NE(window, nullptr);
    const KLDDeviceInfo device = *window->windowDevice();
    ASSERT_TRUE(RunUntil([&] { return AlertOf(window) != nullptr; }));
    Press(AlertOf(window), "kDeviceUnavailabilityAlertSelectOtherButtonTitleKey");
    ASSERT_FALSE(window->windowDevice());

    // Chosen while silent: no connection is tried, the window waits and
    // connects once the device answers again.
    window->launching().deviceSelectionViewDidSelectDevice(device, "Office");
    EXPECT_FALSE(window->windowDevice());
    EXPECT_TRUE(window->reachability().isWaitingForDevice());
    // Nothing here prompts the window again: the connection has to come from its own waiting, once
    // the printer's silence is over.
    ASSERT_TRUE(RunUntil([&] { return window->windowDevice().has_value(); }));
    EXPECT_FALSE(window->reachability().isWaitingForDevice());
    EXPECT_EQ(window->smartGroupName(), "Office");
    EXPECT_TRUE(f.controller.dataSource().isAvailable(device));

    // A device that left the list is waited for no more.
    const KLDDeviceInfo gone = *KLDDeviceInfo::deviceInfoWithURI("socket://127.0.0.1:1/");
    f.controller.dataSource().addDevices({gone});
    f.controller.dataSource().setAvailability(gone, false);
    window->launching().deviceSelectionViewDidSelectDevice(gone, "");
    // The window was connected to the printer until now. Choosing an unavailable device drops that
    // one at once instead of keeping it during the wait.
    EXPECT_FALSE(window->windowDevice());
    EXPECT_TRUE(window->reachability().isWaitingForDevice());
    // Taking the device off the list must end the wait without a connection, so the window is left
    // with neither a device nor a wait.
    f.controller.dataSource().removeDevices({gone});
    EXPECT_TRUE(RunUntil([&] { return !window->reachability().isWaitingForDevice(); }, 3000));
    EXPECT_FALSE(window->windowDevice());
}

}  // namespace

// Idle (state 00), black at 0x40 and colour at 0x20.
const char* const kIdleDeviceID = "MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;SN:S1;S:0080c980810000000C180024082C00220;";

// The window of the application's controllers, its task plug-ins found as
// the installed application finds them: in the "TRVPU Plugins" folder
// beside its bundle.
struct TasksWindow {
    // Lays out an application folder, opens a window and hands the plug-ins to its tasks pane. It
    // does not select the device: the tests do that afterwards, when the plug-ins are in place for
    // the tasks to be made.
    explicit TasksWindow(Fixture& f, const testsupport::DiscPrinterSimulator& printer)
    {
        // Four steps up from the path of the built task give the folder that is linked in as the
        // plug-ins folder.
        const std::filesystem::path plugins = std::filesystem::path(testsupport::BuildPath(TRV_DISC_TASK_BUNDLE))
                                                  .parent_path()
                                                  .parent_path()
                                                  .parent_path()
                                                  .parent_path();
        std::filesystem::create_symlink(plugins, f.folder / "TRVPU Plugins");
        // The folder needs an Info.plist to serve as the application's bundle. The link made above
        // lies beside it, in the same temporary folder.
        testsupport::WriteFile(f.folder / "Utility.app/Contents/Info.plist",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                               "<key>CFBundleIdentifier</key><string>test.qvutility.tasks</string>"
                               "<key>CoreCompatibility</key><string>KLDCore-1</string></dict></plist>\n");
        const std::string path = f.folder / "Utility.app";
        TRVCFOwner<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
            nullptr, reinterpret_cast<const UInt8*>(path.data()), static_cast<CFIndex>(path.size()), true));
        application.reset(CFBundleCreate(nullptr, url));
        device = *KLDDeviceInfo::deviceInfoWithDictionary(
            {{std::string(kKLDDeviceInfoURIKey), printer.uri()}, {std::string(kKLDDeviceInfoNameKey), "Disc"}});
        f.controller.dataSource().addDevices({device});
        window = f.controller.runUtilityWindowWithSettings(nullptr);
        auto* split = dynamic_cast<KLDSplittedViewController*>(window->rootController());
        // The tasks pane is looked up in the second holder of the split view. If the root is no
        // split view, or the holder has another controller, host stays null, and the tests assert
        // on that before they go on.
        host = split
            ? dynamic_cast<KLDTasksHostController*>(split->controllerForHolder(KLDSplittedViewController::kHolder2))
            : nullptr;
        // The step is skipped when the pane or the bundle could not be made, so a failure shows up
        // in the tests' own assertions and not as a crash here.
        if (host && application)
            host->setPlugins(KLDTaskPlugins(application));
    }

    TRVCFOwner<CFBundleRef> application;
    KLDDeviceInfo device = *KLDDeviceInfo::deviceInfoWithURI("-");
    // The window and the pane belong to the fixture's controller and are only pointed to here. A
    // TasksWindow is therefore declared after its fixture, so that it goes first.
    KLDUtilityWindowController* window = nullptr;
    KLDTasksHostController* host = nullptr;
};

// The window hands its transport to its tasks pane: the disc task of the
// model configuration, loaded from its bundle, reads the printer's settings
// through it, and the status strip its state.
TEST(DeviceLostTest, TheWindowsTasksWorkThroughItsTransport)
{
    Fixture f("apps/qv-utility/resources/ControllersSchema.plist");
    ASSERT_TRUE(f.schema);
    // This scenario has no updates, so the printer does not go silent. The four numbers of its
    // model info are the ones expected in the page's fields further down, and the delay of 300 ms
    // for each answer keeps the read going long enough to be seen.
    const testsupport::DiscPrinterSimulator& printer =
        f.StartPrinter(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                   "<key>device-id</key><string>") +
                           kIdleDeviceID +
                           "</string><key>model-info</key><dict><key>top-offset</key><integer>20</integer>"
                           "<key>left-offset</key><integer>-10</integer><key>inner-diameter</key>"
                           "<integer>400</integer><key>outer-diameter</key><integer>1100</integer></dict>"
                           "</dict></plist>\n",
                       300);
    ASSERT_NE(printer.port(), 0);
    TasksWindow w(f, printer);
    ASSERT_NE(w.host, nullptr);
    w.window->startSelectingDevice(w.device);
    ASSERT_NE(w.window->deviceConnection(), nullptr);
    // The device connection wraps the transport the window already has and does not open a second
    // one. The task is checked below to hold this same connection.
    EXPECT_EQ(w.window->deviceConnection()->transport(), w.window->printerConnection());

    // The model's one task, shown at once.
    ASSERT_NE(w.host->taskSelectionController(), nullptr);
    const auto& tasks = w.host->taskSelectionController()->tasks();
    ASSERT_EQ(tasks.size(), 1u);
    KLDTaskController* task = tasks.front()->taskController();
    EXPECT_EQ(task->bundleName(), "DiscPrintingSettingsTask");
    EXPECT_EQ(task->printerConnection(), w.window->deviceConnection());
    EXPECT_EQ(w.host->taskHolderController(), tasks.front());
    QWidget* page = task->taskView();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisibleTo(w.window->window()));
    // The task's progress sheet of its read stands on the window, as the
    // application's own sheets do (one layer for the process): the window
    // answers it, and a sheet the window begins meanwhile waits for it
    // (the printer holds each answer 0.3 s).
    ASSERT_TRUE(RunUntil([&] { return task->isBusy(); }, 20000));
    QWidget* progress = appkit::AttachedSheet(w.window->window());
    ASSERT_NE(progress, nullptr) << "the task's sheet is not the window's";
    EXPECT_NE(progress->findChild<QProgressBar*>(), nullptr);
    QWidget waiting;
    // A second sheet begun on the same window is queued: the progress sheet stays attached and the
    // new one is not visible. It moves up once the read is over, which is checked after the wait
    // below.
    appkit::BeginSheet(&waiting, w.window->window());
    EXPECT_EQ(appkit::AttachedSheet(w.window->window()), progress);
    EXPECT_FALSE(waiting.isVisible());
    // Its offsets and diameters, as the printer gave them.
    const auto shown = [page] {
        QStringList texts;
        for (QLineEdit* field : page->findChildren<QLineEdit*>())
            if (!qobject_cast<QAbstractSpinBox*>(field->parent()))  // not a stepper's own
                texts << field->text();
        return texts;
    };
    const QStringList stored{"20", "-10", "400", "1100"};
    // Both conditions are needed: the fields must hold the printer's values and the read must have
    // finished, as the progress sheet gives way only then. On failure the texts found are printed.
    ASSERT_TRUE(RunUntil([&] { return !task->isBusy() && shown() == stored; }, 20000))
        << shown().join(' ').toStdString();
    EXPECT_EQ(appkit::AttachedSheet(w.window->window()), &waiting);
    // The waiting sheet is a local widget, so it has to be ended before the function returns and
    // destroys it.
    appkit::EndSheet(&waiting);

    ASSERT_NE(w.host->monitorController(), nullptr);
    KLDMonitor* monitor = w.host->monitorController()->statusMonitor();
    ASSERT_NE(monitor, nullptr);
    // The status strip reads on its own, separately from the task, so its first result has to be
    // waited for too.
    ASSERT_TRUE(RunUntil([&] { return monitor->status().known; }, 20000));
    EXPECT_EQ(monitor->status().deviceState, 0);
    EXPECT_EQ(monitor->status().supplies.size(), 2u);
}

// Quitting with disc settings changed but not applied asks once: Apply
// stores them (one store at the printer) and the quit goes on.
TEST(DeviceLostTest, QuittingWithUnappliedSettingsAsksOnceAndStoresOnce)
{
    Fixture f("apps/qv-utility/resources/ControllersSchema.plist");
    ASSERT_TRUE(f.schema);
    const std::string record = f.folder / "record";
    // The data channel's record file is where the commands sent to the printer end up. The test
    // reads it at the end to see how often the settings were stored.
    const testsupport::DiscPrinterSimulator& printer = f.StartPrinter(
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                    "<key>device-id</key><string>") +
        kIdleDeviceID + "</string><key>data-channel</key><dict><key>record</key><string>" + record +
        "</string></dict><key>model-info</key><dict><key>top-offset</key><integer>20</integer>"
        "<key>left-offset</key><integer>-10</integer><key>inner-diameter</key>"
        "<integer>400</integer><key>outer-diameter</key><integer>1100</integer></dict></dict></plist>\n");
    ASSERT_NE(printer.port(), 0);
    TasksWindow w(f, printer);
    ASSERT_NE(w.host, nullptr);
    w.window->startSelectingDevice(w.device);
    ASSERT_NE(w.host->taskSelectionController(), nullptr);
    ASSERT_EQ(w.host->taskSelectionController()->tasks().size(), 1u);
    KLDTaskController* task = w.host->taskSelectionController()->tasks().front()->taskController();
    QWidget* page = task->taskView();
    ASSERT_NE(page, nullptr);
    std::vector<QLineEdit*> fields;
    for (QLineEdit* field : page->findChildren<QLineEdit*>())
        if (!qobject_cast<QAbstractSpinBox*>(field->parent()))
            fields.push_back(field);
    ASSERT_EQ(fields.size(), 4u);
    // The third field has to show 400, the inner diameter from the model info. That proves both
    // that the read is over and that index 2 is the field meant; an edit made earlier could be
    // overwritten by the values read.
    ASSERT_TRUE(RunUntil([&] { return !task->isBusy() && fields[2]->text() == "400"; }, 20000));
    fields[2]->setText("420");
    ASSERT_TRUE(task->isChanged());

    // With a changed task the answer cannot be given at once, so the quit is put off and its
    // outcome arrives later through replies.
    EXPECT_EQ(f.controller.applicationShouldTerminate(), appkit::NSTerminateLater);
    int asked = 0;
    // The condition does work of its own: at each pass it answers the alert if one is up, and it
    // ends the wait when the reply has come. Every alert answered is counted, so a second question
    // would make asked 2. A box that is no longer visible is ignored, so one question is not
    // counted twice.
    EXPECT_TRUE(RunUntil(
        [&] {
            // The window goes once the quit has closed it.
            const auto& windows = f.controller.utilityWindows();
            QMessageBox* alert = windows.empty() ? nullptr : AlertOf(windows.front().get());
            if (alert && alert->isVisible() && alert->text() == "AskSaveChangesAlertTitle") {
                ++asked;
                // Press() compares the whole text, so this title has to match the alert's button
                // letter for letter.
                Press(alert, "AskSaveCahngesApplyButtonTitle");
            }
            return !f.replies.empty();
        },
        20000));
    EXPECT_EQ(asked, 1);
    // Exactly one reply, and a positive one: applying the settings lets the quit go on instead of
    // cancelling it.
    EXPECT_EQ(f.replies, std::vector<bool>{true});
    std::ifstream file(record);
    const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::size_t stores = 0;
    // Each search starts one character after the last hit, so every occurrence is counted. One
    // edit from 400 to 420 must give one store, even though the quit runs through the window and
    // its task.
    for (std::size_t at = written.find("@PJL SET DISCINNER=420"); at != std::string::npos;
         at = written.find("@PJL SET DISCINNER=420", at + 1))
        ++stores;
    EXPECT_EQ(stores, 1u) << written;
}

// The window's View menu carries the items of its controllers: the devices
// pane's toggle (the root's), then the tasks pane's Search, the toolbar's
// toggle after it, All Tasks and one item per task, each doing its part.
TEST(DeviceLostTest, TheWindowsViewMenuCarriesItsPanesItems)
{
    Fixture f("apps/qv-utility/resources/ControllersSchema.plist");
    ASSERT_TRUE(f.schema);
    // The silent update lasts 0 seconds here, so the scenario can be reused without the printer
    // being lost during the test.
    const testsupport::DiscPrinterSimulator& printer = f.StartPrinter(Scenario(0, kIdleDeviceID));
    ASSERT_NE(printer.port(), 0);
    TasksWindow w(f, printer);
    ASSERT_NE(w.host, nullptr);
    w.window->startSelectingDevice(w.device);
    ASSERT_NE(w.host->taskSelectionController(), nullptr);
    ASSERT_EQ(w.host->taskSelectionController()->tasks().size(), 1u);
    KLDTaskViewController* disc = w.host->taskSelectionController()->tasks().front();
    // The task's first read is allowed to finish before the menu is used, so its progress sheet
    // does not stand over the window while panes are switched.
    ASSERT_TRUE(RunUntil([&] { return !disc->taskController()->isBusy(); }, 20000));

    QMenu* view = w.window->viewMenu();
    ASSERT_NE(view, nullptr);
    // The menu is brought up to date when it is about to show. The test emits that signal itself,
    // without opening the menu, and returns the tags of the items that are not separators. Later
    // calls ignore the result and serve only to refresh the check marks.
    const auto items = [view] {
        emit view->aboutToShow();
        std::vector<int> tags;
        for (QAction* item : view->actions())
            if (!item->isSeparator())
                tags.push_back(appkit::Tag(item));
        return tags;
    };
    // The tags in menu order are the devices toggle, Search, the toolbar toggle, All Tasks and the
    // one disc task.
    EXPECT_EQ(items(), (std::vector<int>{-100, -104, -105, -101, -103}));
    EXPECT_EQ(appkit::ItemWithTag(view, -104)->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F));
    EXPECT_EQ(appkit::ItemWithTag(view, -101)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    QAction* task = appkit::ItemWithTag(view, -103);
    // A task's name may contain line breaks for its icon label; the menu item shows the name with
    // them removed.
    EXPECT_EQ(task->text(), QString(disc->taskController()->taskName()).remove(QLatin1Char('\n')));
    EXPECT_TRUE(task->isChecked());

    // All Tasks puts the selection grid back in place of the task. The change is waited for, and
    // the item's check mark is read only after items() has refreshed the menu.
    appkit::ItemWithTag(view, -101)->trigger();
    ASSERT_TRUE(RunUntil([&] { return w.host->taskHolderController() == w.host->taskSelectionController(); }));
    items();
    EXPECT_FALSE(appkit::ItemWithTag(view, -103)->isChecked());
    // The item is looked up by its tag again, so the test does not depend on the menu keeping the
    // same action object when it is refreshed.
    appkit::ItemWithTag(view, -103)->trigger();
    ASSERT_TRUE(RunUntil([&] { return w.host->taskHolderController() == disc; }));
    items();
    // The search finds the disc task by its name and by the keywords the
    // shipped configuration gives it, and nothing by another word.
    appkit::ItemWithTag(view, -101)->trigger();
    ASSERT_TRUE(RunUntil([&] { return w.host->taskHolderController() == w.host->taskSelectionController(); }));
    KLDIconGroupsView* grid = w.host->taskSelectionController()->tasksView();
    ASSERT_NE(grid, nullptr);
    // The first four words must each leave the one disc task in the grid, and "zzz" must leave
    // none. The empty keyword after the loop ends the search.
    for (const char* word : {"Disc", "diameter", "offset", "CD", "zzz"}) {
        w.host->performSearchWithKeyword(word);
        EXPECT_EQ(grid->cellsFound().size(), std::string(word) == "zzz" ? 0u : 1u) << word;
    }
    w.host->performSearchWithKeyword("");

    auto* main = dynamic_cast<KLDMainHostController*>(w.window->rootController());
    ASSERT_NE(main, nullptr);
    // The result is compared with the state before the click, so the check holds whether the
    // devices pane starts out shown or hidden.
    const bool devicesShown = main->isDevicesVisible();
    appkit::ItemWithTag(view, -100)->trigger();
    EXPECT_NE(main->isDevicesVisible(), devicesShown);
    EXPECT_EQ(w.window->toolbar()->itemIdentifiers().mid(0, 2), (QStringList{"Devices", "Tasks"}));
}

// The strip finding the printer silent brings the unavailability sheet.
TEST(DeviceLostTest, TheStatusStripShowsTheStateAndFindsTheDeviceLost)
{
    Fixture f("apps/qv-utility/resources/ControllersSchema.plist");
    ASSERT_TRUE(f.schema);
    // The silence of 60 s is far longer than the checks below need, so the printer does not come
    // back while the sheet is being examined.
    const testsupport::DiscPrinterSimulator& printer = f.StartPrinter(Scenario(60, kIdleDeviceID));
    ASSERT_NE(printer.port(), 0);
    const KLDDeviceInfo device = *KLDDeviceInfo::deviceInfoWithDictionary(
        {{std::string(kKLDDeviceInfoURIKey), printer.uri()}, {std::string(kKLDDeviceInfoNameKey), "Disc"}});
    f.controller.dataSource().addDevices({device});
    // The window is made directly, without TasksWindow, so the test sets no plug-ins: the status
    // strip is what matters here.
    KLDUtilityWindowController* window = f.controller.runUtilityWindowWithSettings(nullptr);
    window->startSelectingDevice(device);
    ASSERT_NE(window->deviceConnection(), nullptr);

    auto* split = dynamic_cast<KLDSplittedViewController*>(window->rootController());
    ASSERT_NE(split, nullptr);
    auto* host = dynamic_cast<KLDTasksHostController*>(split->controllerForHolder(KLDSplittedViewController::kHolder2));
    ASSERT_NE(host, nullptr);
    ASSERT_NE(host->taskSelectionController(), nullptr);
    ASSERT_NE(host->monitorController(), nullptr);
    KLDMonitor* monitor = host->monitorController()->statusMonitor();
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(monitor->isStarted());
    // The first status has to be read before the silent update is reached, which the empty updates
    // ahead of it make room for.
    ASSERT_TRUE(RunUntil([&] { return monitor->status().known; }));
    EXPECT_EQ(monitor->status().deviceState, 0);
    ASSERT_EQ(monitor->status().supplies.size(), 2u);

    // The printer goes quiet: nobody but the strip tells the window, and the
    // strip no longer shows what the printer said before as its state.
    ASSERT_TRUE(RunUntil([&] { return AlertOf(window) != nullptr; }, 20000));
    EXPECT_FALSE(monitor->status().answering);
    EXPECT_TRUE(monitor->bars().empty());
    // The last state read was 0, yet the text must come from the missing answer and not from that
    // old state.
    EXPECT_EQ(KLDDeviceStateText(monitor->status()), "Not answering");
    EXPECT_EQ(AlertOf(window)->text(), "kDeviceUnavailabilityAlertTitleKey");
    EXPECT_FALSE(f.controller.dataSource().isAvailable(device));
    // The strip has stopped by the time the sheet is up, so it does not go on asking a silent
    // printer while the user decides.
    EXPECT_FALSE(monitor->isStarted());
    Press(AlertOf(window), "kDeviceUnavailabilityAlertSelectOtherButtonTitleKey");
    QApplication::processEvents();
    EXPECT_FALSE(window->windowDevice());
    // Selecting another device also drops the connection the tasks pane was using, so neither the
    // pane nor the strip keeps the lost printer.
    EXPECT_EQ(window->deviceConnection(), nullptr);
}

}  // namespace kld::utility
