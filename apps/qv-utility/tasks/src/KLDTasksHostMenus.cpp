// The tasks host's menus and toolbar: the View menu's task items, All Tasks
// and the advanced mode, the search toolbar item and its sheet, and what
// each item may do while the window is usable.
#include "KLDTasksHostController.h"

#include <AppKit/BundleResources.h>
#include <AppKit/CFQtString.h>
#include <AppKit/Geometry.h>
#include <AppKit/Menu.h>
#include <AppKit/Sheet.h>
#include <CoreFoundation/CFNumber.h>
#include <KLDCommonLib/KLDConstants.h>
#include <KLDCommonLib/KLDFunctions.h>
#include <objcruntime/Invocation.h>

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QResizeEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <vector>

#include "KLDLaunchActions.h"
#include "KLDLocalizedText.h"
#include "KLDMessageViewController.h"
#include "KLDMonitorController.h"
#include "KLDNotifications.h"
#include "KLDTaskViewController.h"
#include "KLDUtilityWindowController.h"

namespace kld::utility {

namespace {

// A task name as a menu title: every hyphen followed by a line break goes
// with it, then every remaining line break.
QString MenuTitle(QString name)
{
    // Hyphenated breaks must go before the bare ones, or the hyphen would stay behind:
    // "Parti-\ntion" becomes "Partition". A bare break leaves no space in its place, so "Disk
    // \nTools" keeps just the space it already had.
    name.replace(QStringLiteral("-\r\n"), QString());
    name.replace(QStringLiteral("-\n"), QString());
    name.replace(QStringLiteral("-\r"), QString());
    name.remove(QLatin1Char('\r'));
    name.remove(QLatin1Char('\n'));
    return name;
}

}  // namespace

// Items are appended and nothing already in the menu is removed. The hidden tasks and the advanced
// mode are read once, here, so a later change to either shows after the menu is filled again.
void KLDTasksHostController::setupItemsInViewMenu(QMenu* menu)
{
    // Refilling the same menu keeps its handler, so showing it validates the items once. The test
    // must come before viewMenu_ is assigned below.
    if (viewMenu_ != menu) {
        QObject::disconnect(viewMenuValidation_);
        // The menu is also the context object, so the connection ends with it. The handle is kept
        // to cut the connection when another menu takes over.
        viewMenuValidation_ = QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] {
            for (QAction* item : menu->actions()) {
                const int tag = appkit::Tag(item);
                // Tags are negative, so the range runs from -104 for search up to -101 for All
                // Tasks. Items with tags outside it keep their enabled state.
                if (tag <= kShowAllItemTag && tag >= kSearchItemTag)
                    item->setEnabled(validateMenuItem(item));
            }
        });
    }
    viewMenu_ = menu;
    auto add = [&](const QString& title, int tag, std::function<void()> action, const QKeySequence& key = {}) {
        QAction* item = menu->addAction(title);
        appkit::SetTag(item, tag);
        item->setShortcut(key);
        QObject::connect(item, &QAction::triggered, menu, std::move(action));
        return item;
    };
    add(
        KLDLocalized("SearchItemTitleString"), kSearchItemTag, [this] { showSearch(); },
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F));
    // Without a task selection the menu gets the search item alone, which validateMenuItem then
    // disables.
    if (taskSelection_) {
        add(
            KLDLocalized("TasksItemTooltipString"), kShowAllItemTag, [this] { showAllTasks(); },
            QKeySequence(Qt::CTRL | Qt::Key_L));
        menu->addSeparator();
        if (taskSelection_->hasAdvancedTasks()) {
            QAction* advanced = add(KLDLocalized("ShowAdvanced"), kAdvancedItemTag, [this] { toggleAdvancedMode(); });
            advanced->setCheckable(true);
            advanced->setChecked(taskSelection_->advancedMode());
            menu->addSeparator();
        }
        std::vector<KLDTaskViewController*> tasks;
        for (KLDTaskViewController* task : taskSelection_->tasks()) {
            const auto& hidden = taskSelection_->hiddenTasks();
            if (std::find(hidden.begin(), hidden.end(), task) != hidden.end())
                continue;
            if (task->taskController()->isAdvanced() && !taskSelection_->advancedMode())
                continue;
            tasks.push_back(task);
        }
        // The full names are compared, with their hyphens and line breaks, and not the titles made
        // from them. Tasks of equal name keep the order of the task selection.
        std::stable_sort(tasks.begin(), tasks.end(), [](KLDTaskViewController* a, KLDTaskViewController* b) {
            return a->taskController()->taskName() < b->taskController()->taskName();
        });
        for (KLDTaskViewController* task : tasks) {
            QAction* item = nullptr;
            item = add(MenuTitle(task->taskController()->taskName()), kTaskItemTag, [this, task] {
                // The choice goes through performPostponedAction with the task as argument,
                // whereas the search and All Tasks items call the host directly.
                performPostponedAction(objc::sel_registerName("performTaskSelectionByMenuItem:"), task, nullptr);
            });
            // The task's address is what updateSelectedTaskInViewMenu compares to find the item to
            // check. It is a plain pointer and does not keep the task alive.
            item->setData(QVariant::fromValue(static_cast<void*>(task)));
            item->setCheckable(true);
            item->setIcon(QIcon(task->taskController()->taskIcon().pixmap(17, 17)));
        }
    }
    updateSelectedTaskInViewMenu();
}

// Qt flips a checkable item when it is clicked, so the checks are set again from what the task
// area holds. With the list or a message there, no address matches and every task item is
// unchecked.
void KLDTasksHostController::updateSelectedTaskInViewMenu()
{
    if (!viewMenu_)
        return;
    for (QAction* item : viewMenu_->actions()) {
        if (appkit::Tag(item) == kTaskItemTag)
            item->setChecked(item->data().value<void*>() == static_cast<void*>(taskHolderController_.get()));
    }
}

void KLDTasksHostController::installToolbarItems(appkit::NSToolbar* toolbar)
{
    // A second call with the same toolbar does nothing, which keeps the items from being inserted
    // twice.
    if (!toolbar || toolbar_ == toolbar)
        return;
    toolbar_ = toolbar;
    QIcon icon(QPixmap::fromImage(appkit::BundleImage(QStringLiteral("AllSettings"))));
    tasksToolbarItem_ = toolbar->insertItem(QStringLiteral("Tasks"), KLDLocalized("TasksItemTitleString"), icon,
                                            [this] { showAllTasks(); });
    tasksToolbarItem_->setToolTip(KLDLocalized("TasksItemTooltipString"));
    QLineEdit* field = searchItem_->view();
    // The text is also handed to the search sheet, so both places hold the last search. The other
    // direction is in searchWindowControllerDidEndWithCode.
    QObject::connect(field, &QLineEdit::returnPressed, field, [this, field] {
        performSearchWithKeyword(field->text());
        search_.setSearchString(field->text());
    });
    toolbar->insertViewItem(QStringLiteral("Search"), field);
    validateToolbarItems();
}

bool KLDTasksHostController::windowIsUsable() const
{
    const QWidget* w = window();
    return w && !appkit::AttachedSheet(w) && (w->isVisible() || w->isMinimized());
}

// This also changes the advanced item, whose check is brought up to date each time the menu is
// about to show. All Tasks needs a task in the task area, as otherwise there is nothing to go back
// from.
bool KLDTasksHostController::validateMenuItem(QAction* item)
{
    const bool usable = windowIsUsable();
    const bool taskShown = dynamic_cast<KLDTaskViewController*>(taskHolderController_.get()) != nullptr;
    switch (appkit::Tag(item)) {
    case kShowAllItemTag:
        return usable && taskShown;
    case kSearchItemTag:
        return usable && taskSelection_;
    case kAdvancedItemTag:
        item->setCheckable(true);
        item->setChecked(taskSelection_ && taskSelection_->advancedMode());
        return usable;
    default:
        return usable;
    }
}

bool KLDTasksHostController::validateToolbarItem(QAction* item)
{
    if (item && item == tasksToolbarItem_)
        return dynamic_cast<KLDTaskViewController*>(taskHolderController_.get()) != nullptr;
    return true;
}

// With no window this answers true, unlike windowIsUsable, and it does not ask whether the window
// is shown.
bool KLDTasksHostController::validateUserInterfaceItem() const
{
    const QWidget* w = window();
    return !w || !appkit::AttachedSheet(w);
}

void KLDTasksHostController::validateToolbarItems()
{
    if (tasksToolbarItem_)
        tasksToolbarItem_->setEnabled(validateToolbarItem(tasksToolbarItem_));
}

// An empty text still reaches the task selection, but a task being shown stays. With a task shown,
// "disk" brings the list back and "" does not.
void KLDTasksHostController::performSearchWithKeyword(const QString& text)
{
    if (!taskSelection_)
        return;
    taskSelection_->searchKeyword(text);
    if (dynamic_cast<KLDTaskViewController*>(taskHolderController_.get()) && !text.isEmpty())
        showAllTasks();
}

void KLDTasksHostController::showSearch()
{
    QAction* item = toolbar_ ? toolbar_->itemWithIdentifier(QStringLiteral("Search")) : nullptr;
    // The toolbar field is used when it can be typed into. A hidden toolbar, a label-only one or a
    // missing or hidden item leads to the sheet instead.
    if (toolbar_ && !toolbar_->isHidden() && toolbar_->displayMode() != appkit::NSToolbarDisplayModeLabelOnly && item &&
        item->isVisible()) {
        if (QWidget* w = window()) {
            w->raise();
            w->activateWindow();
        }
        searchItem_->view()->setFocus();
        return;
    }
    search_.showWindowModalForWindow(window());
}

void KLDTasksHostController::searchWindowControllerDidEndWithCode(KLDSearchWindowController* controller, int code)
{
    // Any other code leaves the current search and the toolbar field as they are.
    if (code != KLDSearchWindowController::kSearch)
        return;
    const QString text = controller->searchString();
    performSearchWithKeyword(text);
    // Setting the text does not emit returnPressed, so the search is not run a second time.
    if (searchItem_)
        searchItem_->view()->setText(text);
}

}  // namespace kld::utility
