// The device outline's labels and tool tips, its rows' persistent objects
// (the saved expansion), and dragging devices into smart groups.
#include "KLDOutlineRepresentationController.h"

#include <AppKit/BundleResources.h>
#include <AppKit/NSUserDefaults.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDDeviceStatusImage.h>

#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>

#include <chrono>
#include <set>
#include <utility>

#include "KLDDeviceDataSource.h"
#include "KLDDeviceGroupCell.h"
#include "KLDDeviceGroupsOutlineView.h"
#include "KLDLocalizedText.h"
#include "KLDMainThreadInbox.h"

namespace kld::utility {

// Labels.

QString KLDOutlineRepresentationController::labelOf(const KLDDeviceListItemRef& item) const
{
    if (!item)
        return {};
    // A collapsed heading shows how many entries it hides, an open one just its title: three
    // devices give the title followed by "(3)". A missing data source or manager counts as 0.
    const bool expanded = isItemExpanded(item);
    switch (item->kind) {
    case KLDDeviceListItem::kPrintersGroup: {
        const QString title = KLDLocalized("PrintersGroupString");
        return expanded ? title
                        : QStringLiteral("%1 (%2)").arg(title).arg(dataSource() ? dataSource()->deviceCount() : 0);
    }
    case KLDDeviceListItem::kSmartGroupsGroup: {
        const QString title = KLDLocalized("SmartGroupsString");
        return expanded ? title
                        : QStringLiteral("%1 (%2)").arg(title).arg(
                              smartGroupManager() ? smartGroupManager()->numberOfSmartGroups() : 0);
    }
    case KLDDeviceListItem::kSmartGroup:
        return item->group ? QString::fromStdString(item->group->name()) : QString();
    default: {
        // A device known by its address alone shows the address.
        const KLDDeviceInfo* device = item->deviceOf();
        if (!device)
            return {};
        return QString::fromStdString(device->name().empty() ? device->uri() : device->name());
    }
    }
}

QString KLDOutlineRepresentationController::toolTipOf(const KLDDeviceListItemRef& item) const
{
    const KLDDeviceInfo* device = item ? item->deviceOf() : nullptr;
    if (!device)
        return {};
    // The five texts are filled in by one arg call, so a device name that itself contains "%1" is
    // shown as it is and not replaced by a later text.
    return QStringLiteral("%1: %2\n%3: %4\n%5")
        .arg(KLDLocalized("PrinterName"), QString::fromStdString(device->name()), KLDLocalized("ModelName"),
             QString::fromStdString(device->model()), QString::fromStdString(device->uri()));
}

QVariant KLDOutlineRepresentationController::objectValue(const QString& column, void* item, int role) const
{
    if (column != QLatin1String("Devices"))
        return {};
    // The view hands over a bare pointer; shared() turns it into a reference, and a null one
    // yields an empty value.
    const KLDDeviceListItemRef row = shared(static_cast<const KLDDeviceListItem*>(item));
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return labelOf(row);
    case Qt::ToolTipRole:
        return row->deviceOf() ? QVariant(toolTipOf(row)) : QVariant();
    case Qt::FontRole:
        // The font depends on the selection, so a device row has to be redrawn when it gains or
        // loses it.
        if (row->kind == KLDDeviceListItem::kDevice && isSelected(row.get())) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    default:
        return {};
    }
}

// Persistent objects: "0" the printers group, "1" the smart-groups group,
// "2:" and a smart group's name.

QString KLDOutlineRepresentationController::persistentObjectForItem(void* item) const
{
    const auto* row = static_cast<const KLDDeviceListItem*>(item);
    if (!row)
        return {};
    // Devices get an empty text, so they have no persistent form. The prefix keeps a smart group
    // named "0" apart from the printers group: it is written as "2:0".
    switch (row->kind) {
    case KLDDeviceListItem::kPrintersGroup:
        return QStringLiteral("0");
    case KLDDeviceListItem::kSmartGroupsGroup:
        return QStringLiteral("1");
    case KLDDeviceListItem::kSmartGroup:
        return row->group ? QStringLiteral("2:") + QString::fromStdString(row->group->name()) : QString();
    default:
        return {};
    }
}

KLDDeviceListItemRef KLDOutlineRepresentationController::itemForPersistentObject(const QString& text) const
{
    if (text == QStringLiteral("0"))
        return printers_;
    if (text == QStringLiteral("1"))
        return smartGroups_;
    // The inverse of persistentObjectForItem: "2:Lab" loses its two-character prefix and "Lab" is
    // looked up by name. A group since removed or renamed gives null, as does unknown text.
    if (text.startsWith(QStringLiteral("2:")) && smartGroupManager()) {
        const KLDSmartGroupRef group = smartGroupManager()->smartGroupWithName(text.mid(2).toStdString());
        return group ? itemForSmartGroup(group) : nullptr;
    }
    return nullptr;
}

// Dragging.

std::optional<KLDOutlinePasteboard>
KLDOutlineRepresentationController::writeItems(const std::vector<KLDDeviceListItemRef>& items)
{
    // Forgets the device of an earlier drag first, so that draggedImageEnded cannot remove it when
    // this drag is refused or carries a smart group.
    draggedDevice_.reset();
    if (items.size() != 1 || !items.front())
        return std::nullopt;
    const KLDDeviceListItemRef& item = items.front();
    KLDOutlinePasteboard pasteboard;
    if (item->kind == KLDDeviceListItem::kSmartGroup) {
        // The group's place in the list is what travels, and acceptDrop moves by it. A group the
        // manager no longer knows cannot be dragged.
        const auto index = smartGroupManager() ? smartGroupManager()->indexOfSmartGroup(item->group.get())
                                               : std::optional<std::size_t>();
        if (!index)
            return std::nullopt;
        pasteboard.types = {KLDOutlinePasteboard::kSmartGroupIndexDataType};
        pasteboard.smartGroupIndex = static_cast<long>(*index);
        return pasteboard;
    }
    if (item->kind == KLDDeviceListItem::kDevice && item->device) {
        // Dragging a device out can end in its removal, so the rule of removeKeyPressed applies
        // here already: no drag for a device with a live print queue.
        if (KLDDeviceHasLivePrintQueue(*item->device))
            return std::nullopt;
        // The pasteboard names just the type; the device itself waits here for draggedImageEnded.
        draggedDevice_ = item;
        pasteboard.types = {KLDOutlinePasteboard::kDeviceInfoDataType};
        return pasteboard;
    }
    return std::nullopt;
}

int KLDOutlineRepresentationController::validateDrop(const KLDOutlinePasteboard& pasteboard,
                                                     const KLDDeviceListItemRef& parent, long) const
{
    const bool smartGroup =
        std::find(pasteboard.types.begin(), pasteboard.types.end(),
                  std::string(KLDOutlinePasteboard::kSmartGroupIndexDataType)) != pasteboard.types.end();
    // The one drop allowed is a smart group onto the smart-groups heading, to reorder it. A
    // dragged device is refused on every row.
    return smartGroup && parent && parent->kind == KLDDeviceListItem::kSmartGroupsGroup ? kDragOperationMove
                                                                                        : kDragOperationNone;
}

bool KLDOutlineRepresentationController::acceptDrop(const KLDOutlinePasteboard& pasteboard,
                                                    const KLDDeviceListItemRef& parent, long childIndex)
{
    KLDSmartGroupsManager* manager = smartGroupManager();
    if (!manager || !parent || parent->kind != KLDDeviceListItem::kSmartGroupsGroup || childIndex < 0 ||
        !pasteboard.smartGroupIndex)
        return false;
    const long source = *pasteboard.smartGroupIndex;
    const long count = static_cast<long>(manager->numberOfSmartGroups());
    // Dropping a group at its own index changes nothing and is refused. childIndex may equal
    // count, which means after the last group, while source must name an existing one.
    if (source == childIndex || source < 0 || source >= count || childIndex > count)
        return false;
    const KLDDeviceListItemRef selected = selectedItem();
    const KLDSmartGroupRef group = manager->smartGroupAtIndex(static_cast<std::size_t>(source));
    manager->insertSmartGroup(group, static_cast<std::size_t>(childIndex));
    // The insertion comes first and shifts the old entry by one if it lands at or before it.
    // Moving A in A, B, C to index 2 gives A, B, A, C, and index 0 is removed: B, A, C. Moving C
    // to index 0 gives C, A, B, C, and index 3 is removed: C, A, B.
    manager->removeSmartGroupAtIndex(static_cast<std::size_t>(source < childIndex ? source : source + 1));
    reloading_ = true;
    reload();
    // Set again so that the flag holds while the selection is put back, whatever reload() left in
    // it.
    reloading_ = true;
    if (selected)
        selectItem(selected);
    reloading_ = false;
    return true;
}

bool KLDOutlineRepresentationController::draggedImageEnded(int operation)
{
    // A drag reported as ended with the delete operation asks for the device's removal.
    // Smart-group drags never set draggedDevice_, so they end here without effect.
    if (operation != kDragOperationDelete || !draggedDevice_ || !delegate())
        return false;
    // Cleared before the delegate is called, so one drag asks for removal once even if the call
    // leads back here.
    const KLDDeviceListItemRef device = std::exchange(draggedDevice_, nullptr);
    delegate()->representationControllerWantsToRemoveItem(this, device);
    return true;
}

bool KLDOutlineRepresentationController::removeKeyPressed()
{
    const KLDDeviceListItemRef selected = selectedItem();
    if (!selected || !delegate())
        return false;
    // Smart groups can go at once, devices only without a live print queue; headings never. The
    // result tells the caller whether the key was used.
    const bool removable = selected->kind == KLDDeviceListItem::kSmartGroup ||
        (selected->kind == KLDDeviceListItem::kDevice && selected->device &&
         !KLDDeviceHasLivePrintQueue(*selected->device));
    if (!removable)
        return false;
    delegate()->representationControllerWantsToRemoveItem(this, selected);
    return true;
}

QMenu* KLDOutlineRepresentationController::menuForItem(const KLDDeviceListItemRef& item)
{
    return delegate() ? delegate()->representationControllerMenuForItem(this, item) : nullptr;
}

bool KLDOutlineRepresentationController::validateUserInterfaceItem(const char* action)
{
    // Refuses "selectAll:" and allows every other action. The text is compared, not the pointer,
    // and it must not be null.
    return std::string_view(action) != "selectAll:";
}

}  // namespace kld::utility
