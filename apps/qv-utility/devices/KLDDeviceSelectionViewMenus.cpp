// The devices pane's controls and menus: what its buttons and items may do,
// the Devices menu's and the context menu's items, and the windows that add
// devices; and its smart groups: new, edited and removed.
#include "KLDDeviceSelectionViewController.h"

#include <AppKit/BundleResources.h>
#include <AppKit/CFQtString.h>
#include <AppKit/Menu.h>
#include <AppKit/Sheet.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDConstants.h>
#include <KLDCommonLib/KLDDeviceStatusImage.h>
#include <KLDCommonLib/KLDFunctions.h>

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "KLDDeviceDataSource.h"
#include "KLDDeviceDataSourceNotifications.h"
#include "KLDDeviceGroupsOutlineView.h"
#include "KLDDeviceListAccessOf.h"
#include "KLDDeviceListApplication.h"
#include "KLDDeviceSelection.h"
#include "KLDLocalizedText.h"

namespace kld::utility {

// Smart groups.

void KLDDeviceSelectionViewController::newSmartGroup()
{
    openEditor(nullptr);
}

// Works on the row selected in the outline, and does nothing when there is no outline yet or the
// selected row is not a smart group.
void KLDDeviceSelectionViewController::editSmartGroup()
{
    const KLDDeviceListItemRef selected = representation_ ? representation_->selectedItem() : nullptr;
    if (KLDIsSmartGroupItem(selected))
        openEditor(selected->group);
}

// Serves both new and edited groups: a null group means a new one. The group goes along into the
// callback, so that smartGroupWindowControllerDidFinish can tell a replacement from an addition.
void KLDDeviceSelectionViewController::openEditor(const KLDSmartGroupRef& group)
{
    const KLDSmartGroupEditorOpener& opener = KLDSmartGroupEditorOpenerFunction();
    if (!opener) {
        KLDLog("No smart group editor is available");
        return;
    }
    // The editor may answer after this controller is gone, and the callback holds a bare `this`.
    // The weak pointer expires together with alive_, so a late answer is dropped before `this` is
    // used. An answer without a result changes nothing.
    std::weak_ptr<bool> alive = alive_;
    opener(window(), group, [this, alive, group](std::optional<KLDSmartGroupEditorResult> result) {
        if (result && !alive.expired())
            smartGroupWindowControllerDidFinish(group, *result);
    });
}

void KLDDeviceSelectionViewController::smartGroupWindowControllerDidFinish(const KLDSmartGroupRef& edited,
                                                                           const KLDSmartGroupEditorResult& result)
{
    if (!smartGroupsManager_)
        return;
    std::optional<std::size_t> index;
    // The index is looked up now, not when the editor opened, because the list may have changed
    // meanwhile. If the edited group is no longer in the list, the edit is dropped instead of
    // bringing the group back.
    if (edited) {
        index = smartGroupsManager_->indexOfSmartGroup(edited.get());
        if (!index)
            return;
    }
    // The name asked for, unless another group has it: then the first of
    // "name 1", "name 2"... that no group has.
    std::string name = result.name;
    const KLDSmartGroupRef holder = smartGroupsManager_->smartGroupWithName(name);
    // A group that keeps its own name is its own holder, so saving an edit without renaming adds
    // no number.
    if (holder && holder != edited) {
        // One more candidate than there are groups is enough. With three groups, four different
        // names are tried and at most three can be taken, so the loop finds a free one.
        const std::size_t most = smartGroupsManager_->numberOfSmartGroups() + 1;
        for (std::size_t n = 1; n <= most; ++n) {
            // With "Lab" and "Lab 1" both taken, a new group asked to be "Lab" fails at n = 1 and
            // becomes "Lab 2". The number is put after the name asked for, not after the last
            // candidate.
            const std::string candidate = result.name + " " + std::to_string(n);
            if (!smartGroupsManager_->smartGroupWithName(candidate)) {
                name = candidate;
                break;
            }
        }
    }
    // This overload builds a new group from a name, rules and match style; the one-argument call
    // above looks up an existing group.
    const KLDSmartGroupRef group = KLDSmartGroupsManager::smartGroupWithName(name, result.rules, result.matchStyle);
    const KLDDeviceListItemRef selected = representation_ ? representation_->selectedItem() : nullptr;
    // Must be worked out before the replacement, while the selected row can still be compared with
    // the edited group.
    const bool wasSelected = edited && KLDIsSmartGroupItem(selected) && selected->group == edited;
    if (edited)
        smartGroupsManager_->replaceSmartGroupAtIndex(*index, group);
    else
        smartGroupsManager_->addSmartGroup(group);
    smartGroupsManager_->update();
    updateItem(representation_->smartGroupsGroup());
    // The replacement is a different object from the edited group, so its row is looked up anew,
    // after the smart-groups branch has been updated.
    if (wasSelected)
        selectItem(representation_->itemForSmartGroup(group));
}

// Controls and menus.

bool KLDDeviceSelectionViewController::validateRemoveSelectedItem() const
{
    const KLDDeviceListItemRef selected = representation_ ? representation_->selectedItem() : nullptr;
    if (KLDIsSmartGroupItem(selected))
        return true;
    // A device row counts only if it carries a device, which is checked before the device is
    // dereferenced for the print queue test. No selection gives false.
    return KLDIsDeviceItem(selected) && selected->device && !KLDDeviceHasLivePrintQueue(*selected->device);
}

void KLDDeviceSelectionViewController::validateControls()
{
    // The button is held in a QPointer, so it reads as null before it is made and after Qt has
    // destroyed it.
    if (removeButton_)
        removeButton_->setEnabled(validateRemoveSelectedItem());
}

bool KLDDeviceSelectionViewController::validateMenuItem(QAction* item) const
{
    const KLDDeviceListItemRef selected = representation_ ? representation_->selectedItem() : nullptr;
    // Items are recognised by the action name that appendDevicesMenuItems and contextMenu store as
    // their data. The tag separates the two items that share "removeSelectedItem:".
    const QString action = item->data().toString();
    const int tag = appkit::Tag(item);
    // Needs a smart group as the selected row, and is refused while tempSelectedItem_ is itself a
    // smart group.
    if (action == QStringLiteral("editSmartGroup:") ||
        (action == QStringLiteral("removeSelectedItem:") && tag == kRemoveSmartGroupTag))
        return KLDIsSmartGroupItem(selected) && !KLDIsSmartGroupItem(tempSelectedItem_);
    if (action == QStringLiteral("removeSelectedItem:") && tag == kRemoveDeviceTag) {
        if (!KLDIsDeviceItem(selected) || KLDIsDeviceItem(tempSelectedItem_) || !selected->device ||
            KLDDeviceHasLivePrintQueue(*selected->device))
            return false;
        // Removing a device also needs a window that is visible or minimized and has no sheet
        // attached already.
        QWidget* shown = window();
        return shown && !appkit::AttachedSheet(shown) && (shown->isVisible() || shown->isMinimized());
    }
    if (action == QStringLiteral("sortBy:")) {
        // Qt shows a tick only on a checkable action. The tag is the sort mode itself, so with
        // currentSortBy_ at 1 the availability item is ticked and the name item is cleared; both
        // stay enabled.
        item->setCheckable(true);
        item->setChecked(tag == currentSortBy_);
    }
    return true;
}

void KLDDeviceSelectionViewController::setupItemsInDevicesMenu(QMenu* menu)
{
    // The application's Devices menu is filled as it shows: its items are
    // validated now.
    for (QAction* item : appendDevicesMenuItems(menu))
        item->setEnabled(validateMenuItem(item));
}

std::vector<QAction*> KLDDeviceSelectionViewController::appendDevicesMenuItems(QMenu* menu)
{
    std::vector<QAction*> items;
    // A menu may outlive this pane (another window's menu bar): its items
    // then do nothing.
    auto add = [this, menu, &items](const char* title, const char* action, std::function<void()> run,
                                    const QString& key = {}, int tag = 0) {
        QAction* item = appkit::AddMenuItem(
            menu, KLDLocalized(title),
            [alive = std::weak_ptr<bool>(alive_), run = std::move(run)] {
                if (!alive.expired())
                    run();
            },
            key, appkit::NSCommandKeyMask, tag);
        // validateMenuItem decides by this text, so a changed name here must be changed there too,
        // or the item falls through to being always enabled.
        item->setData(QString::fromLatin1(action));
        items.push_back(item);
        return item;
    };
    add(
        "DevicesMenuAddDevicesItemTitle",
        "addDevicesUsingDiscoveryWindow:", [this] { addDevicesUsingDiscoveryWindow(); }, QStringLiteral("n"));
    // Runs the same function as the smart-group item below, since removal acts on whatever row is
    // selected. The tags make validation ask for a different kind of row for each.
    add(
        "DevicesMenuRemoveDeviceItemTitle", "removeSelectedItem:", [this] { removeSelectedItem(); }, {},
        kRemoveDeviceTag);
    menu->addSeparator();
    add("DevicesMenuNewSmartGroupItemTitle", "newSmartGroup:", [this] { newSmartGroup(); });
    add("DevicesMenuEditSmartGroupItemTitle", "editSmartGroup:", [this] { editSmartGroup(); });
    add(
        "DevicesMenuRemoveSmartGroupItemTitle", "removeSelectedItem:", [this] { removeSelectedItem(); }, {},
        kRemoveSmartGroupTag);
    // Separators are not in the list, so the caller validates just the items added here and leaves
    // alone whatever else the menu holds.
    return items;
}

QMenu* KLDDeviceSelectionViewController::contextMenu()
{
    // Built once and then reused; the validators attached below refresh the items' states, so
    // nothing is rebuilt when the selection changes.
    if (contextMenu_)
        return contextMenu_.get();
    contextMenu_ = std::make_unique<QMenu>();
    appendDevicesMenuItems(contextMenu_.get());
    appkit::SetMenuValidator(contextMenu_.get(), [this](QAction* item) { return validateMenuItem(item); });
    contextMenu_->addSeparator();
    QAction* sortItem = contextMenu_->addAction(KLDLocalized("DevicesMenuSortByItemTitle"));
    appkit::SetTag(sortItem, kSortByTag);
    // Made a child of the context menu because QAction::setMenu does not take ownership; the
    // submenu is deleted with its parent.
    auto* sortMenu = new QMenu(contextMenu_.get());
    for (const auto& [title, tag] : {std::pair{"DevicesMenuNameItemTitle", kSortByName},
                                     std::pair{"DevicesMenuAvailabilityItemTitle", kSortByAvailability}}) {
        // Copied to a plain variable because a lambda cannot capture a structured binding before
        // C++20.
        const long mode = tag;
        QAction* item = appkit::AddMenuItem(
            sortMenu, KLDLocalized(title), [this, mode] { sortBy(mode); }, {}, appkit::NSCommandKeyMask,
            static_cast<int>(tag));
        item->setData(QStringLiteral("sortBy:"));
    }
    // The submenu gets a validator of its own, which is what moves the tick to the current sort
    // mode.
    appkit::SetMenuValidator(sortMenu, [this](QAction* item) { return validateMenuItem(item); });
    sortItem->setMenu(sortMenu);
    return contextMenu_.get();
}

QMenu* KLDDeviceSelectionViewController::representationControllerMenuForItem(KLDRepsesentationController*,
                                                                             const KLDDeviceListItemRef&)
{
    // One menu serves each row: the item passed in is ignored, and validation looks at the
    // outline's selected row.
    return contextMenu();
}

void KLDDeviceSelectionViewController::addDevicesUsingDiscoveryWindow()
{
    if (KLDDiscoveryWindowController* window = discoveryWindowController())
        window->showWindow();
    else
        KLDLog("No discovery window is available");
}

KLDDiscoveryWindowController* KLDDeviceSelectionViewController::discoveryWindowController()
{
    // Made on first use and kept. Without a data source the result is null and nothing is stored,
    // so a later call can still succeed. Without an application or its device selection, the
    // window gets an empty starter.
    if (!discoveryWindow_ && dataSource_) {
        KLDDeviceSelection* selection = application_ ? application_->deviceSelection() : nullptr;
        discoveryWindow_ = std::make_unique<KLDDiscoveryWindowController>(
            KLDDeviceListAccessOf(dataSource_),
            selection ? selection->discoveryStarter() : KLDDiscoveryWindowController::Starter(),
            [this] { addDeviceManually(); });
    }
    return discoveryWindow_.get();
}

KLDManualAddWindowController* KLDDeviceSelectionViewController::manualAddWindowController()
{
    // Needs just the data source; the same window is returned on later calls, as with the
    // discovery window.
    if (!manualAddWindow_ && dataSource_)
        manualAddWindow_ = std::make_unique<KLDManualAddWindowController>(KLDDeviceListAccessOf(dataSource_));
    return manualAddWindow_.get();
}

void KLDDeviceSelectionViewController::addDeviceManually()
{
    if (KLDManualAddWindowController* window = manualAddWindowController())
        window->showWindow();
}

namespace {

// Makes the class creatable by name and the two postponed actions callable through their selector
// strings. A selector changed here must match the one used where the action is postponed.
OBJC_REGISTER_CLASS(
    gKLDDeviceSelectionViewController,
    {"KLDDeviceSelectionViewController",
     "KLDBaseViewController",
     []() -> objc::Object* { return new KLDDeviceSelectionViewController; },
     {},
     {objc::Method<&KLDDeviceSelectionViewController::performDidSelectDeviceNotification>(
          "performDidSelectDeviceNotification:"),
      objc::Method<&KLDDeviceSelectionViewController::performRemoveSelectedDevice>("performRemoveSelectedDevice:")}});

}  // namespace

}  // namespace kld::utility
