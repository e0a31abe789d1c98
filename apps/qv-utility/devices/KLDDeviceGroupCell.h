// Draws one row of the device list: a device's status image (reachable or
// not, with a live print queue here or not, highlighted) before its name,
// a smart group's image before its name, or a group title.
#ifndef TRV_QVUTILITY_KLDDEVICEGROUPCELL_H
#define TRV_QVUTILITY_KLDDEVICEGROUPCELL_H

#include <QImage>
#include <QStyledItemDelegate>

#include <array>

namespace kld::utility {

class KLDOutlineRepresentationController;

class KLDDeviceGroupCell : public QStyledItemDelegate {
public:
    static constexpr int kRowHeight = 20;

    explicit KLDDeviceGroupCell(KLDOutlineRepresentationController* owner, QObject* parent = nullptr);

    // The eight status images of the bundle, by index (null when missing),
    // loaded once.
    static const std::array<QImage, 8>& deviceStatusImages();

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    KLDOutlineRepresentationController* owner_;
};

}  // namespace kld::utility

#endif
