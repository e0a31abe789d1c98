// A table cell of an image and a text: the item's image scaled to
// 17 x 17 points at the cell's left, vertically centred, then its text in
// black in the cell's font (11 points unless set), cut with an ellipsis
// where the cell ends. The image comes from the item's decoration, the
// text from its display value.
#ifndef TRV_KLDTASKS_KLDIMAGETEXTFIELDCELL_H
#define TRV_KLDTASKS_KLDIMAGETEXTFIELDCELL_H

#include <KLDCommonLib/KLDExport.h>

#include <QFont>
#include <QStyledItemDelegate>

namespace kld {

class KLD_EXPORT KLDImageTextFieldCell : public QStyledItemDelegate {
public:
    static constexpr int kImageSize = 17;
    static constexpr int kGap = 3;

    explicit KLDImageTextFieldCell(QObject* parent = nullptr);
    const QFont& font() const { return font_; }
    void setFont(const QFont& font) { font_ = font; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QFont font_;
};

}  // namespace kld

#endif
