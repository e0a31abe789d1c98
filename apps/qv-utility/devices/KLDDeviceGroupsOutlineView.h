// The outline view of the device list and its model: the view hands
// Ctrl+Backspace, context menus, drags and drops to its representation
// controller, and refuses Select All.
#ifndef TRV_QVUTILITY_KLDDEVICEGROUPSOUTLINEVIEW_H
#define TRV_QVUTILITY_KLDDEVICEGROUPSOUTLINEVIEW_H

#include <AppKit/DataSource.h>

#include <QTreeView>

namespace kld::utility {

class KLDOutlineRepresentationController;

class KLDDeviceOutlineModel : public appkit::OutlineModel {
public:
    KLDDeviceOutlineModel(KLDOutlineRepresentationController* owner);

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction | Qt::CopyAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    // Tells the view that every row's label may have changed.
    void labelsChanged();

private:
    KLDOutlineRepresentationController* owner_;
};

class KLDDeviceGroupsOutlineView : public QTreeView {
public:
    explicit KLDDeviceGroupsOutlineView(KLDOutlineRepresentationController* owner, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    KLDOutlineRepresentationController* owner_;
};

}  // namespace kld::utility

#endif
