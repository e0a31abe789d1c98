/*
 * Draws a table cell in two layers, first the style's item background and then the image and
 * elided text, and reports the size those two need. Painting and size hint share the same font,
 * image size and gap, so a change to one layout has to be made in the other.
 */
#include "KLDTasks/KLDImageTextFieldCell.h"

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace kld {

namespace {

QIcon ItemImage(const QModelIndex& index)
{
    const QVariant value = index.data(Qt::DecorationRole);
    if (value.canConvert<QIcon>())
        return value.value<QIcon>();
    if (value.canConvert<QPixmap>())
        return QIcon(value.value<QPixmap>());
    return {};
}

}  // namespace

KLDImageTextFieldCell::KLDImageTextFieldCell(QObject* parent) : QStyledItemDelegate(parent), font_(QApplication::font())
{
    font_.setPointSizeF(11);
}

void KLDImageTextFieldCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The selection's background as the style draws it, then the image and
    // the text over it.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // initStyleOption has just filled in the item's own text and icon; they are emptied so that
    // the style has only the background to draw.
    background.text.clear();
    background.icon = QIcon();
    const QStyle* style = background.widget ? background.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, background.widget);

    // The clip, font and pen set below end with the matching restore, so the next cell does not
    // inherit them.
    painter->save();
    painter->setClipRect(option.rect);
    // A row 25 high puts the image 4 below its top; in a row lower than 17 the offset is negative
    // and the clip cuts the image.
    const QRect image(option.rect.x(), option.rect.y() + (option.rect.height() - kImageSize) / 2, kImageSize,
                      kImageSize);
    const QIcon icon = ItemImage(index);
    if (!icon.isNull())
        painter->drawPixmap(image, icon.pixmap(kImageSize, kImageSize));
    const QRect text = option.rect.adjusted(kImageSize + kGap, 0, 0, 0);
    painter->setFont(font_);
    painter->setPen(Qt::black);
    const QString value = index.data(Qt::DisplayRole).toString();
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font_).elidedText(value, Qt::ElideRight, std::max(0, text.width())));
    painter->restore();
}

QSize KLDImageTextFieldCell::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const QFontMetrics metrics(font_);
    return {kImageSize + kGap + metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()),
            std::max(kImageSize, metrics.height())};
}

}  // namespace kld
