// The application without a launch event: after the start delay, with no
// recent printer, it starts the printer selector and ends. With one, its
// printer in the window under the application's menu bar.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppKit/BundleResources.h"
#include "AppKit/Geometry.h"
#include "AppKit/Menu.h"
#include "AppKit/NSApplication.h"
#include "AppKit/NSUserDefaults.h"
#include "AppKit/Sheet.h"
#include "UtilityClassicWindow/KLDClassicApplication.h"
#include "WindowTesting.h"

namespace kldclassic {
namespace {

// The tests' application, and the utility's defaults without recent printers.
class ClassicApplicationTest : public ::testing::Test {
protected:
    // The tests of this fixture share one defaults domain, so what an earlier test stored there
    // would change how the next one starts. The recent printers are cleared before each test for
    // that reason.
    void SetUp() override
    {
        // Builds the QApplication on the first call. The application object, its timers and its
        // window need one before they are made.
        test::WindowTestApplication();
        defaults.setObject(nullptr, CFSTR("Recent Printers"));
    }

    appkit::NSUserDefaults defaults{CFSTR("com.qv.tests.classic-application")};
};

// The disc printer's configuration: one task, "Ink".
CFDictionaryRef CopyQuenbyConfiguration(const std::string& model)
{
    // Any other model gets no configuration. The attached printer test depends on this for its
    // "Jet 5", which has to be passed over.
    if (model != "Quenby")
        return nullptr;
    const void* nameKeys[] = {CFSTR("Name")};
    const void* nameValues[] = {CFSTR("Ink")};
    CFDictionaryRef plugin = CFDictionaryCreate(nullptr, nameKeys, nameValues, 1, &kCFTypeDictionaryKeyCallBacks,
                                                &kCFTypeDictionaryValueCallBacks);
    // CFArrayCreate takes a C array of values. With a single value, the address of the variable
    // serves as an array of one.
    CFArrayRef plugins = CFArrayCreate(nullptr, reinterpret_cast<const void**>(&plugin), 1, &kCFTypeArrayCallBacks);
    const void* keys[] = {CFSTR("Plugins")};
    const void* values[] = {plugins};
    CFDictionaryRef configuration =
        CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    // The containers retain what they hold through their type callbacks, so these releases give up
    // just the creating references. The plug-in lives as long as the array, and the array as long
    // as the configuration.
    CFRelease(plugins);
    CFRelease(plugin);
    // Returned with the reference from its creation, which the receiver has to release.
    return configuration;
}

// Makes a task under whatever plug-in name is asked for and ignores the connection, so the bundle
// name a test reads back is the one from the configuration.
std::unique_ptr<KLDTask> InkTask(const QString& name, KLDPrinterConnectionProtocol*)
{
    return std::make_unique<test::FakeTask>(name, test::TaskTraits("Ink levels", 0));
}

// Runs the real event loop: run() blocks until the application ends itself after handing over, so
// the lines behind it see the finished state.
TEST_F(ClassicApplicationTest, WithoutEventOrRecentPrinterHandsOverToTheSelector)
{
    int selectorStarts = 0;
    KLDClassicEnvironment environment;
    environment.startupDelay = 0.3;
    // The counter is captured by reference and declared before the utility, so it outlives the
    // callback that the utility keeps.
    environment.startSelector = [&selectorStarts] {
        ++selectorStarts;
        return true;
    };
    // An empty pointer stands for a printer that can't be opened.
    environment.transportWithDeviceURI = [](const std::string&) { return std::unique_ptr<KLDTransport>(); };
    // The environment is moved in, so from here on it can be observed just through what its
    // callbacks captured.
    KLDClassicApplication utility(defaults, std::move(environment));
    appkit::NSApplication& application = appkit::NSApplication::sharedApplication();
    application.setDelegate(&utility);

    // A steady clock, since a change of the system's time during the run would spoil the measured
    // delay.
    const auto start = std::chrono::steady_clock::now();
    application.run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The shared application outlives this test while the utility is a local variable. Without
    // this line the application would keep a pointer to a destroyed delegate.
    application.setDelegate(nullptr);
    EXPECT_EQ(selectorStarts, 1);
    EXPECT_TRUE(utility.selectorStarted());
    // The bound is 0.27 s. A timer of 0.3 s that fires 5% early ends at 0.285 s, which still
    // passes, while a start that skips the delay fails.
    EXPECT_GE(seconds, 0.3 * 0.9) << "not before the delay (the timer may fire 5% early)";
    EXPECT_LT(seconds, 10.0);
    EXPECT_EQ(utility.windowController(), nullptr);
    EXPECT_FALSE(utility.controller().didReceiveConnectEvent());
}

// Started with nothing to reopen while USB printers are plugged in: the
// first one of a model the utility serves is shown (with its print queue's
// name), and the selector is not started. A printer of another model is
// passed over.
TEST_F(ClassicApplicationTest, WithoutEventOrRecentPrinterAnAttachedPrinterIsShown)
{
    // Here the delegate's methods are called by hand instead of through run(), so that the state
    // can be checked between the launch and the end of the delay.
    KLDClassicEnvironment environment;
    environment.startupDelay = 0.3;
    environment.startSelector = [] {
        // ADD_FAILURE records the failure and goes on. A fatal assertion would not compile here,
        // because it returns without a value from a function that has to return a bool.
        ADD_FAILURE() << "the selector is not started";
        return true;
    };
    // The printer to be passed over comes first. A start that simply took the first address would
    // show the wrong one and fail the address check below.
    environment.attachedPrinters = [] {
        return std::vector<std::string>{"usb://Acme/Jet%205?serial=7", "usb://Varnholt/Quenby?serial=1"};
    };
    // The return type is spelled out because the two branches return pointers to different
    // classes, from which a lambda could not deduce one type.
    environment.transportWithDeviceURI = [](const std::string& address) -> std::unique_ptr<KLDTransport> {
        if (address == "usb://Acme/Jet%205?serial=7")
            return std::make_unique<test::StandInPrinter>("MFG:Acme;MDL:Jet 5;SN:7;", address);
        return std::make_unique<test::Device>();
    };
    environment.copyConfiguration = CopyQuenbyConfiguration;
    environment.taskLoader = InkTask;
    // Just the disc printer has a queue, "disc", and the next lookup turns that queue into the
    // name expected in the recent printers: address, queue ID, then "Disc printer".
    environment.lookups.queueIDsForSystemURI = [](const std::string& uri) {
        return uri == "usb://Varnholt/Quenby?serial=1" ? std::vector<std::string>{"disc"} : std::vector<std::string>{};
    };
    environment.lookups.printerNameForQueueID = [](const std::string& queue) {
        return std::optional<std::string>(queue == "disc" ? "Disc printer" : "");
    };
    {
        // The inner scope destroys the utility and its window before the defaults are cleared
        // below, so whatever they stored up to then is cleared too.
        KLDClassicApplication utility(defaults, std::move(environment));
        utility.applicationWillFinishLaunching();
        utility.applicationDidFinishLaunching();
        // No events have been processed since the launch calls, so the delay's timer can't have
        // fired yet.
        ASSERT_EQ(utility.windowController(), nullptr) << "not before the delay";
        const auto start = std::chrono::steady_clock::now();
        // Processes events until the window exists. Ten seconds is the limit for a start that
        // never shows one, and the assertion after the loop then reports it.
        while (!utility.windowController() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_NE(utility.windowController(), nullptr);
        EXPECT_FALSE(utility.selectorStarted());
        // The second address of the list, which shows that the first was tried and passed over.
        EXPECT_EQ(utility.controller().currentPrinterAddress(),
                  std::optional<std::string>("usb://Varnholt/Quenby?serial=1"));
        EXPECT_EQ(utility.windowController()->printerConnection()->printQueueID(), std::optional<std::string>("disc"));
        // Showing a printer also enters it in the recent printers, under its queue's name. The
        // size is asserted first because the next line reads entry 0.
        ASSERT_EQ(utility.recents().menuEntries().size(), 1u);
        EXPECT_EQ(utility.recents().menuEntries()[0].publicName, std::optional<std::string>("Disc printer"));
    }
    // Both keys are cleared because the launch event test uses the same domain: it expects exactly
    // one recent printer and a window of the built height.
    defaults.setObject(nullptr, CFSTR("Recent Printers"));
    defaults.setObject(nullptr, CFSTR("NSWindow Frame UtilityWindow"));  // the next window as built
}

// Less than 5,000,000 bytes free on "/": the critical alert naming the
// application, then the end; no listener starts and no printer is chosen.
TEST_F(ClassicApplicationTest, TooLittleFreeSpaceEndsTheStartAfterItsAlert)
{
    // The two values lie on either side of the limit: 4,999,999 bytes stop the start, and
    // 5,000,000 are just enough. The second pass also shows that the alert and the missing
    // listener come from the space and not from the setup.
    for (const std::uint64_t free : {std::uint64_t{4'999'999}, std::uint64_t{5'000'000}}) {
        std::vector<std::string> alerts;
        int listeners = 0;
        KLDClassicEnvironment environment;
        environment.freeBytes = [free] { return std::optional<std::uint64_t>(free); };
        // Records the alert instead of showing it. A modal box would wait for an answer that
        // nobody gives here.
        environment.runCriticalAlert = [&alerts](const QString& title, const QString& message) {
            alerts.push_back((title + " / " + message).toStdString());
        };
        environment.startEventListener = [&listeners] { ++listeners; };
        environment.startSelector = [] { return true; };
        KLDClassicApplication utility(defaults, std::move(environment));
        // The space is checked in this call, and the listener is started in it too, but just when
        // the check has passed.
        utility.applicationWillFinishLaunching();
        const bool tooLittle = free < 5'000'000;
        EXPECT_EQ(utility.launchFailed(), tooLittle);
        EXPECT_EQ(listeners, tooLittle ? 0 : 1);
        ASSERT_EQ(alerts.size(), tooLittle ? 1u : 0u);
        // The expected texts are the keys of the strings, so this comparison doesn't depend on a
        // language.
        if (tooLittle)
            EXPECT_EQ(alerts[0], "NotEnoughSpaceTitle / NotEnoughSpaceMsg");
        // Called after the failed start as well: the second launch step has to cope with a launch
        // that already failed, and must not leave a termination waiting for a reply.
        utility.applicationDidFinishLaunching();
        EXPECT_EQ(appkit::NSApplication::sharedApplication().isWaitingForTerminateReply(), false);
        // Lets events that are already due run while the utility still exists.
        QApplication::processEvents();
    }
}

// The event is handled within the call itself: the window, its task and the recent entry are
// checked without a pass of the event loop in between.
TEST_F(ClassicApplicationTest, ALaunchEventShowsItsPrinterInTheWindow)
{
    // A task stored by an earlier run could otherwise decide which task is selected.
    defaults.setObject(nullptr, CFSTR("lastTask"));
    KLDClassicEnvironment environment;
    environment.startSelector = [] {
        ADD_FAILURE() << "the selector is not started";
        return true;
    };
    environment.transportWithDeviceURI = [](const std::string&) { return std::make_unique<test::Device>(); };
    environment.copyConfiguration = CopyQuenbyConfiguration;
    environment.taskLoader = InkTask;
    // All three lookups find nothing, so the printer has to be reached by the address in the event
    // alone, without a print queue.
    environment.lookups.systemURIWithQueueID = [](const std::string&) { return std::optional<std::string>(); };
    environment.lookups.queueIDsForSystemURI = [](const std::string&) { return std::vector<std::string>(); };
    environment.lookups.printerNameForQueueID = [](const std::string&) { return std::optional<std::string>(); };
    KLDClassicApplication utility(defaults, std::move(environment));
    utility.applicationDidFinishLaunching();

    KLDLaunchEvent event;
    event.pURI = "usb://Varnholt/Quenby?serial=1";
    utility.handleLaunchEvent(event);
    // Fatal assertions, because the lines below go through both pointers.
    ASSERT_NE(utility.windowController(), nullptr);
    ASSERT_NE(utility.windowController()->currentTask(), nullptr);
    EXPECT_EQ(utility.windowController()->currentTask()->bundleName(), "Ink");
    EXPECT_TRUE(utility.windowController()->window()->isVisible());
    EXPECT_EQ(utility.controller().currentPrinterAddress(),
              std::optional<std::string>("usb://Varnholt/Quenby?serial=1"));
    ASSERT_EQ(utility.recents().menuEntries().size(), 1u);
    EXPECT_EQ(utility.recentMenu()->actions().size(), 1);
    EXPECT_FALSE(utility.selectorStarted());

    // The menu bar stands above the window's views, its titles naming the
    // application and the printer selector.
    KLDUtilityWindowController& window = *utility.windowController();
    QMenuBar* bar = window.menuBar();
    ASSERT_NE(bar, nullptr);
    // Qt coordinates, counted from the top left: the bar covers the full width at the very top.
    EXPECT_EQ(bar->geometry(), QRect(0, 0, window.window()->width(), bar->height()));
    // 432 is the height without a bar for a task view of 300 by 200. The bar adds its own height,
    // so one 22 points high gives 454.
    EXPECT_EQ(appkit::Frame(window.window()).size.height, 432 + bar->height());
    // These frames count from the bottom edge, so the extra height at the top leaves the origin at
    // 56.
    EXPECT_EQ(appkit::Frame(window.taskViewContainer()).origin.y, 56) << "the views keep their places from the bottom";
    EXPECT_GE(window.taskViewContainer()->y(), bar->height()) << "no view under the bar";
    QMenu* applicationMenu = nullptr;
    QMenu* printers = nullptr;
    // The menus are found by the tags of their bar items, 100 and 200, so the search does not
    // depend on their titles.
    for (QAction* item : bar->actions()) {
        if (appkit::Tag(item) == 100)
            applicationMenu = item->menu();
        else if (appkit::Tag(item) == 200)
            printers = item->menu();
    }
    ASSERT_NE(applicationMenu, nullptr);
    ASSERT_NE(printers, nullptr);
    for (int tag : {110, 120, 130}) {
        const QAction* item = appkit::ItemWithTag(applicationMenu, tag);
        ASSERT_NE(item, nullptr) << tag;
        EXPECT_TRUE(item->text().contains(appkit::ApplicationName())) << item->text().toStdString();
    }
    QAction* open = appkit::ItemWithTag(printers, 210);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), QStringLiteral("Open QV Printer Selector..."));
    // The recent printers hang in this menu as a submenu, which is represented by its menu action.
    EXPECT_TRUE(printers->actions().contains(utility.recentMenu()->menuAction()));
    // While the window shows a sheet, the selector and the recent printers
    // wait.
    auto* sheet = new QWidget;
    appkit::BeginSheet(sheet, window.window());
    // The signal is emitted by hand, so that the items are brought up to date without a menu being
    // opened. It is emitted again after the sheet has ended, since the items are to follow the new
    // state.
    Q_EMIT printers->aboutToShow();
    EXPECT_FALSE(open->isEnabled());
    EXPECT_FALSE(utility.recentMenu()->menuAction()->isEnabled());
    appkit::EndSheet(sheet);
    Q_EMIT printers->aboutToShow();
    EXPECT_TRUE(open->isEnabled());
    defaults.setObject(nullptr, CFSTR("Recent Printers"));
}

}  // namespace
}  // namespace kldclassic
