// The tasks pane of a window: what the task area shows for a device
// selection, actions, the View menu, advanced mode through the guard, the
// search sheet and toolbar item, the wanted sizes, and the status pane's
// pauses.
#include <gtest/gtest.h>

#include <AppKit/Menu.h>
#include <AppKit/NSAlert.h>
#include <AppKit/NSToolbar.h>
#include <AppKit/Sheet.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPropertyList.h>
#include <KLDCommonLib/KLDConstants.h>
#include <KLDCommonLib/KLDDeviceConnection.h>
#include <ObjectOwner.h>

#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "KLDLaunchActions.h"
#include "KLDMessageViewController.h"
#include "KLDMonitorController.h"
#include "KLDNotifications.h"
#include "KLDSplittedViewController.h"
#include "KLDTaskViewController.h"
#include "KLDTasksHostController.h"
#include "KLDUtilityWindowController.h"
#include "TaskTestSupport.h"
#include "TestApplication.h"

namespace kld::utility {

namespace {

// A device connection whose device ID the test sets (none: silent).
struct TestConnection : objc::Object, KLDDeviceConnection {
    // Counts each request, including those the device leaves unanswered, so a test can tell from
    // `reads` whether polling goes on. The lock and the atomic counter let another thread read
    // while the test changes the reply.
    std::optional<std::string> deviceIDString() override
    {
        ++reads;
        std::lock_guard<std::mutex> guard(lock);
        return id;
    }
    int connectionType() const override { return 2; }
    void set(std::optional<std::string> value)
    {
        std::lock_guard<std::mutex> guard(lock);
        id = std::move(value);
    }
    std::mutex lock;
    // With this reply MonitorPane expects two supplies and a device state of 0.
    std::optional<std::string> id =
        std::string("MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;SN:S1;S:0080c980810000000C180024B82C00214;");
    std::atomic<int> reads{0};
};

// A tasks pane in a plain window, without a utility window controller. Tests drive it with the
// notifications such a controller would post, through select() and deselect(), and read the result
// with shown().
struct Host {
    Host()
    {
        TasksTestApplication();
        // Created by class name through the runtime, so the class has to be registered.
        host.reset(static_cast<KLDTasksHostController*>(
            objc::class_createInstance(objc::objc_getClass("KLDTasksHostController"))));
        // The plug-ins and the window host are in place before initialisation. didInstall() comes
        // last, once the view sits in a shown window.
        host->setPlugins(TestPlugins());
        host->setWindowHost(&windowHost);
        host->initWithParameters(nullptr);
        window.setCentralWidget(host->view());
        window.resize(700, 500);
        window.show();
        host->didInstall();
    }
    ~Host()
    {
        // Ends a sheet that a test left open, while the pane and the window still exist.
        if (QWidget* sheet = appkit::AttachedSheet(&window))
            appkit::EndSheet(sheet, appkit::NSAlertOtherReturn);
        RunEvents(1);
    }
    // The sender for every notification of this window. It is the same pointer the pane gets from
    // its window host.
    const void* object() { return windowHost.utilityWindowController(); }
    // A device selection with the model (taken) and this connection; an
    // action in the launch options when asked.
    void select(CFDictionaryRef model, bool withAction = false)
    {
        TRVCFOwner<CFDictionaryRef> owned(model);
        TRVCFOwner<CFMutableDictionaryRef> info(
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        CFDictionarySetValue(info, KLDNotificationName(kKLDModelDescriptionUserInfoKey), owned);
        // The dictionary's callbacks retain CF objects, so the C++ connection travels as a
        // CFNumber made from its pointer.
        TRVCFOwner<CFNumberRef> number(KLDCreateConnectionNumber(&connection));
        CFDictionarySetValue(info, KLDNotificationName(kKLDPrinterConnectionUserInfoKey), number);
        if (withAction) {
            // release() gives up the owner's reference, so that the raw key can be passed by
            // address. The dictionary retains the key itself, and the CFRelease below balances
            // this one.
            const void* key = KLDNotificationName(kKLDLaunchOptionActionKey).release();
            const void* value = CFSTR("discSettings");
            TRVCFOwner<CFDictionaryRef> options(CFDictionaryCreate(
                nullptr, &key, &value, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
            CFRelease(key);
            CFDictionarySetValue(info, CFSTR("LaunchOptions"), options);
        }
        KLDPost(kKLDUtilityWindowControllerDidSelectDeviceNotification, object(), info);
    }
    // Posts a selection with neither model nor connection. With a device address the pane reports
    // the device as not available, and without one as not selected.
    void deselect(bool withDevice)
    {
        TRVCFOwner<CFMutableDictionaryRef> info(
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        if (withDevice)
            CFDictionarySetValue(info, KLDNotificationName(kKLDDeviceUserInfoKey), CFSTR("socket://x"));
        KLDPost(kKLDUtilityWindowControllerDidSelectDeviceNotification, object(), info);
    }
    // Names what the area holds: a task by its bundle name, "list", or "message " with the text's
    // key. The list is recognised by identity, so `area` is checked for null first, or an empty
    // area would match a missing list.
    std::string shown() const
    {
        KLDBaseViewController* area = host->taskHolderController();
        if (auto* task = dynamic_cast<KLDTaskViewController*>(area))
            return task->taskController()->bundleName();
        if (area && area == host->taskSelectionController())
            return "list";
        if (auto* message = dynamic_cast<KLDMessageViewController*>(area))
            return "message " + message->messageView()->statusText().toStdString();
        return "none";
    }

    QApplication& application = TasksTestApplication();  // before any widget
    TestWindowHost windowHost;
    TestConnection connection;
    QMainWindow window;
    // Declared last and so destroyed first, while the window, the connection and the window host
    // still exist.
    ObjectOwner<KLDTasksHostController> host;
};

TEST(TasksHost, DeviceSelectionShowsOneTaskTheListOrAMessage)
{
    Host h;
    EXPECT_EQ(h.shown(), "message DeviceNotSelectedMessageString");
    EXPECT_EQ(h.host->monitorHolder()->parent(), nullptr) << "the strip is hidden";
    // The only plug-in is incompatible, so the device has no task to show. The monitor strip
    // appears all the same.
    h.select(ModelConfiguration({TaskDescription("OldTask")}));
    EXPECT_EQ(h.shown(), "message DeviceNotSelectedMessageString") << "no task: the area keeps its content";
    EXPECT_NE(h.host->monitorHolder()->parent(), nullptr);
    // RefusingTask is left out, so two descriptions still count as a single task.
    h.select(ModelConfiguration({TaskDescription("PlainTask"), TaskDescription("RefusingTask")}));
    EXPECT_EQ(h.shown(), "PlainTask") << "one task shows directly";
    h.select(ModelConfiguration({TaskDescription("PlainTask"), TaskDescription("OtherPlainTask")}));
    EXPECT_EQ(h.shown(), "list");

    // With an action the area waits for "SelectTask".
    h.deselect(false);
    // Only PlainTask is visible, so without the action it would show at once, as above. The action
    // in the launch options holds it back.
    h.select(ModelConfiguration({TaskDescription("PlainTask"), TaskDescription("HiddenTask", {{"Hidden", "true"}})}),
             true);
    EXPECT_EQ(h.shown(), "message DeviceNotSelectedMessageString");
    const void* key = CFSTR("PluginName");
    // The unknown name must leave the message in place, so that the second round still starts from
    // the waiting state. HiddenTask can be selected although the list would not show it.
    for (const auto& [name, expected] :
         {std::pair{"NoSuchTask", "message DeviceNotSelectedMessageString"}, std::pair{"HiddenTask", "HiddenTask"}}) {
        TRVCFOwner<CFStringRef> value(CFText(name));
        const void* v = value.get();
        TRVCFOwner<CFDictionaryRef> info(
            CFDictionaryCreate(nullptr, &key, &v, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        KLDPost("SelectTask", h.object(), info);
        EXPECT_EQ(h.shown(), expected) << name;
    }

    h.deselect(true);
    EXPECT_EQ(h.shown(), "message DeviceNotAvailableMessageString");
    // Losing the device drops the list along with the strip, so a test must fetch the list again
    // after the next selection.
    EXPECT_EQ(h.host->taskSelectionController(), nullptr);
    EXPECT_EQ(h.host->monitorHolder()->parent(), nullptr);
    h.deselect(false);
    EXPECT_EQ(h.shown(), "message DeviceNotSelectedMessageString");
}

// What the test tasks post as they are activated and left.
std::function<void(const void* task, const std::string& event)> gLifecycle;
// A notification callback cannot capture anything, so it passes the event on to whatever function
// the running test has put in gLifecycle.
void Lifecycle(CFNotificationCenterRef, void*, CFStringRef, const void* task, CFDictionaryRef info)
{
    // Starts empty, so a failed conversion gives an empty event. The size includes the terminating
    // zero.
    char event[32] = "";
    CFStringGetCString(static_cast<CFStringRef>(CFDictionaryGetValue(info, CFSTR("event"))), event, sizeof event,
                       kCFStringEncodingUTF8);
    if (gLifecycle)
        gLifecycle(task, event);
}

TEST(TasksHost, ActivatingATaskReplacesTheShownOneInOrder)
{
    Host h;
    h.select(ModelConfiguration({TaskDescription("PlainTask"), TaskDescription("OtherPlainTask")}));
    KLDTaskViewController* a = h.host->taskSelectionController()->taskViewControllerForTaskWithBundleName("PlainTask");
    KLDTaskViewController* b =
        h.host->taskSelectionController()->taskViewControllerForTaskWithBundleName("OtherPlainTask");
    // A is shown before recording starts, so the switch to B has a task to replace.
    h.host->performSelectTask(a);
    // Qt marks a window as modified through the "[*]" placeholder and warns when the title has
    // none.
    h.window.setWindowTitle("[*]");
    h.window.setWindowModified(true);
    // Each event with its task, and at B's activation where the views are
    // and whether the window still looks edited.
    std::vector<std::string> events;
    gLifecycle = [&](const void* task, const std::string& event) {
        // The notification carries an untyped pointer, so the controller is converted to its
        // Object base before the addresses are compared.
        const bool isB = task == static_cast<objc::Object*>(b->taskController());
        std::string line = std::string(isB ? "B " : "A ") + event;
        // At this moment B's view should be in the holder, A's should be gone and the edited mark
        // cleared. The expected line is therefore "B didBecome B-shown" with nothing after it.
        if (isB && event == "didBecome")
            line += std::string(b->view()->parentWidget() == h.host->taskHolder() ? " B-shown" : "") +
                (a->view()->parentWidget() == h.host->taskHolder() ? " A-shown" : "") +
                (h.window.isWindowModified() ? " edited" : "");
        events.push_back(line);
    };
    // The address of `events` only identifies the observer for the removal below.
    CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), &events, Lifecycle,
                                    CFSTR("TestTaskLifecycle"), nullptr,
                                    CFNotificationSuspensionBehaviorDeliverImmediately);
    QMenu menu;
    // The menu is filled while A is shown, so the check mark has to move when B is selected.
    h.host->setupItemsInViewMenu(&menu);
    const int loopsBefore = h.windowHost.keyViewLoops;
    h.host->performSelectTask(b);
    // Done before `events` goes out of scope, because the host outlives it and its tasks could
    // still post events that reach the lambda.
    CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), &events);
    gLifecycle = nullptr;
    // B is told first, then A resigns; B becomes active only after the views have been exchanged,
    // and is validated last.
    EXPECT_EQ(events, (std::vector<std::string>{"B willBecome", "A willResign", "B didBecome B-shown", "B validate"}));
    EXPECT_GT(h.windowHost.keyViewLoops, loopsBefore);
    for (QAction* item : menu.actions()) {
        if (appkit::Tag(item) == KLDTasksHostController::kTaskItemTag) {
            // Each task item stores its controller as an untyped pointer, so comparing addresses
            // finds the one for B.
            EXPECT_EQ(item->isChecked(), item->data().value<void*>() == static_cast<void*>(b));
        }
    }
}

TEST(TasksHost, ViewMenuListsTheShownTasksByNameWithTheCheckOnTheShownOne)
{
    Host h;
    // Names may hold line breaks for the icon grid. The menu joins them: "Alpha\nBeta" becomes
    // "AlphaBeta", and "Disc-\nsettings" loses its hyphen too. The model's order differs from the
    // alphabetical one, so the sorting shows.
    h.select(ModelConfiguration({
        TaskDescription("PlainTask", {{"Name", "Zeta"}}),
        TaskDescription("OtherPlainTask", {{"Name", "Disc-\nsettings"}}),
        TaskDescription("CuedTask", {{"Name", "Alpha\nBeta"}}),
        TaskDescription("AdvancedTask", {{"Name", "Advanced"}, {"Advanced", "true"}}),
        TaskDescription("HiddenTask", {{"Name", "Hidden"}, {"Hidden", "true"}}),
    }));
    QMenu menu;
    h.host->setupItemsInViewMenu(&menu);
    std::vector<int> tags;
    std::vector<QString> titles;
    for (QAction* item : menu.actions()) {
        // Separators are recorded as 0, which lets one list check both the order and the grouping.
        tags.push_back(item->isSeparator() ? 0 : appkit::Tag(item));
        if (appkit::Tag(item) == KLDTasksHostController::kTaskItemTag)
            titles.push_back(item->text());
    }
    // The last three entries are the task items. The advanced and the hidden task have none, as
    // neither is in the grid.
    EXPECT_EQ(tags, (std::vector<int>{-104, -101, 0, -102, 0, -103, -103, -103}));
    EXPECT_EQ(titles, (std::vector<QString>{"AlphaBeta", "Discsettings", "Zeta"}));
    // "Zeta" sorts last and is the display name of PlainTask, which is what shown() reports after
    // the click.
    QAction* zeta = menu.actions().back();
    zeta->trigger();
    EXPECT_EQ(h.shown(), "PlainTask");
    for (QAction* item : menu.actions()) {
        if (appkit::Tag(item) == KLDTasksHostController::kTaskItemTag) {
            EXPECT_EQ(item->isChecked(), item == zeta) << item->text().toStdString();
        }
    }
}

TEST(TasksHost, MenuAndToolbarItemsFollowTheWindowAndTheTaskArea)
{
    Host h;
    h.select(ModelConfiguration(
        {TaskDescription("PlainTask"), TaskDescription("CuedTask", {{"Name", "Advanced"}, {"Advanced", "true"}})}));
    ASSERT_EQ(h.shown(), "list");
    QMenu menu;
    h.host->setupItemsInViewMenu(&menu);
    appkit::NSToolbar toolbar("test", &h.window);
    h.window.addToolBar(&toolbar);
    // The items are installed while the list is showing, so "Tasks" has to start out disabled.
    h.host->installToolbarItems(&toolbar);
    QAction* tasksItem = toolbar.itemWithIdentifier("Tasks");
    ASSERT_NE(tasksItem, nullptr);
    // Each menu item's enabled state, "on" for a checked one.
    auto states = [&] {
        // The menu is never opened here, so the signal that brings its items up to date is sent by
        // hand.
        emit menu.aboutToShow();
        std::string text;
        // The text holds search, show-all, advanced mode and a task item in this order, followed
        // by "tasks" or "-" for the toolbar item.
        for (int tag : {KLDTasksHostController::kSearchItemTag, KLDTasksHostController::kShowAllItemTag,
                        KLDTasksHostController::kAdvancedItemTag, KLDTasksHostController::kTaskItemTag}) {
            QAction* item = appkit::ItemWithTag(&menu, tag);
            text += std::string(item->isEnabled() ? "1" : "0") + (item->isChecked() ? "on " : " ");
        }
        return text + (tasksItem->isEnabled() ? "tasks" : "-");
    };
    // Read as: search enabled, show-all disabled, advanced mode and the task enabled but
    // unchecked, toolbar item disabled.
    EXPECT_EQ(states(), "1 0 1 1 -") << "the list shows: no show-all";
    h.host->performSelectTask(h.host->taskSelectionController()->taskViewControllerForTaskWithBundleName("PlainTask"));
    EXPECT_EQ(states(), "1 1 1 1on tasks");
    // PlainTask is not an advanced task, so it stays in the area when the mode changes.
    h.host->toggleAdvancedMode();
    EXPECT_EQ(states(), "1 1 1on 1on tasks");

    // A sheet on the window, or a hidden window, disables the menu's items;
    // the toolbar's follow the task area only.
    auto* sheet = new QWidget;
    appkit::BeginSheet(sheet, &h.window);
    EXPECT_FALSE(h.host->validateUserInterfaceItem());
    // Only the enabled states drop to 0; the check marks stay as they were.
    EXPECT_EQ(states(), "0 0 0on 0on tasks");
    appkit::EndSheet(sheet);
    EXPECT_TRUE(h.host->validateUserInterfaceItem());
    h.window.hide();
    EXPECT_EQ(states(), "0 0 0on 0on tasks");
    h.window.show();
    h.host->showAllTasks();
    // Back on the list, show-all is disabled again and no task is checked, while advanced mode
    // stays on.
    EXPECT_EQ(states(), "1 0 1on 1 -");
}

TEST(TasksHost, AdvancedModeLeavingAnAdvancedTaskPassesTheGuardAndEndsOnTheList)
{
    Host h;
    h.select(ModelConfiguration(
        {TaskDescription("PlainTask"), TaskDescription("CuedTask", {{"Name", "Advanced"}, {"Advanced", "true"}})}));
    ASSERT_EQ(h.shown(), "list");
    // No task is open, so there is nothing to guard and the mode changes at once.
    h.host->toggleAdvancedMode();
    EXPECT_TRUE(h.host->taskSelectionController()->advancedMode());
    EXPECT_EQ(h.shown(), "list");
    KLDTaskViewController* advanced =
        h.host->taskSelectionController()->taskViewControllerForTaskWithBundleName("CuedTask");
    h.host->performSelectTask(advanced);
    ASSERT_EQ(h.shown(), "CuedTask");
    Cue(advanced->taskController(), "setChanged:", true);
    // Leaving advanced mode would take away the task on screen, which has unsaved changes. The
    // toggle therefore waits, and the mode must stay on until the sheet is answered.
    h.host->toggleAdvancedMode();
    QWidget* sheet = appkit::AttachedSheet(&h.window);
    ASSERT_NE(sheet, nullptr) << "the guard asks";
    EXPECT_EQ(h.shown(), "CuedTask");
    EXPECT_TRUE(h.host->taskSelectionController()->advancedMode());
    ASSERT_TRUE(PressButton(sheet, "AskSaveChangesDontApplyButtonTitle"));
    // Once the changes are given up, the waiting toggle runs: the mode goes off and the list takes
    // the place of the task.
    RunEvents();
    EXPECT_EQ(h.shown(), "list");
    EXPECT_FALSE(h.host->taskSelectionController()->advancedMode());
}

TEST(TasksHost, WantedSizesAndSearch)
{
    Host h;
    // The minimum width for the list applies even before a device is selected.
    EXPECT_GE(h.host->wantedViewSize().width, 554);
    h.select(ModelConfiguration({TaskDescription("PlainTask"), TaskDescription("OtherPlainTask")}));
    h.host->view()->resize(400, 400);
    EXPECT_EQ(h.host->taskHolder()->width(), 400);
    EXPECT_EQ(h.host->wantedViewSize().width, 554) << "a narrow window still gets a 554-point list";
    h.host->performSelectTask(h.host->taskSelectionController()->tasks().front());
    // A task's size comes from its own view: 300 is raised to at least 455 in width, while the
    // height stays 200 plus that of the monitor strip.
    h.host->taskHolderController()->view()->resize(300, 200);
    const appkit::Size task = h.host->wantedViewSize();
    EXPECT_GE(task.width, 455);
    EXPECT_EQ(task.height, 200 + h.host->monitorHolder()->height());

    // A search with text leaves the task for the marked list.
    h.host->performSearchWithKeyword("");
    // An empty keyword is no search, so the task stays.
    EXPECT_EQ(h.shown(), "PlainTask");
    h.host->performSearchWithKeyword("Plain");
    EXPECT_EQ(h.shown(), "list");

    // "Search" focuses the toolbar's field, or opens the sheet in
    // label-only mode.
    appkit::NSToolbar toolbar("test", &h.window);
    h.window.addToolBar(&toolbar);
    toolbar.show();
    h.host->installToolbarItems(&toolbar);
    ASSERT_NE(toolbar.itemWithIdentifier("Search"), nullptr);
    ASSERT_NE(toolbar.itemWithIdentifier("Tasks"), nullptr);
    // In this display mode the toolbar shows the search field, so it takes the focus and no sheet
    // opens.
    h.host->showSearch();
    EXPECT_EQ(appkit::AttachedSheet(&h.window), nullptr);
    // Label-only mode hides the item's view, which leaves no field to type in.
    toolbar.setDisplayMode(appkit::NSToolbarDisplayModeLabelOnly);
    h.host->showSearch();
    EXPECT_EQ(appkit::AttachedSheet(&h.window), h.host->searchWindowController().window());
    h.host->searchWindowController().setSearchString("Other");
    // Searching from the sheet closes it and copies the text to the toolbar's field, so both show
    // the same keyword.
    h.host->searchWindowController().search();
    EXPECT_EQ(appkit::AttachedSheet(&h.window), nullptr);
    EXPECT_EQ(h.host->searchToolbarItem()->view()->text(), "Other");
}

// Keeps every code in order, so an end reported twice would show up as a second entry.
struct EndRecorder : KLDSearchWindowDelegate {
    std::vector<int> codes;
    void searchWindowControllerDidEndWithCode(KLDSearchWindowController*, int code) override { codes.push_back(code); }
};

TEST(SearchWindow, EachEndIsReportedOnceAndNoSheetGoesOnAWindowThatHasOne)
{
    TasksTestApplication();
    QWidget window;
    window.resize(400, 300);
    window.show();
    KLDSearchWindowController search;
    EndRecorder recorder;
    search.setDelegate(&recorder);
    // Each way to end the window has its own code. The methods are held as member pointers, so one
    // loop can go through them all.
    const struct {
        void (KLDSearchWindowController::*end)();
        int code;
    } cases[] = {{&KLDSearchWindowController::closeWindow, 1},
                 {&KLDSearchWindowController::cancel, 2},
                 {&KLDSearchWindowController::search, 3}};
    for (const auto& c : cases) {
        recorder.codes.clear();
        search.showWindowModalForWindow(&window);
        ASSERT_EQ(appkit::AttachedSheet(&window), search.window());
        (search.*c.end)();
        // Gives a late second report the chance to arrive before the codes are compared.
        RunEvents(1);
        EXPECT_EQ(recorder.codes, std::vector<int>{c.code});
        EXPECT_EQ(appkit::AttachedSheet(&window), nullptr);
    }
    recorder.codes.clear();
    search.showWindow();
    // Closing the widget directly must be reported like closeWindow(), with code 1.
    search.window()->close();
    EXPECT_EQ(recorder.codes, std::vector<int>{1}) << "closed by the system";

    QWidget other;
    appkit::BeginSheet(&other, &window);
    // The window already carries a sheet, so the request must leave that one in place. The null
    // window below must not turn the search window into a sheet either.
    search.showWindowModalForWindow(&window);
    EXPECT_EQ(appkit::AttachedSheet(&window), &other);
    search.showWindowModalForWindow(nullptr);
    EXPECT_FALSE(search.isSheet());
    // `other` is a local widget, so it is detached before it is destroyed.
    appkit::EndSheet(&other);
}

TEST(SearchWindow, ADeviceSelectedInOneWindowEnablesTheSearchItemOfEvery)
{
    TasksTestApplication();
    KLDSearchToolbarItem first, second;
    EXPECT_FALSE(first.view()->isEnabled());
    // Only the addresses matter: they stand for two different windows as senders.
    int windowA = 0, windowB = 0;
    TRVCFOwner<CFMutableDictionaryRef> info(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    // Plain strings are enough as values here, because the item looks at which keys are present.
    // It needs the model and the connection together.
    CFDictionarySetValue(info, KLDNotificationName(kKLDModelDescriptionUserInfoKey), CFSTR("model"));
    KLDPost(kKLDUtilityWindowControllerDidSelectDeviceNotification, &windowA, info);
    EXPECT_FALSE(first.isEnabled()) << "a model without a connection";
    CFDictionarySetValue(info, KLDNotificationName(kKLDPrinterConnectionUserInfoKey), CFSTR("connection"));
    KLDPost(kKLDUtilityWindowControllerDidSelectDeviceNotification, &windowA, info);
    EXPECT_TRUE(first.isEnabled());
    EXPECT_TRUE(second.isEnabled());
    EXPECT_TRUE(second.view()->isEnabled());
    // The last selection posted by either window decides for all items, so B's empty one disables
    // them although A posted nothing new.
    KLDPost(kKLDUtilityWindowControllerDidSelectDeviceNotification, &windowB, nullptr);
    EXPECT_FALSE(first.isEnabled());
    EXPECT_FALSE(second.view()->isEnabled());
}

TEST(MonitorPane, PausesForStopEventsCriticalTasksAndASilentDevice)
{
    Host h;
    // Polls every 50 ms, so each 150 ms wait below covers about three polls.
    h.select(WithMonitor(ModelConfiguration({TaskDescription("PlainTask")}), 0.05));
    KLDMonitorController* pane = h.host->monitorController();
    ASSERT_NE(pane, nullptr);
    KLDMonitor* monitor = pane->statusMonitor();
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(monitor->isStarted());
    // A first full status shows that polling works before the pauses are tested.
    ASSERT_TRUE(RunUntil([&] { return monitor->status().supplies.size() == 2; }));

    // Stops are not counted, so a second one must not call for a second start.
    KLDPost("ShouldStopMonitor", h.object());
    KLDPost("ShouldStopMonitor", h.object());
    EXPECT_FALSE(monitor->isStarted());
    KLDPost("ShouldStartMonitor", h.object());
    EXPECT_TRUE(monitor->isStarted()) << "two stops, one start: running";

    // A critical task with a state: that state until the task ends.
    int state = 0x12;
    TRVCFOwner<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberIntType, &state));
    const void* key = CFSTR("deviceState");
    const void* value = number.get();
    TRVCFOwner<CFDictionaryRef> info(
        CFDictionaryCreate(nullptr, &key, &value, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    KLDPost(kKLDCriticalTaskWillStartNotification, h.object(), info);
    EXPECT_FALSE(monitor->isStarted());
    // The condition is never true, so this waits out the full 150 ms. A poll still running would
    // replace 0x12 with the device's own state in that time.
    RunUntil([] { return false; }, 150);
    EXPECT_EQ(monitor->status().deviceState, 0x12);
    KLDPost(kKLDCriticalTaskDidFinishNotification, h.object());
    EXPECT_TRUE(monitor->isStarted());
    // The state returns to 0 only through a new poll, which shows that polling has really resumed.
    ASSERT_TRUE(RunUntil([&] { return monitor->status().deviceState == 0; }));

    // A silent device stops it until a reconnect.
    h.connection.set(std::nullopt);
    // The monitor stops itself when a poll gets no device ID.
    ASSERT_TRUE(RunUntil([&] { return !monitor->isStarted(); }));
    h.connection.set(std::string("MFG:Varnholt;MDL:Quenby;SN:S1;S:0080c980810000000C180024B82C00214;"));
    RunUntil([] { return false; }, 150);
    // A stopped monitor does not poll and so cannot notice that the device answers again. It takes
    // the reconnect notification to start it.
    EXPECT_FALSE(monitor->isStarted());
    KLDPost(kKLDDeviceDidReconnectNotification, h.object());
    EXPECT_TRUE(monitor->isStarted());

    // The next selection uninstalls the pane: its polling stops.
    ObjectOwner<KLDMonitorController> old(static_cast<KLDMonitorController*>(pane->retain()));
    // `old` holds a reference of its own, so the pane is still there to be looked at after the
    // selection has dropped it.
    h.deselect(false);
    EXPECT_FALSE(monitor->isStarted());
    // Taken after the stop. Polling that went on would add about three reads during the wait.
    const int reads = h.connection.reads;
    RunUntil([] { return false; }, 150);
    EXPECT_EQ(h.connection.reads, reads);
}

}  // namespace

namespace {

// Parses a property list from its inner XML; the caller owns the result. The body must be a
// dictionary, as the cast does not check it. Text that fails to parse gives null, which is why the
// callers test the result first.
CFDictionaryRef Plist(const std::string& body)
{
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
    TRVCFOwner<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size())));
    CFPropertyListRef list = CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr);
    return static_cast<CFDictionaryRef>(list);
}

// A window built from the application's controllers: an action of the
// model's "actionsMap" selects its task and calls it with the event's
// arguments after its own, when they fit the call.
TEST(TasksHost, LaunchActionSelectsItsTaskAndCallsItWhenTheArgumentsFit)
{
    TasksTestApplication();
    // The main host gets two subcontrollers. The second is the tasks pane, which the test later
    // fetches from kHolder2.
    TRVCFOwner<CFDictionaryRef> schema(
        Plist("<dict><key>ControllerClass</key><string>KLDMainHostController</string>"
              "<key>SubControllers</key><array>"
              "<dict><key>ControllerClass</key><string>KLDBaseViewController</string></dict>"
              "<dict><key>ControllerClass</key><string>KLDTasksHostController</string></dict></array></dict>"));
    ASSERT_NE(schema.get(), nullptr);
    // The map gives "two" the argument "A", and the event's arguments follow it: "B" makes
    // openWith:A,B. With "B" and "C" there are three for a call that takes two, so the task is
    // selected but not called.
    const struct {
        const char* action;
        std::vector<std::string> eventArguments;
        const char* shown;
        const char* called;  // what the task records after its activation
    } cases[] = {
        {"two", {"B"}, "CuedTask", "openWith:A,B "},
        {"two", {"B", "C"}, "CuedTask", ""},   // one more than the call takes
        {"other", {"B"}, "CuedTask", ""},      // a call the task does not answer
        {"HiddenTask", {}, "HiddenTask", ""},  // no entry: the bundle of that name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " with " + std::to_string(c.eventArguments.size()));
        TestConnection connection;  // outlives the window's tasks
        // Built again for each case, so no selected task or log carries over.
        ObjectOwner<KLDUtilityWindowController> window(KLDUtilityWindowController::create(nullptr, schema));
        auto* main = dynamic_cast<KLDSplittedViewController*>(window->rootController());
        ASSERT_NE(main, nullptr);
        auto* host =
            dynamic_cast<KLDTasksHostController*>(main->controllerForHolder(KLDSplittedViewController::kHolder2));
        ASSERT_NE(host, nullptr);
        // Must come before the notification below, which makes the pane load its tasks.
        host->setPlugins(TestPlugins());
        TRVCFOwner<CFDictionaryRef> model(ModelConfiguration({TaskDescription("PlainTask"), TaskDescription("CuedTask"),
                                                              TaskDescription("HiddenTask", {{"Hidden", "true"}})}));
        TRVCFOwner<CFDictionaryRef> map(
            Plist("<dict>"
                  "<key>two</key><dict><key>plugin</key><string>CuedTask</string><key>invocation</key><dict>"
                  "<key>kInvocationSelectorKey</key><string>openWith:and:</string>"
                  "<key>kInvocationArgumentsKey</key><array><string>A</string></array></dict></dict>"
                  "<key>other</key><dict><key>plugin</key><string>CuedTask</string><key>invocation</key><dict>"
                  "<key>kInvocationSelectorKey</key><string>noSuchCall:</string></dict></dict>"
                  "</dict>"));
        ASSERT_NE(map.get(), nullptr);
        // The model is typed as immutable, so the map is added to a mutable copy.
        TRVCFOwner<CFMutableDictionaryRef> configuration(CFDictionaryCreateMutableCopy(nullptr, 0, model));
        CFDictionarySetValue(configuration, CFSTR("actionsMap"), map);
        // The configuration goes two ways: to the window here, and to the tasks pane in the
        // notification's user info.
        window->setModelConfiguration(configuration);

        TRVCFOwner<CFMutableDictionaryRef> info(
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        CFDictionarySetValue(info, KLDNotificationName(kKLDModelDescriptionUserInfoKey), configuration);
        TRVCFOwner<CFNumberRef> number(KLDCreateConnectionNumber(&connection));
        CFDictionarySetValue(info, KLDNotificationName(kKLDPrinterConnectionUserInfoKey), number);
        const void* key = KLDNotificationName(kKLDLaunchOptionActionKey).release();
        // The same in every case: it only makes the pane wait. The action that really runs is the
        // one passed to performAction() below.
        const void* value = CFSTR("two");
        TRVCFOwner<CFDictionaryRef> options(CFDictionaryCreate(nullptr, &key, &value, 1, &kCFTypeDictionaryKeyCallBacks,
                                                               &kCFTypeDictionaryValueCallBacks));
        CFRelease(key);
        CFDictionarySetValue(info, CFSTR("LaunchOptions"), options);
        // Here a real window controller is the sender, in place of the test host used by the other
        // tests.
        KLDPost(kKLDUtilityWindowControllerDidSelectDeviceNotification, window.get(), info);
        ASSERT_EQ(host->taskHolderController(), host->messageController()) << "the area waits for the action";

        // Selection and call are finished when this returns, so the results are read without
        // running events.
        window->launchActions().performAction(c.action, c.eventArguments);
        auto* shown = dynamic_cast<KLDTaskViewController*>(host->taskHolderController());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->taskController()->bundleName(), c.shown);
        EXPECT_EQ(window->currentTask(), shown->taskController());
        const std::string log = TaskLog(shown->taskController());
        // What stands before these entries comes from creating the task. What follows them must be
        // exactly the launch action's call, which also shows that the call comes after the
        // activation.
        const std::string activated = "willBecome didBecome validate ";
        ASSERT_NE(log.find(activated), std::string::npos) << log;
        EXPECT_EQ(log.substr(log.find(activated) + activated.size()), c.called);

        // Another task replaces it: the old one resigns (the window's task
        // cleared) before the new one is installed (the window's task set).
        KLDTaskViewController* plain =
            host->taskSelectionController()->taskViewControllerForTaskWithBundleName("PlainTask");
        host->performSelectTask(plain);
        EXPECT_EQ(window->currentTask(), plain->taskController());
        const std::string resigned = TaskLog(shown->taskController());
        // "willResign " has 11 characters with its space, so this compares the last entry of the
        // log.
        EXPECT_EQ(resigned.substr(resigned.size() - 11), "willResign ");
        // The whole log from creation on: a task selected directly is activated but gets no call.
        EXPECT_EQ(TaskLog(plain->taskController()), "init applicability willBecome didBecome validate ");
        RunEvents(1);  // the replaced task is kept until the event is over
    }
}

}  // namespace

}  // namespace kld::utility
