/*
 * Runs the window that shows one printer's tasks: a list of them, the current task's view, an
 * apply button and a status pane. selectPrinter empties the window with reset, loads the tasks,
 * fills the tree and the menu and then selects a row. A click passes the guard in SelectionModel,
 * while selectNode goes past it; both end in selectionDidChange, which retires the old task and
 * installs the new one's view. tasks_ owns the tasks, and the tree, the menu, hiddenTasks_ and
 * currentTask_ only point at them, so these are emptied before tasks_ is cleared.
 */
#include "UtilityClassicWindow/KLDUtilityWindowController.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QSize>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>

#include <algorithm>
#include <utility>

#include "AppKit/BundleResources.h"
#include "AppKit/CFQtString.h"
#include "AppKit/DelayedPerform.h"
#include "AppKit/Geometry.h"
#include "AppKit/Menu.h"
#include "AppKit/NSUserDefaults.h"
#include "AppKit/NSWindow.h"
#include "AppKit/Sheet.h"
#include <CoreFoundation/TRVCFOwner.h>
#include "UtilityClassicWindow/KLDStatusPane.h"
#include "UtilityClassicWindow/KLDTexturedButton.h"

namespace kldclassic {

namespace {

using appkit::MakeRect;

// The window as laid out for the least task view (455 x 350), y upwards.
constexpr double kWindowWidth = 697, kWindowHeight = 432;
// Each container is 4 larger than what it holds, which leaves a border of 2 on every side: 204 x
// 354 around the list's 200 x 350, with the list at (2, 2).
const appkit::Rect kListContainerFrame = MakeRect(16, 56, 204, 354);
const appkit::Rect kListFrame = MakeRect(2, 2, 200, 350);
const appkit::Rect kTaskContainerFrame = MakeRect(229, 56, 459, 354);
// The right edge, 588 + 100 = 688, lines up with the task container's, 229 + 459 = 688.
// fitWindowToTaskViewSize keeps the two together.
const appkit::Rect kApplyFrame = MakeRect(588, 14, 100, 32);
const appkit::Rect kSelectorFrame = MakeRect(16, 14, 32, 32);
const appkit::Rect kMonitorFrame = MakeRect(56, 2, 520, KLDUtilityWindowController::kMonitorHeight);

// Gives null for a missing dictionary, a missing key or a value of another type, so callers may
// cast the result without a further check. The value is borrowed from the dictionary and must not
// be released.
const void* DictionaryValue(CFDictionaryRef dictionary, CFStringRef key, CFTypeID type)
{
    const void* value = dictionary ? CFDictionaryGetValue(dictionary, key) : nullptr;
    return value && CFGetTypeID(value) == type ? value : nullptr;
}

// An absent key, a string and zero all read as false; a boolean counts as it is and a number when
// it is not 0. CFNumberGetValue also reports failure for a lossy conversion, so 0.5 reads as
// false.
bool BoolDefault(appkit::NSUserDefaults& defaults, CFStringRef key)
{
    const TRVCFOwner<CFPropertyListRef> value(defaults.copyObjectForKey(key));
    if (!value.get())
        return false;
    if (CFGetTypeID(value.get()) == CFBooleanGetTypeID())
        return CFBooleanGetValue(static_cast<CFBooleanRef>(value.get()));
    int number = 0;
    return CFGetTypeID(value.get()) == CFNumberGetTypeID() &&
        CFNumberGetValue(static_cast<CFNumberRef>(value.get()), kCFNumberIntType, &number) && number != 0;
}

// The copied value is released by its owner on return, so the text is converted to a QString
// before that. A value that isn't a string counts as absent.
std::optional<QString> StringDefault(appkit::NSUserDefaults& defaults, CFStringRef key)
{
    const TRVCFOwner<CFPropertyListRef> value(defaults.copyObjectForKey(key));
    if (!value.get() || CFGetTypeID(value.get()) != CFStringGetTypeID())
        return std::nullopt;
    return appkit::ToQString(static_cast<CFStringRef>(value.get()));
}

}  // namespace

// The list's selection: group rows never, task rows only when the change
// guard allows (the window's own selections pass).
class KLDUtilityWindowController::SelectionModel final : public QItemSelectionModel {
public:
    // The owner is kept by reference and asked on each guarded selection, so it has to outlive
    // this model.
    SelectionModel(QAbstractItemModel* model, KLDUtilityWindowController& owner)
        : QItemSelectionModel(model), owner_(owner)
    {
    }
    // Both overloads are overridden: overriding one would hide the other name, and a selection by
    // index must meet the same guard as one by range.
    void select(const QModelIndex& index, SelectionFlags command) override
    {
        select(QItemSelection(index, index), command);
    }
    void select(const QItemSelection& selection, SelectionFlags command) override
    {
        // Only commands that add rows are checked; a plain Clear or Deselect passes. An empty
        // selection sent with ClearAndSelect, as from a click below the last row, is dropped
        // whole, so it can't clear the current row. Looking at the first index is enough because
        // the list allows a single selection.
        if (!owner_.programmaticSelection_ && (command & (Select | Toggle))) {
            const QModelIndexList indexes = selection.indexes();
            if (indexes.isEmpty())
                return;
            // The guard may put up a sheet and answer false at once. The row then stays
            // unselected, and runGuard selects it later through selectNode if the user agrees.
            auto* node = static_cast<KLDTaskTreeNode*>(appkit::OutlineModel::itemAt(indexes.first()));
            if (!node || node->kind() != KLDTaskTreeNode::Kind::task || !owner_.shouldSelectTaskTreeNode(node))
                return;
        }
        QItemSelectionModel::select(selection, command);
    }

private:
    KLDUtilityWindowController& owner_;
};

// The host and the defaults are held by reference and must outlive the controller. The loader is
// called later, once for each usable plugin entry in selectPrinter.
KLDUtilityWindowController::KLDUtilityWindowController(KLDUtilityWindowHost& host, KLDTaskLoader loader,
                                                       appkit::NSUserDefaults& defaults)
    : host_(host),
      loader_(std::move(loader)),
      defaults_(defaults),
      tree_([](const QString& key) { return appkit::LocalizedString(key); },
            appkit::BundleImage(QStringLiteral("plugin_icon.icns")))
{
    buildWindow();
}

// The order matters. Delayed replies are cancelled first since they capture this, and the status
// pane goes while the window it was built on still exists. The task views are then taken out of
// the container, because deleting the window deletes its child widgets and the tasks would be left
// with dangling views.
KLDUtilityWindowController::~KLDUtilityWindowController()
{
    appkit::CancelPreviousPerformRequests(this);
    status_.reset();
    if (window_) {
        window_->removeEventFilter(this);
        // The task views are the tasks' own (and go with them, unwatched).
        currentTask_ = nullptr;
        for (QWidget* view : taskContainer_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            view->removeEventFilter(this);
            view->setParent(nullptr);
        }
        // The model asks this controller for its rows, so the list lets go of it before the
        // widgets are torn down.
        list_->setModel(nullptr);
        delete window_.data();
    }
}

QAbstractButton* KLDUtilityWindowController::applyButton() const
{
    return applyButton_;
}

// Read from the defaults at each call and not cached, so the next buildTaskList follows a changed
// setting.
bool KLDUtilityWindowController::isAdvancedMode() const
{
    return BoolDefault(defaults_, CFSTR("AdvancedMode"));
}

QString KLDUtilityWindowController::localizedText(const char* key) const
{
    return appkit::LocalizedString(QString::fromLatin1(key));
}

// Creates the widgets once; printers and tasks later come and go inside them. The frames are set
// at the end, when all the views exist, using the y-upwards layout above.
void KLDUtilityWindowController::buildWindow()
{
    window_ = new QWidget(nullptr, Qt::Window);
    window_->setObjectName(QStringLiteral("Utility"));
    window_->resize(static_cast<int>(kWindowWidth), static_cast<int>(kWindowHeight));
    window_->installEventFilter(this);

    listContainer_ = new QWidget(window_);
    list_ = new QTreeView(listContainer_);
    list_->setObjectName(QStringLiteral("AvailableSettings"));
    list_->setIndentation(5);
    // A row's icon is drawn at the row's height.
    list_->setIconSize(QSize(16, 16));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHeaderHidden(false);
    // The controller is the model's data source: numberOfChildren, child, isItemExpandable and
    // objectValue below answer for it.
    model_ = new appkit::OutlineModel(this, {{QStringLiteral("AvailableSettings")}, {QString()}}, list_);
    list_->setModel(model_);
    // Has to follow setModel, which gives the view a selection model of Qt's own that would
    // otherwise replace this one.
    selection_ = new SelectionModel(model_, *this);
    list_->setSelectionModel(selection_);
    connect(selection_, &QItemSelectionModel::selectionChanged, this, [this] { selectionDidChange(); });
    // When a group is opened while no row is selected, the current task's row is selected again.
    // The task hasn't changed, so selectionDidChange only ticks its menu item and leaves the view
    // alone.
    connect(list_, &QTreeView::expanded, this, [this] {
        if (!selection_->hasSelection() && currentTask_)
            selectNode(tree_.nodeForTask(currentTask_));
    });

    taskContainer_ = new QWidget(window_);
    taskContainer_->setObjectName(QStringLiteral("TaskViewContainer"));

    applyButton_ = new KLDTexturedButton(localizedText("ApplyButtonTitle"), window_);
    QMap<QString, QString> roles;
    for (const char* role : {"PushButtonCenter", "PushButtonCenterPressed", "PushButtonLeft", "PushButtonLeftPressed",
                             "PushButtonRight", "PushButtonRightPressed"})
        roles.insert(QString::fromLatin1(role), QString::fromLatin1(role));
    applyButton_->setStyleCode(KLDTexturedButton::kStylePush, roles);
    // Disabled until a task takes the button over: selectTask hands it to the task, and
    // deselectTask brings it back to this state.
    applyButton_->setEnabled(false);

    auto* selector = new QToolButton(window_);
    const QString selectorName = appkit::LocalizedString(QStringLiteral("QV Printer Selector"));
    selector->setToolTip(selectorName);
    selector->setIcon(QIcon(QPixmap::fromImage(appkit::BundleImage(QStringLiteral("Tolvast")))));
    connect(selector, &QToolButton::clicked, this, [this] { host_.runTolvast(); });
    selectorButton_ = selector;

    status_ = std::make_unique<KLDStatusPane>(window_, host_);
    monitorPane_ = status_->view();

    appkit::SetFrame(listContainer_, kListContainerFrame);
    appkit::SetFrame(list_, kListFrame);
    appkit::SetFrame(taskContainer_, kTaskContainerFrame);
    appkit::SetFrame(applyButton_, kApplyFrame);
    appkit::SetFrame(selectorButton_, kSelectorFrame);
    appkit::SetFrame(monitorPane_, kMonitorFrame);

    appkit::SetFrameAutosaveName(window_, QStringLiteral("UtilityWindow"), &defaults_);
    // The localized name when the bundle has one, else its Info.plist's.
    const QString title = appkit::LocalizedString(QStringLiteral("CFBundleName"), QStringLiteral("InfoPlist"));
    // Getting the key itself back is taken to mean that there is no localized name.
    window_->setWindowTitle(title != QStringLiteral("CFBundleName") ? title : appkit::ApplicationName());
}

// The list.

int KLDUtilityWindowController::numberOfChildren(void* item) const
{
    // The model passes null for the invisible top level, which stands for the tree's root node.
    const KLDTaskTreeNode* node = item ? static_cast<KLDTaskTreeNode*>(item) : tree_.rootNode();
    return node ? static_cast<int>(node->subitems().size()) : 0;
}

// The pointers handed out belong to the tree and end with removeAllTasks, so each removal must be
// followed by reloadData before the model is used again. An index out of range gives null.
void* KLDUtilityWindowController::child(int index, void* item) const
{
    const KLDTaskTreeNode* node = item ? static_cast<KLDTaskTreeNode*>(item) : tree_.rootNode();
    if (!node || index < 0 || static_cast<size_t>(index) >= node->subitems().size())
        return nullptr;
    return node->subitems()[static_cast<size_t>(index)].get();
}

bool KLDUtilityWindowController::isItemExpandable(void* item) const
{
    return numberOfChildren(item) > 0;
}

QVariant KLDUtilityWindowController::objectValue(const QString&, void* item, int role) const
{
    const auto* node = static_cast<KLDTaskTreeNode*>(item);
    if (!node)
        return {};
    if (role == Qt::DisplayRole)
        return node->title();
    if (role == Qt::DecorationRole && !node->icon().isNull())
        return QIcon(QPixmap::fromImage(node->icon()));  // drawn at the list's icon size
    if (role == Qt::FontRole && node->kind() == KLDTaskTreeNode::Kind::group) {
        QFont font = QApplication::font();
        font.setBold(true);
        return font;
    }
    return {};
}

// Rebuilds the rows from tasks_ without touching the tasks. Clearing the selection reports a
// change with no rows, which selectionDidChange ignores, so currentTask_ and its view stay up and
// the caller has to select a row again.
void KLDUtilityWindowController::buildTaskList()
{
    programmaticSelection_ = true;
    selection_->clear();
    tree_.removeAllTasks();
    const bool advanced = isAdvancedMode();
    for (const auto& task : tasks_) {
        // Skipped tasks stay in tasks_, so a later rebuild can list them once the advanced mode is
        // on or the task is no longer hidden.
        if (task->isAdvanced() && !advanced)
            continue;
        if (hiddenTasks_.isHidden(task.get()))
            continue;
        tree_.addTask(task.get());
    }
    model_->reloadData();
    list_->expandAll();
    list_->resizeColumnToContents(0);
    programmaticSelection_ = false;
}

void KLDUtilityWindowController::emptyViewMenu()
{
    if (viewMenu_)
        viewMenu_->clear();
    menuItems_.clear();
}

// Needs a tree that is already built, as only tasks with a node get an item, and has to run before
// a row is selected, because new items start unticked and the selection sets the tick.
void KLDUtilityWindowController::fillViewMenu()
{
    emptyViewMenu();
    if (!viewMenu_)
        return;
    std::vector<KLDTask*> sorted;
    for (const auto& task : tasks_)
        sorted.push_back(task.get());
    // Sorts a copy, so the list keeps the order of the plugins. Tasks with equal names stay in
    // that order as well.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const KLDTask* a, const KLDTask* b) { return a->taskName() < b->taskName(); });
    for (KLDTask* task : sorted) {
        KLDTaskTreeNode* node = tree_.nodeForTask(task);
        if (!node)
            continue;
        QString title = task->taskName();
        // Names may hold line breaks for the list. The hyphenated break goes first: "Clean-\ning"
        // becomes "Cleaning", whereas removing the bare break first would leave "Clean-ing".
        ReplaceOccurrences(title, QStringLiteral("-\n"), QString());
        ReplaceOccurrences(title, QStringLiteral("\n"), QString());
        // Holds the task and not its node, since each rebuild replaces the nodes while the task
        // lives until reset. The guard is asked here because selectNode doesn't ask it.
        QAction* item = appkit::AddMenuItem(viewMenu_, title, [this, task] {
            KLDTaskTreeNode* chosen = tree_.nodeForTask(task);
            if (chosen && shouldSelectTaskTreeNode(chosen))
                selectNode(chosen);
        });
        item->setCheckable(true);
        menuItems_[task] = item;
    }
    // Runs whenever the menu is validated and looks at menuItems_ as it is then. Items that aren't
    // tasks stay enabled; task items need a window that is visible or minimized and has no sheet.
    appkit::SetMenuValidator(viewMenu_, [this](QAction* item) {
        const bool taskItem = std::any_of(menuItems_.begin(), menuItems_.end(),
                                          [item](const auto& entry) { return entry.second == item; });
        return !taskItem ||
            (window_ && !appkit::AttachedSheet(window_) && (window_->isVisible() || window_->isMinimized()));
    });
}

// Rebuilds list and menu for the same printer and keeps the current task if it is still listed.
// Otherwise that task is retired without asking about changes and the first listed one takes its
// place.
void KLDUtilityWindowController::reloadUserInterface()
{
    KLDTask* previous = currentTask_;
    buildTaskList();
    fillViewMenu();
    KLDTaskTreeNode* node = previous ? tree_.nodeForTask(previous) : nullptr;
    if (!node) {
        if (currentTask_)
            deselectTask(currentTask_);
        node = tree_.firstTaskNode();
    }
    // With no task to show, the host is asked to run Tolvast instead.
    if (!node || !selectNode(node))
        host_.runTolvast();
}

// Showing a printer.

void KLDUtilityWindowController::reset()
{
    if (currentTask_)
        deselectTask(currentTask_);
    // The pane was given the raw transport pointer by showPrinter, so it is reset before the
    // transport is destroyed.
    status_->reset();
    transport_.reset();
    emptyViewMenu();
    programmaticSelection_ = true;
    selection_->clear();
    tree_.removeAllTasks();
    model_->reloadData();
    programmaticSelection_ = false;
    hiddenTasks_.clear();
    tasks_.clear();
    for (QWidget* view : taskContainer_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        view->setParent(nullptr);
}

// Takes over the transport. Null is allowed and leaves the window empty. The description is only
// read, and a part of it that is missing or has the wrong type is passed over.
void KLDUtilityWindowController::selectPrinter(std::unique_ptr<KLDTransport> transport, CFDictionaryRef description)
{
    reset();
    transport_ = std::move(transport);
    if (!transport_)
        return;
    transport_->setConnectionSettings(static_cast<CFDictionaryRef>(
        DictionaryValue(description, CFSTR("DeviceConnectionSettings"), CFDictionaryGetTypeID())));
    const auto* plugins = static_cast<CFArrayRef>(DictionaryValue(description, CFSTR("Plugins"), CFArrayGetTypeID()));
    const CFIndex count = plugins ? CFArrayGetCount(plugins) : 0;
    // An entry is skipped when it isn't a dictionary, has no name, can't be loaded or doesn't
    // apply to this printer; the others still load.
    for (CFIndex i = 0; i < count; ++i) {
        const void* entry = CFArrayGetValueAtIndex(plugins, i);
        if (!entry || CFGetTypeID(entry) != CFDictionaryGetTypeID())
            continue;
        const auto* taskDescription = static_cast<CFDictionaryRef>(entry);
        const auto* name =
            static_cast<CFStringRef>(DictionaryValue(taskDescription, CFSTR("Name"), CFStringGetTypeID()));
        if (!name || !loader_)
            continue;
        std::unique_ptr<KLDTask> task = loader_(appkit::ToQString(name), transport_.get());
        if (!task || !task->checkApplicability(taskDescription))
            continue;
        // Registered by address before the move. Moving the unique_ptr into tasks_ doesn't move
        // the task, so the pointer stays good.
        if (task->isHidden())
            hiddenTasks_.add(task.get());
        tasks_.push_back(std::move(task));
    }
    buildTaskList();

    const auto* monitorConfig =
        static_cast<CFDictionaryRef>(DictionaryValue(description, CFSTR("Monitor"), CFDictionaryGetTypeID()));
    status_->showPrinter(transport_.get(), monitorConfig);
    list_->expandAll();
    fillViewMenu();
    // The last task's name may be absent or belong to another printer; the first listed task is
    // then selected, and the host is called only when there is none.
    if (!selectTaskWithBundleName(StringDefault(defaults_, CFSTR("lastTask"))))
        host_.runTolvast();
}

// Selecting tasks.

bool KLDUtilityWindowController::selectTaskWithBundleName(const std::optional<QString>& name, const QString& selector,
                                                          CFArrayRef arguments)
{
    KLDTaskTreeNode* node = name ? tree_.nodeForTaskWithBundleName(*name) : nullptr;
    if (!node)
        node = tree_.firstTaskNode();
    if (!node || !selectNode(node))
        return false;
    // The selection has already run selectTask through its signal, so currentTask_ is the task
    // just shown, or null if that task has no view.
    if (!selector.isEmpty() && currentTask_)
        currentTask_->perform(selector, arguments);
    return true;
}

// Selects a node's row without asking the guard, so callers that could lose changes ask
// shouldSelectTaskTreeNode first. The task has been switched when this returns, because the
// selection signal is handled within the call.
bool KLDUtilityWindowController::selectNode(KLDTaskTreeNode* node)
{
    if (!node)
        return false;
    QModelIndex index = model_->indexOfItem(node);
    // A row under a closed group has to be made visible first. The index is looked up again after
    // its owner is expanded.
    if (!index.isValid() || !list_->isExpanded(index.parent())) {
        KLDTaskTreeNode* owner = tree_.ownerForNode(node);
        if (!owner)
            return false;
        const QModelIndex ownerIndex = model_->indexOfItem(owner);
        if (ownerIndex.isValid())
            list_->expand(ownerIndex);
        index = model_->indexOfItem(node);
        if (!index.isValid())
            return false;
    }
    // Set only after the expand above: that can run the expanded handler, and with it a nested
    // selectNode, which leaves the flag false.
    programmaticSelection_ = true;
    selection_->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Moves the keyboard position to the row as well; NoUpdate keeps this from changing the
    // selection a second time.
    selection_->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    programmaticSelection_ = false;
    list_->scrollTo(index);
    return true;
}

// A change with no rows, such as a rebuild's, or to a node without a task leaves the current task
// in place. Selecting the current task again only restores its menu tick, which a refilled menu
// has lost.
void KLDUtilityWindowController::selectionDidChange()
{
    const QModelIndexList rows = selection_->selectedRows();
    if (rows.isEmpty())
        return;
    const auto* node = static_cast<KLDTaskTreeNode*>(appkit::OutlineModel::itemAt(rows.first()));
    KLDTask* task = node ? node->representedTask() : nullptr;
    if (!task)
        return;
    if (task != currentTask_) {
        if (currentTask_)
            deselectTask(currentTask_);
        selectTask(task);
    } else {
        setMenuState(task, true);
    }
}

void KLDUtilityWindowController::setMenuState(KLDTask* task, bool on)
{
    const auto item = menuItems_.find(task);
    if (item != menuItems_.end())
        item->second->setChecked(on);
}

// Retires a task without asking. It is told first, while its view and the button are still in
// place; then an open sheet is ended and the view leaves the container, so the window no longer
// owns it.
void KLDUtilityWindowController::deselectTask(KLDTask* task)
{
    setMenuState(task, false);
    task->taskWillResignActive();
    if (QWidget* sheet = appkit::AttachedSheet(window_))
        appkit::EndSheet(sheet, -2);
    if (QWidget* view = task->taskView())
        view->removeEventFilter(this);
    for (QWidget* view : taskContainer_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        view->setParent(nullptr);
    currentTask_ = nullptr;
    // Drops every connection from the button's signals, whoever made them, so the old task can't
    // react to the next one's clicks. A task has to connect anew each time it becomes active.
    applyButton_->disconnect();
    applyButton_->setEnabled(false);
    applyButton_->setText(localizedText("ApplyButtonTitle"));
}

// Installs a task's view. Without a view nothing is shown, and currentTask_ stays null after the
// previous task was retired.
void KLDUtilityWindowController::selectTask(KLDTask* task)
{
    QWidget* view = task->taskView();
    if (!view)
        return;
    task->taskWillBecameActive(applyButton_);
    // Done before the view is placed, since its position is worked out from the container's final
    // height.
    fitWindowToTaskViewSize(view->width(), view->height());
    for (QWidget* old : taskContainer_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        old->setParent(nullptr);
    view->setParent(taskContainer_);
    // Puts the view 2 above the container's bottom edge. A view 350 high in a container of 354
    // gets y = 2; one of 300 gets y = 52, with the gap above it.
    if (!qobject_cast<QLineEdit*>(view))
        view->move(2, taskContainer_->height() - 2 - view->height());
    view->show();
    // From here on a view that resizes itself refits the window through eventFilter, which also
    // needs currentTask_ to be set.
    view->installEventFilter(this);
    currentTask_ = task;
    task->taskDidBecameActive();
    QWidget* first = task->firstKeyView();
    QWidget* last = task->lastKeyView();
    // Tab goes from the list through the task's fields to the apply button and then the selector.
    // If the task doesn't name both ends, its fields are left out of the chain.
    if (first && last) {
        QWidget::setTabOrder(list_, first);
        QWidget::setTabOrder(last, applyButton_);
    } else {
        QWidget::setTabOrder(list_, applyButton_);
    }
    QWidget::setTabOrder(applyButton_, selectorButton_);
    list_->setFocus();
    setMenuState(task, true);
}

// Fitting the window.

void KLDUtilityWindowController::setMenuBar(QMenuBar* bar)
{
    if (!bar || menuBar_)
        return;
    const int height = bar->sizeHint().height();
    // The views move down under the bar; the window grows by its height.
    for (QWidget* view : window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!view->isWindow())
            view->move(view->x(), view->y() + height);
    // The bar joins the window only after the loop, which would otherwise shift it too. With a bar
    // of 22, a view at y = 22 is now at 44 and the window grows from 432 to 454, so distances from
    // the bottom are unchanged.
    bar->setParent(window_);
    window_->resize(window_->width(), window_->height() + height);
    bar->setGeometry(0, 0, window_->width(), height);
    bar->show();
    menuBar_ = bar;
}

// Sizes the window for a task view of w x h. A side below the minimum is raised to it, and the
// window then takes its laid-out size on that side. For a 600 x 500 view the task container
// becomes 604 x 504, the list 500 high, and the apply button moves to x = 733, its right edge at
// 833 = 229 + 604.
void KLDUtilityWindowController::fitWindowToTaskViewSize(double w, double h)
{
    const double bar = menuBar_ ? menuBar_->height() : 0;
    double windowWidth = w + kExtraWidth, windowHeight = h + kExtraHeight + bar;
    if (w < kMinTaskWidth) {
        w = kMinTaskWidth;
        windowWidth = kWindowWidth;
    }
    if (h < kMinTaskHeight) {
        h = kMinTaskHeight;
        windowHeight = kWindowHeight + bar;
    }
    const appkit::Rect frame = appkit::Frame(window_);
    if (frame.size.width == windowWidth && frame.size.height == windowHeight)
        return;
    QWidget* focus = QApplication::focusWidget();

    // Frames are kept from the window's bottom: every view keeps its
    // distance from it while the window grows or shrinks at the bottom.
    std::vector<std::pair<QWidget*, appkit::Rect>> frames;
    for (QWidget* view : window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!view->isWindow() && view != menuBar_)
            frames.emplace_back(view, appkit::Frame(view));
    // Saved apart because the list is inside its container and so isn't among the window's direct
    // children.
    appkit::Rect listFrame = appkit::Frame(list_);

    // Lowering the origin by the growth keeps the top edge still: a window at y = 300 growing from
    // 432 to 532 moves to y = 200, and its top stays at 732.
    appkit::SetFrame(
        window_,
        MakeRect(frame.origin.x, frame.origin.y - (windowHeight - frame.size.height), windowWidth, windowHeight));
    for (auto& [view, viewFrame] : frames) {
        if (view == applyButton_) {
            viewFrame.origin.x = w + 133;
        } else if (view == taskContainer_) {
            viewFrame.size = {w + 4, h + 4};
        } else if (view == listContainer_) {
            viewFrame.size.height = h + 4;
        }
        appkit::SetFrame(view, viewFrame);
    }
    listFrame.size.height = h;
    appkit::SetFrame(list_, listFrame);
    // The bar is tied to the top, unlike the views, and only has to follow the new width.
    if (menuBar_)
        menuBar_->setGeometry(0, 0, window_->width(), menuBar_->height());
    // Focus is given back only to a widget of this window; focus in another window is left alone.
    if (focus && focus->window() == window_)
        focus->setFocus();
    window_->update();
}

// Watches the current task's view for its size and the window for keys and closing. Apart from a
// refused close the events are only observed and go on to their receiver.
bool KLDUtilityWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (currentTask_ && watched == currentTask_->taskView() && event->type() == QEvent::Resize) {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        fitWindowToTaskViewSize(size.width(), size.height());
    } else if (watched == window_.data()) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Qt gives the time in milliseconds and keyDown takes seconds.
            keyDown(key->text(), key->modifiers(), key->timestamp() / 1000.0);
        } else if (event->type() == QEvent::KeyRelease) {
            flagsChanged(static_cast<QKeyEvent*>(event)->modifiers());
        } else if (event->type() == QEvent::Close) {
            // Refused here also means not yet: if the user agrees in the sheet, runGuard closes
            // the window itself.
            if (!windowShouldClose()) {
                event->ignore();
                return true;
            }
            host_.utilityWindowWillClose();
            reset();
        }
    }
    return QObject::eventFilter(watched, event);
}

// Hidden tasks.

void KLDUtilityWindowController::flagsChanged(Qt::KeyboardModifiers modifiers)
{
    hiddenTasks_.flagsChanged(modifiers);
}

// When the keys reveal a task, the rebuild lists it and the guard is then asked before it is
// selected. If the guard says no, the task stays listed without being selected.
void KLDUtilityWindowController::keyDown(const QString& characters, Qt::KeyboardModifiers modifiers, double timestamp)
{
    KLDTask* unhidden = hiddenTasks_.keyDown(characters, modifiers, timestamp);
    if (!unhidden)
        return;
    reloadUserInterface();
    KLDTaskTreeNode* node = tree_.nodeForTask(unhidden);
    if (node && shouldSelectTaskTreeNode(node))
        selectNode(node);
}

// The status pane.

void KLDUtilityWindowController::setPrinterPublicName(const std::optional<std::string>& name)
{
    status_->setPrinterPublicName(name);
}

}  // namespace kldclassic
