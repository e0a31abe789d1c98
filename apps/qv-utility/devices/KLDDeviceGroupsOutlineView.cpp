/*
 * Connects Qt's drag, drop, key and menu events to the representation controller, which makes
 * every decision about them. A drag starts in the view's startDrag, asks the model for the MIME
 * data of the selected rows and reports its end to the controller. On the way back the model turns
 * MIME data into a pasteboard, and the controller validates and accepts the drop. Both directions
 * share the two private MIME types below, so what mimeData writes must stay readable by
 * PasteboardOf.
 */
#include "KLDDeviceGroupsOutlineView.h"

#include <AppKit/Keys.h>

#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

#include "KLDOutlineRepresentationController.h"

namespace kld::utility {

namespace {

const QString kSmartGroupMime = QStringLiteral("application/x-kld-smartgroupindex");
const QString kDeviceMime = QStringLiteral("application/x-kld-deviceinfo");
// The virtual key code of Backspace ("Delete" on the keyboard it was
// named after).
constexpr unsigned short kDeleteKeyCode = 51;

// Answers nothing only when there is no data at all. Data of foreign formats gives a pasteboard
// with no types, and refusing it is left to the controller's validateDrop.
std::optional<KLDOutlinePasteboard> PasteboardOf(const QMimeData* data)
{
    if (!data)
        return std::nullopt;
    KLDOutlinePasteboard pasteboard;
    if (data->hasFormat(kSmartGroupMime)) {
        pasteboard.types.push_back(KLDOutlinePasteboard::kSmartGroupIndexDataType);
        // Our own drag's index; anything else that is no small number is
        // not one.
        const QByteArray text = data->data(kSmartGroupMime).left(16);
        bool ok = false;
        // The text "3" gives index 3, while "3x" fails to parse: the smart group type then stays
        // listed but carries no index.
        const long index = text.toLong(&ok);
        if (ok)
            pasteboard.smartGroupIndex = index;
    }
    if (data->hasFormat(kDeviceMime))
        pasteboard.types.push_back(KLDOutlinePasteboard::kDeviceInfoDataType);
    return pasteboard;
}

}  // namespace

KLDDeviceOutlineModel::KLDDeviceOutlineModel(KLDOutlineRepresentationController* owner)
    : appkit::OutlineModel(owner, {{QStringLiteral("Devices")}, {QString()}}), owner_(owner)
{
}

void KLDDeviceOutlineModel::labelsChanged()
{
    for (int row = 0; row < rowCount(); ++row)
        emit dataChanged(index(row, 0), index(row, 0));
}

Qt::ItemFlags KLDDeviceOutlineModel::flags(const QModelIndex& index) const
{
    // Drops are allowed on the invalid index too, which stands for the space outside the rows;
    // only a real row can be dragged.
    Qt::ItemFlags flags = appkit::OutlineModel::flags(index) | Qt::ItemIsDropEnabled;
    if (index.isValid())
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList KLDDeviceOutlineModel::mimeTypes() const
{
    return {kSmartGroupMime, kDeviceMime};
}

QMimeData* KLDDeviceOutlineModel::mimeData(const QModelIndexList& indexes) const
{
    std::vector<KLDDeviceListItemRef> items;
    // A selected row can contribute one index per column, so only column 0 counts and each row is
    // written once.
    for (const QModelIndex& index : indexes)
        if (index.column() == 0)
            items.push_back(owner_->itemAt(index));
    const std::optional<KLDOutlinePasteboard> pasteboard = owner_->writeItems(items);
    // When the controller writes nothing for these items, the null answer keeps startDrag from
    // starting a drag.
    if (!pasteboard)
        return nullptr;
    auto* data = new QMimeData;
    // A smart group travels as its index in decimal text. A device travels as an empty payload,
    // whose type alone says what is dragged.
    if (pasteboard->smartGroupIndex)
        data->setData(kSmartGroupMime, QByteArray::number(static_cast<qlonglong>(*pasteboard->smartGroupIndex)));
    else
        data->setData(kDeviceMime, {});
    return data;
}

bool KLDDeviceOutlineModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                            const QModelIndex& parent) const
{
    const std::optional<KLDOutlinePasteboard> pasteboard = PasteboardOf(data);
    return pasteboard && owner_->validateDrop(*pasteboard, owner_->itemAt(parent), row) != 0;
}

bool KLDDeviceOutlineModel::dropMimeData(const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent)
{
    const std::optional<KLDOutlinePasteboard> pasteboard = PasteboardOf(data);
    // The groups are reordered here; the view removes no rows of its own.
    if (pasteboard && owner_->validateDrop(*pasteboard, owner_->itemAt(parent), row) != 0)
        owner_->acceptDrop(*pasteboard, owner_->itemAt(parent), row);
    return false;
}

KLDDeviceGroupsOutlineView::KLDDeviceGroupsOutlineView(KLDOutlineRepresentationController* owner, QWidget* parent)
    : QTreeView(parent), owner_(owner)
{
}

void KLDDeviceGroupsOutlineView::keyPressEvent(QKeyEvent* event)
{
    const bool command = event->modifiers() & appkit::ToQtModifiers(appkit::NSCommandKeyMask);
    if (command && appkit::KeyCodeOfEvent(*event) == kDeleteKeyCode) {
        owner_->removeKeyPressed();
        event->accept();
        return;
    }
    // Swallowed here when the controller refuses it, since QTreeView would otherwise act on the
    // shortcut itself.
    if (event->matches(QKeySequence::SelectAll) &&
        !KLDOutlineRepresentationController::validateUserInterfaceItem("selectAll:")) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void KLDDeviceGroupsOutlineView::contextMenuEvent(QContextMenuEvent* event)
{
    // A click beside the rows asks for the menu of a null item; no menu is shown when the
    // controller answers null.
    const QModelIndex index = indexAt(event->pos());
    if (QMenu* menu = owner_->menuForItem(index.isValid() ? owner_->itemAt(index) : nullptr))
        menu->exec(event->globalPos());
}

void KLDDeviceGroupsOutlineView::startDrag(Qt::DropActions)
{
    QMimeData* data = model()->mimeData(selectionModel()->selectedRows());
    if (!data)
        return;
    // The drag takes ownership of the data. exec returns only once the drag is over, so the
    // controller hears of the end after any drop in this view was handled.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const Qt::DropAction result = drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    // No desktop here takes a device to delete it: the drag's end is
    // offered as it came.
    owner_->draggedImageEnded(result == Qt::MoveAction ? KLDOutlineRepresentationController::kDragOperationMove
                                                       : KLDOutlineRepresentationController::kDragOperationNone);
}

}  // namespace kld::utility
