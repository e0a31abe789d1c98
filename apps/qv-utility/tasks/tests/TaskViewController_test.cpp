// A task in a window: which plug-ins are offered, the change guard with the
// save-changes sheet and its three answers, and actions sent to a task.
#include <gtest/gtest.h>

#include <AppKit/NSAlert.h>
#include <AppKit/Sheet.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <KLDCommonLib/KLDConstants.h>
#include <KLDCommonLib/KLDFunctions.h>
#include <objcruntime/Invocation.h>
#include <ObjectOwner.h>

#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "KLDTaskViewController.h"
#include "TaskTestSupport.h"

namespace kld::utility {

namespace {

// The root of a small tree: its guard asks the task, and it records the
// guarded actions that ran or were refused.
struct GuardHost : KLDBaseViewController {
    // Not owned. While it is null the guard allows every change.
    KLDTaskViewController* task = nullptr;
    std::vector<std::string> events;
    int shouldAllowChangesFor(const void* asker, CFTypeRef parameters) override
    {
        // A request that comes from the task itself is allowed here rather than sent back to it.
        // The others go to the task with this host as the asker.
        return task && task != asker ? task->shouldAllowChangesFor(this, parameters) : kKLDAllowChanges;
    }
    void couldNotPerformPostponedAction(objc::SEL action, objc::Object*) override
    {
        // Refused actions are recorded by selector, such as "refused first:", and those that ran
        // as plain "first". One list thus shows both outcome and order.
        events.push_back(std::string("refused ") + objc::sel_getName(action));
    }
    void first(objc::Object*) { events.push_back("first"); }
    void second(objc::Object*) { events.push_back("second"); }
};

// A guarded action is given as a selector only, so first: and second: must be registered under
// these names to be reached.
OBJC_REGISTER_CLASS(gGuardHost,
                    {"TestGuardHost",
                     "KLDBaseViewController",
                     []() -> objc::Object* { return new GuardHost; },
                     {},
                     {objc::Method<&GuardHost::first>("first:"), objc::Method<&GuardHost::second>("second:")}});

int gIncompatibleNotices = 0;
// The notification centre takes a plain function without captures, hence the global counter.
void CountIncompatible(CFNotificationCenterRef, void*, CFStringRef, const void*, CFDictionaryRef)
{
    ++gIncompatibleNotices;
}

// A window showing the task of `name` under a guard host.
struct TaskWindow {
    // Leaves `task` null when the plug-in offers no controller, so tests check it before using the
    // window.
    explicit TaskWindow(const char* name = "CuedTask")
    {
        TasksTestApplication();
        host.reset(static_cast<GuardHost*>(objc::class_createInstance(gGuardHost)));
        host->initWithParameters(nullptr);
        host->setWindowHost(&windowHost);
        TRVCFOwner<CFDictionaryRef> description(TaskDescription(name));
        task.reset(KLDTaskViewController::taskViewControllerWithDescription(description, &connection, TestPlugins()));
        if (!task)
            return;
        host->task = task.get();
        task->setParent(host.get());
        window.resize(500, 400);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(task->view());
        window.show();
        // The test plays the container's part: the view is placed in a shown window first, and
        // then the two install calls follow in this order.
        task->willInstall();
        task->didInstall();
    }
    ~TaskWindow()
    {
        // A test may end with the save-changes sheet still up. It is ended here, while the task,
        // the host and the window still exist, since members are destroyed only after this body.
        if (QWidget* sheet = appkit::AttachedSheet(&window))
            appkit::EndSheet(sheet, appkit::NSAlertOtherReturn);
        RunEvents(1);
    }
    objc::Object* taskObject() const { return task->taskController(); }
    // Returns false while the action waits for the sheet's answer. The outcome then shows up in
    // the host's events.
    bool guarded(const char* action)
    {
        return host->performPostponedAction(objc::sel_registerName(action), nullptr, nullptr);
    }

    // Destruction runs from the bottom up: the task goes first, then its host, and only then the
    // window, the window host and the connection they were given.
    objc::Object connection;
    TestWindowHost windowHost;
    QWidget window;
    ObjectOwner<GuardHost> host;
    ObjectOwner<KLDTaskViewController> task;
};

TEST(TaskViewController, OffersOnlyTasksThatLoadAndWarnsOnceForIncompatibleOnes)
{
    TasksTestApplication();
    objc::Object connection;
    // The counter's address is only the observer's identity, used again for the removal below.
    // Passing the connection as the object limits the callback to notices posted for it.
    CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), &gIncompatibleNotices, CountIncompatible,
                                    CFText(std::string(kIncompatiblePluginsFoundNotification)), &connection,
                                    CFNotificationSuspensionBehaviorDeliverImmediately);
    gIncompatibleNotices = 0;
    // OldTask and OtherOldTask are the two incompatible plug-ins. The other two names also give no
    // controller but must not add a notice.
    for (const char* name : {"OldTask", "OtherOldTask", "RefusingTask", "NoSuchTask"}) {
        TRVCFOwner<CFDictionaryRef> description(TaskDescription(name));
        EXPECT_EQ(KLDTaskViewController::taskViewControllerWithDescription(description, &connection, TestPlugins()),
                  nullptr)
            << name;
    }
    // PlainTask loads in other tests, so the null here is due to the "NotApplicable" key.
    TRVCFOwner<CFDictionaryRef> notApplicable(TaskDescription("PlainTask", {{"NotApplicable", "true"}}));
    EXPECT_EQ(KLDTaskViewController::taskViewControllerWithDescription(notApplicable, &connection, TestPlugins()),
              nullptr);
    EXPECT_EQ(gIncompatibleNotices, 0) << "the notice waits for the event loop";
    // Delivers the postponed notice; both incompatible plug-ins were met before this, so they
    // share it.
    RunEvents();
    EXPECT_EQ(gIncompatibleNotices, 1) << "two incompatible plug-ins, one notice";
    CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), &gIncompatibleNotices);
}

TEST(TaskViewController, GuardRefusesBusyAndAllowsUnchangedWithoutSheet)
{
    // Busy wins over changed: with both set the answer is a refusal and no sheet appears. Only an
    // idle task with changes asks.
    const struct {
        bool busy, changed;
        int answer;
    } cases[] = {{false, false, kKLDAllowChanges},
                 {true, false, kKLDDoNotAllowChanges},
                 {true, true, kKLDDoNotAllowChanges},
                 {false, true, kKLDAskForChanges}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "busy " << c.busy << " changed " << c.changed);
        // Each case gets a new window, so neither a sheet nor a cue carries over from the one
        // before.
        TaskWindow w;
        ASSERT_TRUE(w.task);
        Cue(w.taskObject(), "setBusy:", c.busy);
        Cue(w.taskObject(), "setChanged:", c.changed);
        EXPECT_EQ(w.task->shouldAllowChangesFor(w.host.get(), nullptr), c.answer);
        EXPECT_EQ(appkit::AttachedSheet(&w.window) != nullptr, c.answer == kKLDAskForChanges);
        EXPECT_EQ(w.task->isChangesAlertShown(), c.answer == kKLDAskForChanges);
    }
}

TEST(TaskViewController, SheetAnswersLetTheWaitingActionsRunOrCancelThem)
{
    const struct {
        const char* what;
        // Matched letter for letter against the button's text, odd spelling included.
        const char* button;
        // The task's reply when asked to apply. When it is false the apply call is still made, yet
        // both waiting actions are refused.
        bool applied;
        std::vector<std::string> events;
        // Works as a yes or no: "apply " means the entry must be in the task's log, and an empty
        // string means it must not.
        const char* log;
    } cases[] = {
        {"apply", "AskSaveCahngesApplyButtonTitle", true, {"first", "second"}, "apply "},
        {"apply not applied", "AskSaveCahngesApplyButtonTitle", false, {"refused first:", "refused second:"}, "apply "},
        {"don't apply", "AskSaveChangesDontApplyButtonTitle", true, {"first", "second"}, ""},
        {"cancel", "kCheckChangesAlertCancelButtonTitleKey", true, {"refused first:", "refused second:"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TaskWindow w;
        ASSERT_TRUE(w.task);
        Cue(w.taskObject(), "setChanged:", true);
        Cue(w.taskObject(), "setApplyAnswer:", c.applied);
        // The first guarded action opens the sheet; the one below arrives while it is up and has
        // to join the wait.
        EXPECT_FALSE(w.guarded("first:"));
        QWidget* sheet = appkit::AttachedSheet(&w.window);
        ASSERT_NE(sheet, nullptr);
        EXPECT_FALSE(w.guarded("second:"));
        EXPECT_EQ(appkit::AttachedSheet(&w.window), sheet) << "the second action waits on the same sheet";
        // Neither action may run or be refused before a button is pressed.
        EXPECT_TRUE(w.host->events.empty());
        ASSERT_TRUE(PressButton(sheet, c.button));
        // Lets work queued by the click finish before the events and the sheet are checked.
        RunEvents();
        EXPECT_EQ(w.host->events, c.events);
        EXPECT_FALSE(w.task->isChangesAlertShown());
        EXPECT_EQ(appkit::AttachedSheet(&w.window), nullptr);
        const std::string log = TaskLog(w.taskObject());
        // Looks only for the presence of "apply ", since the log also holds other entries, such as
        // those from activation.
        EXPECT_EQ(log.find("apply ") != std::string::npos, std::string(c.log) == "apply ") << log;
    }
}

TEST(TaskViewController, ActionIsSentOnlyWhenItFitsTheTasksCall)
{
    std::vector<std::string> logged;
    // The sink refers to the local `logged`, so it is removed again at the end of the test.
    KLDSetLogSink([&](const std::string& line) { logged.push_back(line); });
    // openWith:and: takes two arguments and open: one. Too many, too few and an unknown selector
    // must each be turned down without a call.
    const struct {
        const char* selector;
        std::vector<std::string> arguments;
        bool sent;
        const char* log;  // what the task records
    } cases[] = {
        {"open:", {"A"}, true, "open:A "},   {"openWith:and:", {"A", "B"}, true, "openWith:A,B "},
        {"open:", {"A", "B"}, false, ""},  // one more than it takes
        {"openWith:and:", {"A"}, false, ""}, {"noSuchAction:", {"A"}, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selector);
        TaskWindow w;
        ASSERT_TRUE(w.task);
        objc::Invocation invocation(objc::sel_registerName(c.selector));
        for (const std::string& argument : c.arguments)
            invocation.addValue(CFText(argument));
        // Showing the window has already filled the log with activation entries. They are cut off
        // below, so that only what the invocation added is compared.
        const std::string before = TaskLog(w.taskObject());
        // Cleared after the set-up, so lines logged while the window was made do not count.
        logged.clear();
        EXPECT_EQ(w.task->performInvocation(invocation), c.sent);
        EXPECT_EQ(TaskLog(w.taskObject()).substr(before.size()), c.log);
        // A refused invocation logs exactly one line, and one that is sent logs none.
        EXPECT_EQ(logged.size(), c.sent ? 0u : 1u);
    }
    KLDSetLogSink(nullptr);
}

}  // namespace

}  // namespace kld::utility
