/*
 * Draws one row of the device list: the style paints the background and selection, then the
 * delegate adds a picture and the text. The index is turned into a list item through the owner,
 * which also supplies availability, blinking and the group icon. The item decides the look: a
 * device, a smart group or a title, while a row without an item gets plain text.
 */
#include "KLDDeviceGroupCell.h"

#include <AppKit/BundleResources.h>
#include <KLDCommonLib/KLDDeviceStatusImage.h>

#include <QApplication>
#include <QPainter>

#include "KLDOutlineRepresentationController.h"

namespace kld::utility {

namespace {

constexpr int kImageGap = 3;
constexpr int kGroupImageInset = 2;

}  // namespace

KLDDeviceGroupCell::KLDDeviceGroupCell(KLDOutlineRepresentationController* owner, QObject* parent)
    : QStyledItemDelegate(parent), owner_(owner)
{
}

const std::array<QImage, 8>& KLDDeviceGroupCell::deviceStatusImages()
{
    // Loaded once, on the first call, and shared by all cells. The order follows the name table,
    // which must match the index the painting code computes.
    static const std::array<QImage, 8> images = [] {
        std::array<QImage, 8> loaded;
        for (std::size_t i = 0; i < loaded.size(); ++i)
            loaded[i] = appkit::BundleImage(QString::fromLatin1(kKLDDeviceStatusImageNames[i]));
        return loaded;
    }();
    return images;
}

QSize KLDDeviceGroupCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Raises low rows to the minimum and leaves taller ones alone.
    size.setHeight(std::max(size.height(), kRowHeight));
    return size;
}

void KLDDeviceGroupCell::paint(QPainter* painter, const QStyleOptionViewItem& given, const QModelIndex& index) const
{
    QStyleOptionViewItem option = given;
    initStyleOption(&option, index);
    const KLDDeviceListItemRef item = owner_->itemAt(index);
    const QString text = option.text;
    // The text is kept aside and cleared, or the style would draw it as well, beneath the text
    // drawn below.
    option.text.clear();
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    // The row's background and selection as the style draws them.
    style->drawControl(QStyle::CE_ItemViewItem, &option, painter, option.widget);

    const bool highlighted = option.state & QStyle::State_Selected;
    QRect textRect = option.rect.adjusted(2, 0, -2, 0);
    painter->save();
    const KLDDeviceInfo* device = item ? item->deviceOf() : nullptr;
    QFont font = option.font;
    QColor colour =
        highlighted ? option.palette.color(QPalette::HighlightedText) : option.palette.color(QPalette::Text);
    if (device) {
        const bool available = owner_->isAvailable(*device);
        const QImage& image = deviceStatusImages()[KLDDeviceStatusImageIndex(*device, available, highlighted)];
        if (!image.isNull()) {
            // Centres the image vertically: one 16 high in a row of 22 starts 3 below the top.
            const QPoint at(textRect.left(), textRect.top() + (textRect.height() - image.height()) / 2);
            painter->drawImage(at, image);
            textRect.setLeft(textRect.left() + image.width() + kImageGap);
        }
        // While a value is given, it replaces the palette's colour with white or black at that
        // opacity.
        if (const std::optional<double> alpha = owner_->blinkAlphaOf(item.get())) {
            colour = highlighted ? QColor(Qt::white) : QColor(Qt::black);
            colour.setAlphaF(static_cast<float>(*alpha));
        }
    } else if (item && item->kind == KLDDeviceListItem::kSmartGroup) {
        const QImage& icon = owner_->smartGroupIcon();
        if (!icon.isNull()) {
            // Only taller icons are shrunk. A square one then moves the text's left edge by 2 + 16
            // + 3 = 21.
            const QImage scaled = icon.height() > 16 ? icon.scaledToHeight(16, Qt::SmoothTransformation) : icon;
            const QPoint at(textRect.left() + kGroupImageInset,
                            textRect.top() + (textRect.height() - scaled.height()) / 2);
            painter->drawImage(at, scaled);
            textRect.setLeft(textRect.left() + kGroupImageInset + scaled.width() + kImageGap);
        }
    } else if (item) {
        // A group title.
        font.setBold(true);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
        if (!highlighted)
            colour = QColor::fromRgbF(0.38f, 0.43f, 0.5f);
    }
    painter->setFont(font);
    painter->setPen(colour);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(text, Qt::ElideRight, textRect.width()));
    painter->restore();
}

}  // namespace kld::utility
