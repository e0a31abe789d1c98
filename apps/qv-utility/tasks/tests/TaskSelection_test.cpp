// The task list of a device: which tasks it shows, unhiding, advanced mode,
// selection by bundle name and its size.
#include <gtest/gtest.h>
#include <ObjectOwner.h>

#include <vector>

#include "KLDTaskSelectionViewController.h"
#include "KLDTaskViewController.h"
#include "TaskTestSupport.h"

namespace kld::utility {

namespace {

// Checks a device's task list built straight from a model configuration, with no tasks pane or
// window around it. List hands the model to KLDTaskSelectionViewController::create, attaches
// ListDelegate and calls update(), after which the tests read the grid through Shown().
// ListDelegate keeps the tasks reported as selected and supplies the size limit for
// adjustViewSize(), where an empty limit means no cap. StandardModel mixes plain, incompatible,
// hidden, advanced and refusing tasks, so that one model serves several tests.
struct ListDelegate : KLDTaskSelectionDelegate {
    std::vector<KLDTaskViewController*> selected;
    std::optional<appkit::Size> most;
    void taskSelectionViewControllerDidSelectTask(KLDTaskSelectionViewController*, KLDTaskViewController* task) override
    {
        selected.push_back(task);
    }
    std::optional<appkit::Size>
    maxAllowedViewSizeForTaskSelectionViewController(KLDTaskSelectionViewController*) override
    {
        return most;
    }
};

// Reads the grid's items rather than tasks(), so a task that is loaded but kept out of the grid
// does not appear here.
std::vector<QString> Shown(const KLDTaskSelectionViewController& list)
{
    std::vector<QString> names;
    for (const KLDIconGroupsViewItem& item : *list.tasksView()->items())
        names.push_back(item.name);
    return names;
}

struct List {
    explicit List(CFDictionaryRef model)
    {
        // The list creates widgets, which Qt allows only once the application object exists.
        TasksTestApplication();
        // Takes over the caller's reference and releases it when the constructor ends.
        TRVCFOwner<CFDictionaryRef> owned(model);
        list.reset(KLDTaskSelectionViewController::create(owned, &connection, TestPlugins()));
        list->setDelegate(&delegate);
        list->update();
    }
    // The connection and the delegate are declared before the list, so they are destroyed after
    // it.
    objc::Object connection;
    ListDelegate delegate;
    ObjectOwner<KLDTaskSelectionViewController> list;
};

// The caller owns the result; List releases it.
CFDictionaryRef StandardModel()
{
    return ModelConfiguration({
        TaskDescription("PlainTask", {{"Name", "Plain"}, {"Group", "1"}}),
        TaskDescription("OldTask"),
        TaskDescription("HiddenTask", {{"Name", "Hidden"}, {"Hidden", "true"}, {"UnhideSequence", "qv"}}),
        TaskDescription("AdvancedTask", {{"Name", "Advanced"}, {"Advanced", "true"}}),
        TaskDescription("OtherHiddenTask", {{"Name", "Other hidden"}, {"Hidden", "true"}, {"UnhideSequence", "v"}}),
        TaskDescription("RefusingTask"),
    });
}

TEST(TaskSelection, HiddenAndAdvancedTasksStayOutOfTheGrid)
{
    List l(StandardModel());
    // Six descriptions less OldTask and RefusingTask leave four, two of them hidden.
    ASSERT_EQ(l.list->tasks().size(), 4u) << "the incompatible and the refusing task are left out";
    EXPECT_EQ(l.list->hiddenTasks().size(), 2u);
    EXPECT_TRUE(l.list->hasAdvancedTasks());
    EXPECT_EQ(Shown(*l.list.get()), std::vector<QString>{"Plain"});
    l.list->setAdvancedMode(true);
    // "Advanced" comes after "Plain", so the grid keeps the model's order and does not sort by
    // name.
    EXPECT_EQ(Shown(*l.list.get()), (std::vector<QString>{"Plain", "Advanced"}));
    l.list->setAdvancedMode(false);
    EXPECT_EQ(Shown(*l.list.get()), std::vector<QString>{"Plain"});
    const int builds = l.list->gridBuilds();
    l.list->setAdvancedMode(false);
    EXPECT_EQ(l.list->gridBuilds(), builds) << "the same mode again rebuilds nothing";

    // A hidden task is still found by its bundle name.
    KLDTaskViewController* hidden = l.list->taskViewControllerForTaskWithBundleName("HiddenTask");
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->taskController()->taskName(), "Hidden");
    // The lookup is case-sensitive.
    EXPECT_EQ(l.list->taskViewControllerForTaskWithBundleName("hiddentask"), nullptr);
}

TEST(TaskSelection, OneSequenceUnhidesEveryTaskThatTakesItWithOneRebuild)
{
    List l(StandardModel());
    int builds = l.list->gridBuilds();
    EXPECT_FALSE(l.list->unhideTaskWithSequence("x"));
    EXPECT_EQ(l.list->gridBuilds(), builds);
    // "aqv" ends in both "qv" and "v", so one call unhides both tasks. The build count must rise
    // by one, not by one per task.
    EXPECT_TRUE(l.list->unhideTaskWithSequence("aqv"));
    EXPECT_EQ(l.list->gridBuilds(), builds + 1);
    EXPECT_TRUE(l.list->hiddenTasks().empty());
    EXPECT_EQ(Shown(*l.list.get()), (std::vector<QString>{"Plain", "Hidden", "Other hidden"}));
}

TEST(TaskSelection, HiddenAdvancedTaskStillCountsAsAdvanced)
{
    // The only advanced task is also hidden, so the answer cannot come from what the grid shows.
    List l(ModelConfiguration(
        {TaskDescription("PlainTask"), TaskDescription("HiddenTask", {{"Hidden", "true"}, {"Advanced", "true"}})}));
    EXPECT_TRUE(l.list->hasAdvancedTasks());
    List none(ModelConfiguration({TaskDescription("PlainTask")}));
    EXPECT_FALSE(none.list->hasAdvancedTasks());
}

TEST(TaskSelection, OpenedIconSelectsItsTaskAndTheListIsAtLeast554Wide)
{
    List l(StandardModel());
    KLDIconGroupsView* grid = l.list->tasksView();
    grid->activateCell(grid->sortedCells().front());
    ASSERT_EQ(l.delegate.selected.size(), 1u);
    EXPECT_EQ(l.delegate.selected[0], l.list->taskViewControllerForTaskWithBundleName("PlainTask"));

    // The start width of 300 is below the minimum and the limit of 800 is above it, so the width
    // becomes 554. The height is cut to the limit of 150.
    l.list->view()->resize(300, 200);
    l.delegate.most = appkit::Size{800, 150};
    l.list->adjustViewSize();
    EXPECT_EQ(l.list->view()->width(), 554);
    EXPECT_EQ(l.list->view()->height(), 150) << "capped by the delegate";
    // The grid keeps its own minimum height even though the view around it is only 150 high.
    EXPECT_EQ(grid->minHeight(), 350);
    l.delegate.most.reset();
    l.list->adjustViewSize();
    EXPECT_EQ(l.list->view()->height(), grid->height());
}

}  // namespace

}  // namespace kld::utility
