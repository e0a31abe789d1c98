/*
 * Covers its parent's content with a translucent white veil and a centred status message. The
 * message is placed again whenever its text or the overlay's size changes.
 */
#include "SelectorWindow/LoadingOverlay.h"

#include <AppKit/BundleResources.h>

#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPalette>

#include <cmath>

namespace selector {

LoadingOverlay::LoadingOverlay(QWidget* parent) : QWidget(parent), message_(new QLabel(this))
{
    setObjectName(QStringLiteral("ProgressView"));
    setProperty("tag", kTag);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    QFont font = message_->font();
    font.setPointSize(16);
    message_->setFont(font);
    QPalette palette = message_->palette();
    palette.setColor(QPalette::WindowText, Qt::lightGray);
    message_->setPalette(palette);
    message_->setFocusPolicy(Qt::NoFocus);
    // Goes through the setter so that the label is also sized and placed.
    setStatusText(appkit::LocalizedString(QStringLiteral("Loading Printers...")));
}

QString LoadingOverlay::statusText() const
{
    return message_->text();
}

void LoadingOverlay::setStatusText(const QString& text)
{
    // Taken before the text changes: the repaint must cover the old place as well, or a longer old
    // message could leave traces.
    const QRect old = message_->geometry();
    message_->setText(text);
    message_->adjustSize();
    tileComponents();
    update(old.united(message_->geometry()));
}

void LoadingOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(rect(), QColor::fromRgbF(1, 1, 1, 0.6f));
}

void LoadingOverlay::resizeEvent(QResizeEvent*)
{
    tileComponents();
}

// Centred on whole points.
void LoadingOverlay::tileComponents()
{
    const QSize size = message_->size();
    const double cx = width() / 2.0, cy = height() / 2.0;
    // floor rounds down on both sides of zero: a 100-point overlay with a 131-point label gives
    // -15.5 and so -16, where a plain cast would give -15.
    message_->move(static_cast<int>(std::floor(cx - size.width() / 2.0)),
                   static_cast<int>(std::floor(cy - size.height() / 2.0)));
}

}  // namespace selector
