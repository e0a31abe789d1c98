/*
 * Shows a line of text centred on a white area, and separately paints a stretched image as a
 * backdrop for buttons. The text lives in a child label sized to its content, so it has to be
 * centred again whenever the text or the view's size changes. The view itself paints the white
 * ground and the four edges.
 */
#include "KLDMessageView.h"

#include <AppKit/BundleResources.h>

#include <QPainter>
#include <QPaintEvent>

#include <cmath>

namespace kld::utility {

KLDMessageView::KLDMessageView(QWidget* parent) : QWidget(parent), message_(new QLabel(this))
{
    // Qt does not erase the background of an opaque widget, so paintEvent() has to cover the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    QFont font = message_->font();
    font.setPixelSize(16);
    message_->setFont(font);
    message_->setAlignment(Qt::AlignCenter);
    QPalette palette = message_->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgbF(2.0f / 3, 2.0f / 3, 2.0f / 3));
    message_->setPalette(palette);
    message_->setText(appkit::LocalizedString(QStringLiteral("None")));
    message_->adjustSize();
    tileComponents();
}

void KLDMessageView::setStatusText(const QString& text)
{
    // The old place is kept so that the repaint covers both labels; a shorter text would otherwise
    // leave a strip outside the new one unrequested.
    const QRect old = message_->geometry();
    message_->setText(text);
    message_->adjustSize();
    tileComponents();
    update(old.united(message_->geometry()));
}

void KLDMessageView::tileComponents()
{
    // Needs the label's final size, hence adjustSize() before each call that follows a new text.
    // In a view 101 wide, a label of 40 goes to floor(50.5 - 20) = 30.
    const QSize size = message_->size();
    const double cx = width() / 2.0, cy = height() / 2.0;
    message_->move(static_cast<int>(std::floor(cx - size.width() / 2.0)),
                   static_cast<int>(std::floor(cy - size.height() / 2.0)));
}

void KLDMessageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    tileComponents();
}

void KLDMessageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QColor border = QColor::fromRgbF(static_cast<float>(borderColor_), static_cast<float>(borderColor_),
                                           static_cast<float>(borderColor_));
    const int w = width(), h = height();
    const struct {
        unsigned short bit;
        QRect edge;
    } edges[] = {{kBottom, {0, h - 1, w, 1}}, {kRight, {w - 1, 0, 1, h}}, {kTop, {0, 0, w, 1}}, {kLeft, {0, 0, 1, h}}};
    // Edges without their bit are painted white. Corners belong to the edge drawn last, so the
    // order of the table matters.
    for (const auto& edge : edges)
        painter.fillRect(edge.edge, (borders_ & edge.bit) ? border : QColor(Qt::white));
}

KLDButtonsHolderView::KLDButtonsHolderView(QWidget* parent)
    : QWidget(parent), image_(appkit::BundleImage(QStringLiteral("ButtonsHolderSpacer.tiff")))
{
}

void KLDButtonsHolderView::paintEvent(QPaintEvent*)
{
    if (image_.isNull())
        return;
    QPainter painter(this);
    // Source mode replaces the pixels, alpha included, and does not blend the image with what lies
    // below.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(rect(), image_);
}

}  // namespace kld::utility
