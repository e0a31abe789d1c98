/*
 * Paints a button from images stored by role name. One style is a push button made of two caps and
 * a stretched centre, another a toggle drawn as a single image, and any further style code leaves
 * the painting to QPushButton. The style setters fill the image map, and each paint picks from it
 * by the button's state. The label is drawn last, over the images.
 */
#include "UtilityClassicWindow/KLDTexturedButton.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "AppKit/BundleResources.h"

namespace kldclassic {

namespace {

constexpr int kInset = 6;  // the caps' distance from the sides
constexpr int kTop = 4;    // and from the top

}  // namespace

// Places the caps at the sides and gives the centre what is left. With a width of 100 and caps 10
// wide, the left cap starts at 6, the right at 84, and the centre covers 68 from 16. A part
// without width keeps an empty rectangle, as does the centre when the button is too narrow.
TexturedPushLayout PushLayout(int width, int leftWidth, int leftHeight, int rightWidth, int rightHeight,
                              int centreHeight)
{
    TexturedPushLayout layout;
    if (leftWidth > 0)
        layout.left = QRect(kInset, kTop, leftWidth, leftHeight);
    if (rightWidth > 0)
        layout.right = QRect(width - kInset - rightWidth, kTop, rightWidth, rightHeight);
    const int centreWidth = width - 2 * kInset - leftWidth - rightWidth;
    if (centreWidth > 0)
        layout.centre = QRect(kInset + leftWidth, kTop, centreWidth, centreHeight);
    return layout;
}

KLDTexturedButton::KLDTexturedButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {}

void KLDTexturedButton::setStyleCode(int code, const QMap<QString, QString>& attributes)
{
    QMap<QString, QImage> images;
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        images.insert(it.key(), appkit::BundleImage(it.value()));
    setStyleImages(code, images);
}

void KLDTexturedButton::setStyleImages(int code, const QMap<QString, QImage>& images)
{
    styleCode_ = code;
    images_.clear();
    for (auto it = images.cbegin(); it != images.cend(); ++it)
        if (!it.value().isNull())
            images_.insert(it.key(), it.value());
    // The toggle style makes the button checkable; other styles keep the present setting and do
    // not switch it off.
    setCheckable(code == kStyleToggle || isCheckable());
    update();
}

void KLDTexturedButton::paintEvent(QPaintEvent* event)
{
    if (styleCode_ == kStylePush)
        paintPush();
    else if (styleCode_ == kStyleToggle)
        paintToggle();
    else
        QPushButton::paintEvent(event);
}

void KLDTexturedButton::paintPush()
{
    const bool pressed = isDown();
    // The name follows the state, as in "PushButtonLeftPressed". A missing image comes back null
    // with width 0, so the layout gives it no room.
    const auto image = [&](const char* role) {
        return images_.value(QString::fromLatin1(role) + (pressed ? QStringLiteral("Pressed") : QString()));
    };
    const QImage left = image("PushButtonLeft"), centre = image("PushButtonCenter"), right = image("PushButtonRight");
    const TexturedPushLayout layout =
        PushLayout(width(), left.width(), left.height(), right.width(), right.height(), centre.height());

    QImage offscreen(size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before the parts are drawn.
    offscreen.fill(Qt::transparent);
    {
        QPainter painter(&offscreen);
        painter.setOpacity(isEnabled() ? 1.0 : 0.5);
        if (!layout.left.isEmpty())
            painter.drawImage(layout.left, left);
        if (!layout.right.isEmpty())
            painter.drawImage(layout.right, right);
        if (!layout.centre.isEmpty() && !centre.isNull())
            painter.drawImage(layout.centre, centre);
    }
    QPainter painter(this);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
    painter.drawImage(QPoint(0, 0), offscreen);
    // paintInterior() opens its own painter on the button, and Qt allows only one at a time on a
    // device.
    painter.end();
    paintInterior();
}

// Builds names such as "ToggleButtonOnPressed". Without an image for the state, only the label is
// drawn.
void KLDTexturedButton::paintToggle()
{
    const QString role = QStringLiteral("ToggleButton") + (isChecked() ? QStringLiteral("On") : QStringLiteral("Off")) +
        (isDown() ? QStringLiteral("Pressed") : QString());
    const QImage image = images_.value(role);
    if (!image.isNull()) {
        QPainter painter(this);
        painter.setOpacity(isEnabled() ? 1.0 : 0.5);
        painter.drawImage(rect(), image);
    }
    paintInterior();
}

// Draws the label alone, without the style's bevel, which would cover the images.
void KLDTexturedButton::paintInterior()
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_PushButtonLabel, option);
}

}  // namespace kldclassic
