// The utility window offscreen: the task list by group, the window fitted
// to the task view, the selection of the stored task, the change guard, the
// hidden tasks and the apply button's drawing.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QPainter>
#include <QTreeView>

#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <map>
#include <memory>
#include <vector>

#include "AppKit/Geometry.h"
#include "AppKit/NSUserDefaults.h"
#include "AppKit/Sheet.h"
#include "AppKit/BundleResources.h"
#include "UtilityClassicWindow/KLDTaskTree.h"
#include "UtilityClassicWindow/KLDTexturedButton.h"
#include "UtilityClassicWindow/KLDUtilityWindowController.h"
#include "WindowTesting.h"

namespace kldclassic {
namespace {

using test::FakeTask;
using test::TaskTraits;

// Stands in for the application and records what the window asks of it. The replies keep their
// order, so a late or doubled answer shows.
class Host final : public KLDUtilityWindowHost {
public:
    void runTolvast() override { ++tolvastRuns; }
    void replyToPrinterShouldChange(bool answer) override { replies.push_back(answer); }
    int tolvastRuns = 0;
    std::vector<bool> replies;
};

// A printer description naming the plug-ins, and the tasks the loader makes.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::WindowTestApplication();
        defaults.setObject(nullptr, CFSTR("lastTask"));
        defaults.setObject(nullptr, CFSTR("AdvancedMode"));
    }

    // Describes a printer with the given plug-ins and selects it. The traits have to be in place
    // before selectPrinter, since the loader looks them up during that call and fills made.
    void show(const std::vector<std::pair<QString, TaskTraits>>& plugins, bool withMonitor = false)
    {
        traits.clear();
        made.clear();
        TRVCFOwner<CFMutableArrayRef> list(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
        for (const auto& [name, t] : plugins) {
            traits[name] = t;
            TRVCFOwner<CFStringRef> cfName(
                CFStringCreateWithCString(nullptr, name.toUtf8().constData(), kCFStringEncodingUTF8));
            const void* keys[] = {CFSTR("Name")};
            const void* values[] = {cfName.get()};
            TRVCFOwner<CFDictionaryRef> entry(CFDictionaryCreate(
                nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
            CFArrayAppendValue(list.get(), entry.get());
        }
        // A monitor that only asks whether the printer answers.
        const void* monitorKeys[] = {CFSTR("setupSelector"), CFSTR("reachabilitySelector")};
        const void* monitorValues[] = {CFSTR("doSetupExWithDeviceId"), CFSTR("doCheckWithDeviceId")};
        TRVCFOwner<CFDictionaryRef> monitor(CFDictionaryCreate(
            nullptr, monitorKeys, monitorValues, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        const void* keys[] = {CFSTR("Plugins"), CFSTR("Monitor")};
        const void* values[] = {list.get(), monitor.get()};
        // The count decides about the monitor: with 1 the dictionary takes just the first pair,
        // "Plugins", and ignores the second.
        TRVCFOwner<CFDictionaryRef> description(CFDictionaryCreate(nullptr, keys, values, withMonitor ? 2 : 1,
                                                                   &kCFTypeDictionaryKeyCallBacks,
                                                                   &kCFTypeDictionaryValueCallBacks));
        window.selectPrinter(std::make_unique<test::Device>(), description.get());
    }

    // Throws for a name that was not loaded, which ends the test with an error instead of a null
    // pointer. The window owns the task, so the pointer is good just as long as the window keeps
    // it.
    FakeTask* task(const QString& name) const { return made.at(name); }
    QString currentBundle() const { return window.currentTask() ? window.currentTask()->bundleName() : QString(); }

    // The order of the members matters. The application comes first because the window needs it,
    // and the window comes last because it uses the host, the defaults and both maps, and so has
    // to be destroyed before them.
    QApplication& application = test::WindowTestApplication();
    appkit::NSUserDefaults defaults{CFSTR("com.qv.tests.classic-window")};
    Host host;
    std::map<QString, TaskTraits> traits;
    std::map<QString, FakeTask*> made;
    KLDUtilityWindowController window{host,
                                      [this](const QString& name, KLDPrinterConnectionProtocol*) {
                                          std::unique_ptr<KLDTask> task;
                                          // A name without traits gives a null task, as for a
                                          // plug-in that can't be loaded.
                                          const auto found = traits.find(name);
                                          if (found != traits.end()) {
                                              auto fake = std::make_unique<FakeTask>(name, found->second);
                                              // The plain pointer is taken before the move, after
                                              // which fake is empty.
                                              made[name] = fake.get();
                                              task = std::move(fake);
                                          }
                                          return task;
                                      },
                                      defaults};
};

TEST_F(WindowTest, FitsTheWindowToTheTaskView)
{
    // "Small" stays below the smallest pane, "Large" needs more, and "Same" has the size of
    // "Large" to test a change without a resize.
    show({{"Small", TaskTraits("Small", 0, 300, 200)},
          {"Large", TaskTraits("Large", 0, 600, 400)},
          {"Same", TaskTraits("Same", 0, 600, 400)}});
    window.window()->show();
    ASSERT_EQ(currentBundle(), "Small");
    const appkit::Rect small = appkit::Frame(window.window());
    EXPECT_EQ(small.size.width, 697);
    EXPECT_EQ(small.size.height, 432);
    // The pane needs the view plus 2 points on each side. For 300 by 200 that is 304 by 204, less
    // than 459 by 354, so the pane and the window keep their smallest size.
    EXPECT_EQ(appkit::Frame(window.taskViewContainer()).size.width, 459);
    EXPECT_EQ(appkit::Frame(window.taskViewContainer()).size.height, 354);
    EXPECT_EQ(appkit::Frame(window.applyButton()).origin.x, 588);
    EXPECT_EQ(appkit::Frame(window.listViewContainer()).size.height, 354);
    EXPECT_EQ(appkit::Frame(window.taskList()).size.height, 350);

    ASSERT_TRUE(window.selectTaskWithBundleName(QStringLiteral("Large")));
    const appkit::Rect large = appkit::Frame(window.window());
    // The pane now needs 604 by 404, which is 145 wider and 50 higher than before. The window
    // grows by the same amounts: 697 + 145 = 842 and 432 + 50 = 482.
    EXPECT_EQ(large.size.width, 842);
    EXPECT_EQ(large.size.height, 482);
    // The button follows the right edge: 588 + 145 = 733.
    EXPECT_EQ(appkit::Frame(window.applyButton()).origin.x, 733);
    // The origin is the lower left corner, so for the top edge to stay, the origin has to go down
    // by the 50 points the window gains.
    EXPECT_EQ(large.origin.y + large.size.height, small.origin.y + small.size.height) << "the top edge stays";
    // The views keep their places from the window's bottom.
    EXPECT_EQ(appkit::Frame(window.applyButton()).origin.y, 14);
    EXPECT_EQ(appkit::Frame(window.taskViewContainer()).origin.y, 56);
    EXPECT_EQ(appkit::Frame(window.taskViewContainer()).size.height, 404);

    // A task view of the same size leaves the window where it is.
    const appkit::Rect moved = appkit::MakeRect(40, 60, 842, 482);
    // Moved to another place first, so that a needless refit would show in the position as well.
    appkit::SetFrame(window.window(), moved);
    ASSERT_TRUE(window.selectTaskWithBundleName(QStringLiteral("Same")));
    EXPECT_EQ(appkit::Frame(window.window()), moved);
    // The view sits 2 points into its pane.
    EXPECT_EQ(appkit::Frame(task("Same")->taskView()), appkit::MakeRect(2, 2, 600, 400));
    // Becoming active hands the task the window's apply button.
    EXPECT_EQ(task("Same")->applyButton, window.applyButton());
}

// The plug-ins are given out of group order, so the order found in the tree comes from sorting and
// not from loading.
TEST_F(WindowTest, ListsTasksByGroupAndSelectsTheStoredTask)
{
    show({{"Six", TaskTraits("Six", 6)},
          {"OneA", TaskTraits("One A", 1)},
          {"OneB", TaskTraits("One B", 1)},
          {"Zero", TaskTraits("Zero", 0)},
          {"Nine", TaskTraits("Nine", 9)},
          {"Minus", TaskTraits("Minus", static_cast<unsigned>(-1))},
          {"NotHere", TaskTraits("Not here").notApplicable()},
          {"Advanced", TaskTraits("Advanced").advancedOnly()}});
    const KLDTaskTreeNode* root = window.taskTree().rootNode();
    ASSERT_NE(root, nullptr);
    std::vector<unsigned> codes;
    for (const auto& group : root->subitems())
        codes.push_back(group->groupCode());
    // The codes are unsigned, so -1 becomes the largest value and its group goes last.
    EXPECT_EQ(codes, (std::vector<unsigned>{0, 1, 6, 9, static_cast<unsigned>(-1)}));
    ASSERT_EQ(root->subitems()[1]->subitems().size(), 2u);
    EXPECT_EQ(root->subitems()[1]->subitems()[0]->title(), "One A") << "insertion order within a group";
    EXPECT_EQ(root->subitems()[1]->subitems()[1]->title(), "One B");
    // "NotHere" and "Advanced" have the default group 0 and would stand beside "Zero" if they were
    // listed.
    EXPECT_EQ(root->subitems()[0]->subitems().size(), 1u) << "neither the inapplicable nor the advanced task";
    EXPECT_EQ(TaskGroupTitleKey(9), "kTaskGroupUnknownTitleKey");
    EXPECT_EQ(TaskGroupTitleKey(static_cast<unsigned>(-1)), "kTaskGroupUnknownTitleKey");
    EXPECT_EQ(TaskGroupTitleKey(6), "kTaskGroupSupportTitleKey");
    // Position 3 is the group with code 9. An unknown code still gets a group of its own, with the
    // title for unknown groups.
    EXPECT_EQ(root->subitems()[3]->title(), "kTaskGroupUnknownTitleKey");
    // The model's top level holds the groups, one row each. The tasks are the children of those
    // rows.
    EXPECT_EQ(window.taskList()->model()->rowCount(), 5);
    // The first task of the first group, although four... other plug-ins were loaded ahead of it.
    EXPECT_EQ(currentBundle(), "Zero");

    // The stored task is selected again; one no longer listed gives the first.
    for (const auto& [stored, expected] : std::vector<std::pair<const char*, const char*>>{
             {"OneB", "OneB"}, {"Advanced", "Zero"}, {"NotHere", "Zero"}, {"Gone", "Zero"}}) {
        const TRVCFOwner<CFStringRef> name(CFStringCreateWithCString(nullptr, stored, kCFStringEncodingUTF8));
        // Stored before show(), because the task to select is looked up while the printer is being
        // selected.
        defaults.setObject(name.get(), CFSTR("lastTask"));
        // "Advanced" is described but filtered out, while "NotHere" and "Gone" are not described
        // at all. Each case has to end at the first listed task.
        show({{"Zero", TaskTraits("Zero", 0)},
              {"OneB", TaskTraits("One B", 1)},
              {"Advanced", TaskTraits("Advanced").advancedOnly()}});
        EXPECT_EQ(currentBundle(), expected) << stored;
    }
    EXPECT_EQ(host.tolvastRuns, 0);
    // The mode is off, so filtering leaves an empty list and the window has nothing to show.
    show({{"Advanced", TaskTraits("Advanced").advancedOnly()}});
    EXPECT_EQ(host.tolvastRuns, 1) << "nothing to select hands over to the selector";
}

TEST_F(WindowTest, NamesInTheListAndTheViewMenu)
{
    QMenu menu;
    // Set before the printer is selected, so that the menu is filled from the new task list.
    window.setViewMenu(&menu);
    show({{"Joined", TaskTraits("Disc-\nPrinting", 0)},
          {"Doubled", TaskTraits("Ink--Levels", 0)},
          {"Plain", TaskTraits("Alignment", 1)}});
    const KLDTaskTreeNode* root = window.taskTree().rootNode();
    ASSERT_NE(root, nullptr);
    // The list turns a double hyphen into a single one. The menu, checked below, keeps it.
    EXPECT_EQ(root->subitems()[0]->subitems()[1]->title(), "Ink-Levels");
    QStringList titles;
    for (const QAction* item : menu.actions())
        titles << item->text();
    // The menu is sorted by title and not by group: "Alignment" is from group 1 and still comes
    // first. The hyphen with its line break is dropped, which joins the two halves of
    // "DiscPrinting".
    EXPECT_EQ(titles, (QStringList{"Alignment", "DiscPrinting", "Ink--Levels"}));
    EXPECT_TRUE(menu.actions()[1]->isChecked()) << "the current task's item";
    // Triggering an item selects its task, and the mark has to leave the former one.
    menu.actions()[0]->trigger();
    EXPECT_EQ(currentBundle(), "Plain");
    EXPECT_FALSE(menu.actions()[1]->isChecked());

    QString text = QStringLiteral("aa");
    // Each of the two letters becomes two, which gives four. A search that went over its own
    // insertions would keep finding "a" and not end.
    ReplaceOccurrences(text, QStringLiteral("a"), QStringLiteral("aa"));
    EXPECT_EQ(text, "aaaa") << "inserted text is not searched again";
    // The menu is local and dies before the window, which belongs to the fixture, so the window
    // has to let go of it here.
    window.setViewMenu(nullptr);
}

TEST_F(WindowTest, GuardsUnsavedChanges)
{
    show({{"First", TaskTraits("First", 0)}, {"Second", TaskTraits("Second", 0)}});
    window.window()->show();
    FakeTask* first = task("First");
    first->changed = true;
    // A busy task refuses everything without a sheet.
    first->busy = true;
    // The task is changed as well as busy, so this shows that being busy is tested first: there is
    // no question and no later answer, just the refusal.
    EXPECT_FALSE(window.shouldSelectTaskTreeNode(window.taskTree().nodeForTaskWithBundleName("Second")));
    EXPECT_FALSE(window.printerShouldChange());
    EXPECT_EQ(appkit::AttachedSheet(window.window()), nullptr);
    EXPECT_TRUE(host.replies.empty());
    first->busy = false;

    // The list asks before it selects; Continue selects.
    QTreeView* list = window.taskList();
    // Tasks are children of their group: row 1 under the group in row 0 is "Second".
    const QModelIndex second = list->model()->index(1, 0, list->model()->index(0, 0));
    // Selects through the selection model, as a click in the list does. The current task has to
    // stay "First" until the sheet is answered.
    list->selectionModel()->select(second, QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(currentBundle(), "First");
    QWidget* sheet = appkit::AttachedSheet(window.window());
    ASSERT_NE(sheet, nullptr);
    // A printer change while a sheet is up is refused on the next pass.
    EXPECT_FALSE(window.printerShouldChange());
    // The refusal is not delivered from within the call. The host first gets the return value, and
    // the reply follows with the next pass of the event loop.
    EXPECT_TRUE(host.replies.empty());
    QApplication::processEvents();
    EXPECT_EQ(host.replies, std::vector<bool>{false});
    // The answer 1 is Continue, which carries out the selection that was held back.
    appkit::EndSheet(sheet, 1);
    EXPECT_EQ(currentBundle(), "Second");

    // A printer change with unsaved changes: the answer arrives with the sheet.
    task("Second")->changed = true;
    host.replies.clear();
    // False here means not yet: the final answer comes through replyToPrinterShouldChange when the
    // sheet ends.
    EXPECT_FALSE(window.printerShouldChange());
    sheet = appkit::AttachedSheet(window.window());
    ASSERT_NE(sheet, nullptr);
    appkit::EndSheet(sheet, 1);
    EXPECT_EQ(host.replies, std::vector<bool>{true});
    const TRVCFOwner<CFPropertyListRef> stored(defaults.copyObjectForKey(CFSTR("lastTask")));
    ASSERT_NE(stored.get(), nullptr);
    // The selection made through the sheet was also stored, so the next printer opens with the
    // same task.
    EXPECT_TRUE(CFEqual(stored.get(), CFSTR("Second")));
}

// The keys carry their times as arguments, so the pauses are tested without waiting.
TEST_F(WindowTest, TypedSequencesUnhideTasks)
{
    show({{"Shown", TaskTraits("Shown", 0)},
          {"HiddenA", TaskTraits("Hidden A", 1).hiddenUntil("qv")},
          {"HiddenB", TaskTraits("Hidden B", 1).hiddenUntil("qv")},
          {"HiddenC", TaskTraits("Hidden C", 1).hiddenUntil("xyz")}});
    EXPECT_EQ(window.taskTree().nodeForTaskWithBundleName("HiddenA"), nullptr);
    // Shift with Option, or a pause of three seconds, starts again.
    window.keyDown("q", Qt::AltModifier, 10.0);
    // Discards the "q" typed before it. The "v" that follows stands alone and does not complete
    // "qv".
    window.flagsChanged(Qt::AltModifier | Qt::ShiftModifier);
    window.keyDown("v", Qt::AltModifier, 10.5);
    EXPECT_EQ(window.taskTree().nodeForTaskWithBundleName("HiddenA"), nullptr);
    window.keyDown("q", Qt::AltModifier, 11.0);
    // Exactly 3.0 seconds after the "q", which is already too long.
    window.keyDown("v", Qt::AltModifier, 14.0);
    EXPECT_EQ(window.taskTree().nodeForTaskWithBundleName("HiddenA"), nullptr);
    // The pause of 6 seconds clears the leftover "v". The keypad modifier must not spoil the
    // match, and the 2.9 seconds to the next key are still short enough.
    window.keyDown("q", Qt::AltModifier | Qt::KeypadModifier, 20.0);
    window.keyDown("v", Qt::AltModifier, 22.9);
    EXPECT_NE(window.taskTree().nodeForTaskWithBundleName("HiddenA"), nullptr);
    // Both tasks share the sequence and appear together, while "HiddenC" waits for its own.
    EXPECT_NE(window.taskTree().nodeForTaskWithBundleName("HiddenB"), nullptr);
    EXPECT_EQ(window.taskTree().nodeForTaskWithBundleName("HiddenC"), nullptr);
    // The first of the tasks just revealed becomes the current one.
    EXPECT_EQ(currentBundle(), "HiddenA");
}

TEST_F(WindowTest, MonitorLinesFitTheirField)
{
    QLabel* line = window.monitorLine(KLDMonitorHost::Field::status);
    window.statusPane().setText(KLDMonitorHost::Field::status, "Ready");
    EXPECT_EQ(line->text(), "Ready");
    EXPECT_EQ(line->toolTip(), "");
    // Far wider than the field, so the text has to be cut. The second line may show up in the tool
    // tip alone.
    const std::string longText(400, 'w');
    window.statusPane().setText(KLDMonitorHost::Field::status, longText + "\nsecond line");
    EXPECT_TRUE(line->text().endsWith(QChar(0x2026))) << line->text().toStdString();
    // Measured with the label's own font, the text including its ellipsis has to fit the label.
    EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->width());
    EXPECT_EQ(line->toolTip().toStdString(), longText + "\nsecond line") << "the whole text as the tool tip";

    // The four lines stand whole inside their pane, under the window's
    // title, which names the application.
    using Field = KLDMonitorHost::Field;
    window.statusPane().setText(Field::name, "Disc printer");
    window.statusPane().setText(Field::model, "Quenby");
    window.statusPane().setText(Field::supplies, "Out of ink - black cartridge");
    window.window()->show();
    QApplication::processEvents();
    for (Field field : {Field::name, Field::model, Field::status, Field::supplies}) {
        QLabel* shown = window.monitorLine(field);
        EXPECT_GE(shown->height(), shown->fontMetrics().height());
        // QRect::bottom() is the last row inside the rectangle, so in a pane 80 high the largest
        // allowed value is 79.
        EXPECT_LE(shown->geometry().bottom(), shown->parentWidget()->height() - 1);
        EXPECT_LE(shown->parentWidget()->geometry().bottom(), window.window()->height() - 1);
    }
    EXPECT_EQ(window.window()->windowTitle(), appkit::ApplicationName());
    // The printer's name once: a model line that repeats it is left out.
    EXPECT_TRUE(window.monitorLine(Field::model)->isVisible());
    // Name and model are now both "Quenby", so the model line has nothing to add.
    window.statusPane().setText(Field::name, "Quenby");
    EXPECT_FALSE(window.monitorLine(Field::model)->isVisible());
}

TEST_F(WindowTest, TheMonitorPausesWhileACriticalTaskRuns)
{
    // The second argument adds the monitor to the description, without which there would be none
    // to pause.
    show({{"First", TaskTraits("First", 0)}}, true);
    ASSERT_NE(window.statusMonitor(), nullptr);
    EXPECT_TRUE(window.statusMonitor()->isStarted());
    CFNotificationCenterRef center = CFNotificationCenterGetLocalCenter();
    int task = 0;  // any object: the task names the window controller or its own window
    CFNotificationCenterPostNotification(center, CFSTR("KLDCriticalTaskWillStartNotification"), &task, nullptr, true);
    EXPECT_FALSE(window.statusMonitor()->isStarted()) << "paused while the task talks to the printer";
    // The end is posted without an object here, so the window must not depend on who sends it.
    CFNotificationCenterPostNotification(center, CFSTR("KLDCriticalTaskDidFinishNotification"), nullptr, nullptr, true);
    EXPECT_TRUE(window.statusMonitor()->isStarted());
    CFNotificationCenterPostNotification(center, CFSTR("KLDCriticalTaskDidFinishNotification"), nullptr, nullptr, true);
    EXPECT_TRUE(window.statusMonitor()->isStarted()) << "a second end leaves the running monitor alone";

    // The monitor's changes reach the tasks with the window as object; the
    // first after a pause only when the printer differs from before it.
    int heard = 0;
    // Counts just the announcements whose object is the window. The callback captures nothing, as
    // a C function pointer requires, so the counter travels as the observer.
    CFNotificationCenterAddObserver(
        center, &heard,
        [](CFNotificationCenterRef, void* observer, CFStringRef, const void*, CFDictionaryRef) {
            ++*static_cast<int*>(observer);
        },
        CFSTR("KLDDeviceStatusDidChangeNotification"), window.window(),
        CFNotificationSuspensionBehaviorDeliverImmediately);
    // Two rounds, because each pause has to silence the first change anew. The count goes 0, 1 in
    // the first round and 1, 2 in the second.
    for (int pause = 1; pause <= 2; ++pause) {
        CFNotificationCenterPostNotification(center, CFSTR("KLDCriticalTaskWillStartNotification"), &task, nullptr,
                                             true);
        CFNotificationCenterPostNotification(center, CFSTR("KLDCriticalTaskDidFinishNotification"), &task, nullptr,
                                             true);
        window.statusPane().deviceStatusDidChange(true, true, true);
        EXPECT_EQ(heard, pause - 1) << "the restarted monitor compared with nothing";
        window.statusPane().deviceStatusDidChange(false, true, false);
        EXPECT_EQ(heard, pause);
    }
    // The counter lives on the stack, so the observer has to be gone before the test returns.
    CFNotificationCenterRemoveEveryObserver(center, &heard);
}

// A printer that answers again after `failures` reconnects.
class Returning final : public test::Device {
public:
    explicit Returning(int failures) : failures_(failures) {}
    // Counts first and compares afterwards: with two failures, calls 1 and 2 return false and call
    // 3 returns true.
    bool reconnect() override { return ++reconnects > failures_; }
    int reconnects = 0;

private:
    int failures_;
};

TEST_F(WindowTest, TheUnreachableAlertOffersReconnectUntilThePrinterAnswers)
{
    show({{"First", TaskTraits("First", 0)}});
    auto transport = std::make_unique<Returning>(2);
    // Taken before the move. The window owns the printer from then on and keeps it through the
    // rest of the test.
    Returning* printer = transport.get();
    window.selectPrinter(std::move(transport), nullptr);
    QStringList titles;
    // Each alert is answered with Reconnect.
    QTimer answer;
    // An open alert runs its own event loop and holds up the code below. The timer still fires
    // inside that loop and can press the button there.
    QObject::connect(&answer, &QTimer::timeout, [&titles] {
        // Between two alerts there is no modal widget, the cast gives null, and the tick does
        // nothing.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            titles << box->text();
            box->defaultButton()->click();
        }
    });
    answer.start(10);
    window.statusPane().deviceIsUnreachable();
    EXPECT_TRUE(titles.isEmpty()) << "the alert comes on the next pass";
    // Bounded to 200 passes, so that an alert which never comes fails the checks below instead of
    // hanging the test.
    for (int i = 0; i < 200 && printer->reconnects < 3; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    answer.stop();
    EXPECT_EQ(printer->reconnects, 3);
    // The first title is for the lost printer, the other two for the attempts that failed. The
    // third attempt succeeds and brings no further alert.
    EXPECT_EQ(titles,
              (QStringList{"kDeviceUnavailabilityAlertTitleKey", "kDeviceReconnectUnavailabilityAlertTitleKey",
                           "kDeviceReconnectUnavailabilityAlertTitleKey"}));
    // That printer was selected with a null description, so it had no task to select.
    EXPECT_EQ(host.tolvastRuns, 1) << "only for the printer without tasks";
}

TEST(TexturedButtonTest, PushStyleStretchesTheCentreBetweenTheCaps)
{
    test::WindowTestApplication();
    const TexturedPushLayout layout = PushLayout(100, 10, 20, 12, 20, 20);
    // With 6 points free on each side, the caps of 10 and 12 leave 100 - 12 - 10 - 12 = 66 for the
    // centre. It starts at 6 + 10 = 16 and ends where the right cap begins, at 82.
    EXPECT_EQ(layout.centre, QRect(16, 4, 66, 20));
    EXPECT_EQ(layout.left, QRect(6, 4, 10, 20));
    EXPECT_EQ(layout.right, QRect(82, 4, 12, 20));
    EXPECT_TRUE(PushLayout(100, 0, 0, 12, 20, 20).left.isEmpty()) << "a missing cap is not drawn";
    // Without the left cap the centre starts at 6 and takes over its 10 points: 66 + 10 = 76.
    EXPECT_EQ(PushLayout(100, 0, 0, 12, 20, 20).centre, QRect(6, 4, 76, 20));

    // Drawn: the caps and the centre in their places, half opaque when disabled.
    const auto solid = [](int width, QColor colour) {
        QImage image(width, 20, QImage::Format_ARGB32);
        image.fill(colour);
        return image;
    };
    KLDTexturedButton button;
    button.resize(100, 30);
    // Each part has a colour of its own, so a single pixel tells which image was drawn there. The
    // centre image is just 4 wide and has to be stretched to 66.
    button.setStyleImages(KLDTexturedButton::kStylePush,
                          {{"PushButtonLeft", solid(10, Qt::red)},
                           {"PushButtonCenter", solid(4, Qt::green)},
                           {"PushButtonRight", solid(12, Qt::blue)}});
    const auto draw = [&button] {
        QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background, so whatever the button doesn't
        // paint stays transparent.
        button.render(&image, {}, {}, QWidget::DrawChildren);
        return image.convertToFormat(QImage::Format_ARGB32);
    };
    QImage drawn = draw();
    // The pixels sit on the edges of the parts: 6 and 15 are the first and last column of the left
    // cap, 16 and 81 those of the centre, and 82 begins the right cap.
    EXPECT_EQ(QColor(drawn.pixel(6, 10)), QColor(Qt::red));
    EXPECT_EQ(QColor(drawn.pixel(15, 10)), QColor(Qt::red));
    EXPECT_EQ(QColor(drawn.pixel(16, 10)), QColor(Qt::green));
    EXPECT_EQ(QColor(drawn.pixel(81, 10)), QColor(Qt::green));
    EXPECT_EQ(QColor(drawn.pixel(82, 10)), QColor(Qt::blue));
    EXPECT_EQ(qAlpha(drawn.pixel(3, 10)), 0) << "nothing beside the caps";
    button.setEnabled(false);
    drawn = draw();
    // Half of 255 is about 128, and the tolerance of 2 allows for rounding.
    EXPECT_NEAR(qAlpha(drawn.pixel(50, 10)), 128, 2);
}

}  // namespace
}  // namespace kldclassic
