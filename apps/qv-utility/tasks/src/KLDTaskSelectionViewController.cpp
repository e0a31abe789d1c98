/*
 * Loads a model's plug-ins into task wrappers and offers them as items of an icon grid inside a
 * scroll view. Creation fills the task vectors once; a later change of advanced mode or a matching
 * unhide sequence alters just the filter, and the grid's items are then built again from the full
 * vector. An activated item carries its wrapper back to the delegate, which decides what to do
 * with it. After each build the view's height follows the grid's, capped by the limit the delegate
 * may give.
 */
#include "KLDTaskSelectionViewController.h"

#include <AppKit/BundleResources.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDTasks/KLDTaskController.h>

#include <QScrollArea>

#include <algorithm>
#include <memory>

#include "KLDTaskViewController.h"

namespace kld::utility {

namespace {

OBJC_REGISTER_CLASS(gKLDTaskSelectionViewController,
                    {"KLDTaskSelectionViewController",
                     "KLDBaseViewController",
                     []() -> objc::Object* { return new KLDTaskSelectionViewController; },
                     {},
                     {}});

// The array is borrowed from the model, so nothing here releases it and it stays valid only while
// the model holds it. A null model, a missing key or a value of another type gives null, which
// create turns into a list without tasks.
CFArrayRef PluginDescriptions(CFDictionaryRef model)
{
    if (!model || CFGetTypeID(model) != CFDictionaryGetTypeID())
        return nullptr;
    TRVCFOwner<CFStringRef> key(
        CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(kDeviceConfigPluginsKey.data()),
                                static_cast<CFIndex>(kDeviceConfigPluginsKey.size()), kCFStringEncodingUTF8, false));
    CFTypeRef list = CFDictionaryGetValue(model, key);
    return list && CFGetTypeID(list) == CFArrayGetTypeID() ? static_cast<CFArrayRef>(list) : nullptr;
}

// The grid's scroll view: the grid takes the width the scroll view offers.
class TaskScrollArea : public QScrollArea {
public:
    // maximumViewportSize leaves the scroll bars out of account, so the width does not jump when a
    // vertical bar comes or goes.
    int gridWidth() const { return maximumViewportSize().width(); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        if (widget())
            widget()->resize(gridWidth(), widget()->height());
    }
};

// The cast holds because loadView is the one place that sets scrollView_, and it creates a
// TaskScrollArea.
int GridWidth(QScrollArea* scroll)
{
    return static_cast<TaskScrollArea*>(scroll)->gridWidth();
}

}  // namespace

KLDTaskSelectionViewController* KLDTaskSelectionViewController::create(CFDictionaryRef modelDescription,
                                                                       objc::Object* connection,
                                                                       const KLDTaskPlugins& plugins)
{
    auto* list =
        static_cast<KLDTaskSelectionViewController*>(objc::class_createInstance(gKLDTaskSelectionViewController));
    list->initWithParameters(nullptr);
    if (CFArrayRef descriptions = PluginDescriptions(modelDescription)) {
        list->tasks_.reserve(10);
        for (CFIndex i = 0; i < CFArrayGetCount(descriptions); ++i) {
            CFTypeRef description = CFArrayGetValueAtIndex(descriptions, i);
            // Entries that are no dictionary, and those whose task does not load, are skipped, so
            // tasks_ can be shorter than the plug-in list.
            if (!description || CFGetTypeID(description) != CFDictionaryGetTypeID())
                continue;
            KLDTaskViewController* task = KLDTaskViewController::taskViewControllerWithDescription(
                static_cast<CFDictionaryRef>(description), connection, plugins);
            if (!task)
                continue;
            task->setParent(list);
            // A hidden task sits in both vectors. hiddenTasks_ holds no count of its own; the one
            // from the factory belongs to tasks_ and is given back in the destructor.
            if (task->taskController()->isHidden())
                list->hiddenTasks_.push_back(task);
            list->tasks_.push_back(task);
        }
    }
    return list;
}

KLDTaskSelectionViewController::~KLDTaskSelectionViewController()
{
    // The grid may live on with its scroll view, so it must not keep a pointer to this list.
    if (tasksView_)
        tasksView_->setDelegate(nullptr);
    for (KLDTaskViewController* task : tasks_) {
        if (task->parent() == this)
            task->setParent(nullptr);  // the task shown may outlive the list
        task->release();
    }
}

QWidget* KLDTaskSelectionViewController::loadView()
{
    auto* scroll = new TaskScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* grid = new KLDIconGroupsView;
    grid->setDelegate(this);
    grid->setMinHeight(350);
    grid->resize(static_cast<int>(kMinimumWidth), 350);
    scroll->setWidget(grid);
    scroll->resize(static_cast<int>(kMinimumWidth), 350);
    scrollView_ = scroll;
    tasksView_ = grid;
    return scroll;
}

QString KLDTaskSelectionViewController::taskGroupForCode(int code)
{
    return appkit::LocalizedString(QString::fromLatin1(KLDTaskGroupTitleKey(code)));
}

bool KLDTaskSelectionViewController::hasAdvancedTasks() const
{
    return std::any_of(tasks_.begin(), tasks_.end(),
                       [](KLDTaskViewController* task) { return task->taskController()->isAdvanced(); });
}

void KLDTaskSelectionViewController::setAdvancedMode(bool mode)
{
    if (mode == advancedMode_)
        return;
    advancedMode_ = mode;
    prepareTaskSelectionView();
}

KLDTaskViewController*
KLDTaskSelectionViewController::taskViewControllerForTaskWithBundleName(const std::string& name) const
{
    for (KLDTaskViewController* task : tasks_) {
        // Names are compared exactly, and of two tasks with the same bundle name the first in
        // plug-in order is found.
        if (task->taskController()->bundleName() == name)
            return task;
    }
    return nullptr;
}

bool KLDTaskSelectionViewController::unhideTaskWithSequence(const QString& sequence)
{
    bool unhidden = false;
    // Going from the end keeps the index valid while erasing: if entry 1 of three goes, entry 2
    // moves to place 1, which is already done, and the loop continues with 0.
    for (std::size_t i = hiddenTasks_.size(); i-- > 0;) {
        if (hiddenTasks_[i]->taskController()->isUnhideKeySequence(sequence)) {
            hiddenTasks_.erase(hiddenTasks_.begin() + static_cast<std::ptrdiff_t>(i));
            unhidden = true;
        }
    }
    if (unhidden)
        prepareTaskSelectionView();
    return unhidden;
}

void KLDTaskSelectionViewController::prepareTaskSelectionView()
{
    ++gridBuilds_;
    auto items = std::make_shared<std::vector<KLDIconGroupsViewItem>>();
    for (KLDTaskViewController* wrapper : tasks_) {
        KLDTaskController* task = wrapper->taskController();
        // The two filters are independent: a task both hidden and advanced needs its sequence as
        // well as advanced mode to appear.
        if ((task->isAdvanced() && !advancedMode_) ||
            std::find(hiddenTasks_.begin(), hiddenTasks_.end(), wrapper) != hiddenTasks_.end())
            continue;
        KLDIconGroupsViewItem item;
        item.name = task->taskName();
        item.icon = task->taskIcon();
        item.group = taskGroupForCode(task->taskGroup());
        item.tooltip = item.name;
        // Found by its name as well as by its keywords.
        item.keywords = QStringList{item.name} + task->searchKeywords();
        item.representedObject = wrapper;
        items->push_back(std::move(item));
    }
    if (scrollView_ && tasksView_)
        tasksView_->resize(GridWidth(scrollView_), tasksView_->height());
    tasksView_->setItems(std::move(items));
    setHeight();
}

void KLDTaskSelectionViewController::setHeight()
{
    QWidget* own = view();
    // With a grid 900 high and a limit of 700, the view becomes 700 high and the rest is reached
    // by scrolling; without a delegate or a limit it takes the full 900.
    double height = tasksView_->height();
    if (delegate_) {
        if (std::optional<appkit::Size> most = delegate_->maxAllowedViewSizeForTaskSelectionViewController(this);
            most && most->height < height)
            height = most->height;
    }
    own->resize(own->width(), static_cast<int>(height));
}

void KLDTaskSelectionViewController::adjustViewSize()
{
    QWidget* own = view();
    if (own->width() < kMinimumWidth) {
        own->resize(static_cast<int>(kMinimumWidth), own->height());
        if (scrollView_ && tasksView_)
            tasksView_->resize(GridWidth(scrollView_), tasksView_->height());
    }
    setHeight();
}

void KLDTaskSelectionViewController::iconGroupsViewDidActivateItem(KLDIconGroupsView*,
                                                                   const KLDIconGroupsViewItem& item)
{
    // The cast relies on prepareTaskSelectionView, which stores a wrapper in every item.
    if (delegate_)
        delegate_->taskSelectionViewControllerDidSelectTask(
            this, static_cast<KLDTaskViewController*>(item.representedObject));
}

}  // namespace kld::utility
