// The icon grid's interaction and search marking: the keys, the mouse and the
// focus, and the animated mask the search opens around the cells it finds.
#include "KLDIconGroupsView.h"

#include <AppKit/BundleResources.h>
#include <KLDCommonLib/KLDFunctions.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "KLDIconGroupsViewAccessibility.h"

namespace kld::utility {

namespace {

// An image opaque at its edges and clear in an icon-sized middle: the
// search opens such a spot around each match (a larger one for a single
// match).
QImage MakeMask(int size, double radius)
{
    // The image starts opaque black all over and the circle is then erased from it. With a size of
    // 76 and a radius of 34 the hole is centred at 38 and runs from 4 to 72, so 4 pixels stay
    // opaque at the middle of each side.
    QImage mask(size, size, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::black);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    // Clear mode writes transparency whatever the brush's colour, and antialiasing leaves a partly
    // transparent rim, so the hole gets a soft edge.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPointF(size / 2.0, size / 2.0), radius, radius);
    return mask;
}

}  // namespace

// Space works like a push button: the press highlights the selected icon and sets trackingSpace_,
// and keyReleaseEvent() opens the icon. The arrow keys move the selection through
// selectItemWithSelectionType().
void KLDIconGroupsView::keyPressEvent(QKeyEvent* event)
{
    if (trackingSpace_)
        return;  // the space key's press owns the keyboard until it goes up
    switch (event->key()) {
    case Qt::Key_Space:
        // Auto-repeat presses, and a Space with nothing selected, are swallowed here and not
        // passed to the base class.
        if (selected_ && !event->isAutoRepeat()) {
            selected_->highlighted = true;
            invalidateCell(selected_);
            trackingSpace_ = true;
        }
        return;
    case Qt::Key_Up:
        selectItemWithSelectionType(kUp);
        return;
    case Qt::Key_Down:
        selectItemWithSelectionType(kDown);
        return;
    case Qt::Key_Left:
        selectItemWithSelectionType(kLeft);
        return;
    case Qt::Key_Right:
        selectItemWithSelectionType(kRight);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

// Ends the press that keyPressEvent() began. While a key is held Qt also sends auto-repeat
// releases, and taking one of those for the real release would open the icon too early.
void KLDIconGroupsView::keyReleaseEvent(QKeyEvent* event)
{
    if (!trackingSpace_ || event->key() != Qt::Key_Space || event->isAutoRepeat()) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    // Cleared before the check for a selection, so the keyboard is given back even when no icon is
    // selected any more.
    trackingSpace_ = false;
    KLDIconCell* cell = selected_;
    if (!cell)
        return;
    cell->highlighted = false;
    invalidateCell(cell);
    // Activation comes last, when the highlight and the tracking flag are already reset, so
    // whatever it triggers finds the grid at rest.
    activateCell(cell);
}

// Selects on the press but leaves opening to mouseReleaseEvent(). tracked_ carries the pressed
// icon from here through the moves to the release.
void KLDIconGroupsView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    KLDIconCell* cell = cellAtPoint(event->position());
    if (!cell)
        return;
    cell->highlighted = true;
    selectCell(cell);
    invalidateCell(cell);
    tracked_ = cell;
}

// Lets the user back out of a click: dragging off the pressed icon drops its highlight and
// dragging back restores it. The comparison limits repaints to the moments the pointer crosses the
// icon's bounds.
void KLDIconGroupsView::mouseMoveEvent(QMouseEvent* event)
{
    if (!tracked_)
        return;
    const bool inside = tracked_->bounds.contains(event->position());
    if (inside != tracked_->highlighted) {
        tracked_->highlighted = inside;
        invalidateCell(tracked_);
    }
}

void KLDIconGroupsView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !tracked_)
        return;
    // tracked_ is emptied before activateCell() runs, so an event handled during the activation
    // finds no press pending.
    KLDIconCell* cell = std::exchange(tracked_, nullptr);
    // The highlight doubles as the record of whether the pointer was last inside the icon, and it
    // has to be read before it is cleared.
    const bool open = cell->highlighted;
    cell->highlighted = false;
    invalidateCell(cell);
    if (open)
        activateCell(cell);
}

void KLDIconGroupsView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (selected_) {
        invalidateCell(selected_);
    } else if (!sortedCells_.empty()) {
        KLDIconCell* first = sortedCells_.front();
        QPointer<KLDIconGroupsView> self(this);
        // The choice waits for the event loop because a mouse press that brings the focus arrives
        // after this event. If that press has selected an icon by then, the selection stands. The
        // cells may also have been replaced meanwhile, so the pointer is compared with the current
        // front cell before it is used.
        QTimer::singleShot(0, this, [self, first] {
            if (!self || self->selected_ || self->sortedCells_.empty() || self->sortedCells_.front() != first)
                return;
            self->selectCell(first);
        });
    }
}

void KLDIconGroupsView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    invalidateCell(selected_);
}

// Answers tooltip requests per icon, since icons are not widgets with tips of their own. The
// cell's rectangle goes along so that Qt hides the tip once the pointer leaves that icon.
bool KLDIconGroupsView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        KLDIconCell* cell = cellAtPoint(help->pos());
        if (cell && !cell->item->tooltip.isEmpty())
            QToolTip::showText(help->globalPos(), cell->item->tooltip, this, cell->bounds.toAlignedRect());
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

double KLDIconGroupsView::animationElapsedTime() const
{
    return clock_() - animationStart_;
}

// Stops the timer and leaves the phase at 1, fully open. A caller that wants another phase must
// set it after this call, as searchEndAnimationTimer() does with 0.
void KLDIconGroupsView::invalidateAnimation()
{
    animationTimer_.invalidate();
    animationStart_ = 0;
    animationPhase_ = 1.0;
}

// The timer keeps calling the step, which measures the time since animationStart_ and ends the run
// itself through invalidateAnimation().
void KLDIconGroupsView::startAnimation(void (KLDIconGroupsView::*step)())
{
    animationStart_ = clock_();
    animationTimer_.schedule(kAnimationInterval, true, [this, step] { (this->*step)(); });
}

// The opening animation runs only when the search was off. Changing the text of a running search
// swaps the matches at phase 1, without animating again. Empty text starts the closing animation
// and keeps showSearch_ and the matches until its last step.
void KLDIconGroupsView::searchKeyword(const QString& text)
{
    invalidateAnimation();
    if (!text.isEmpty()) {
        const bool wasOn = showSearch_;
        cellsFound_.clear();
        for (const auto& cell : cells_) {
            if (cell->doesCellItemContainKeyword(text))
                cellsFound_.push_back(cell.get());
        }
        showSearch_ = true;
        if (!wasOn) {
            animationPhase_ = 0;
            startAnimation(&KLDIconGroupsView::searchBeginAnimationTimer);
        }
        updateSearchMask();
    } else {
        animationPhase_ = 1.0;
        startAnimation(&KLDIconGroupsView::searchEndAnimationTimer);
    }
}

// The phase grows with the time elapsed, not with the number of ticks: a quarter of the duration
// gives 0.25, and late ticks do not lengthen the run. update() merely schedules the paint, so it
// can precede the new phase.
void KLDIconGroupsView::searchBeginAnimationTimer()
{
    update();
    const double t = animationElapsedTime();
    if (t >= kAnimationDuration) {
        invalidateAnimation();
        animationPhase_ = 1.0;
    } else {
        animationPhase_ = t / kAnimationDuration;
    }
}

// Runs the phase backwards, 0.75 after a quarter of the duration. The matches and showSearch_ are
// dropped at the end, so the mask can still be painted while it closes.
void KLDIconGroupsView::searchEndAnimationTimer()
{
    update();
    const double t = animationElapsedTime();
    if (t >= kAnimationDuration) {
        invalidateAnimation();
        cellsFound_.clear();
        animationPhase_ = 0;
        showSearch_ = false;
    } else {
        animationPhase_ = 1.0 - t / kAnimationDuration;
    }
}

// Both images are loaded on the first call and kept for the process. A drawn mask stands in for a
// bundle image that is missing.
QImage KLDIconGroupsView::searchIconMask(bool single)
{
    static const QImage one = [] {
        QImage image = appkit::BundleImage(QStringLiteral("icon_mask2"));
        return image.isNull() ? MakeMask(76, 34) : image;
    }();
    static const QImage many = [] {
        QImage image = appkit::BundleImage(QStringLiteral("icon_mask1"));
        return image.isNull() ? MakeMask(56, 24) : image;
    }();
    return single ? one : many;
}

void KLDIconGroupsView::updateSearchMask()
{
    if (!showSearch_)
        return;
    // The sizes are raised to at least 1 because an empty QImage cannot be painted on.
    searchMask_ = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_ARGB32_Premultiplied);
    searchMask_.fill(Qt::black);
    const QImage mask = searchIconMask(cellsFound_.size() == 1);
    QPainter painter(&searchMask_);
    // DestinationIn multiplies the alpha already there by the alpha of the mask drawn. Clear
    // middles cut holes, opaque edges change nothing, and where two masks overlap neither closes
    // the other's hole. With no match the whole layer stays black.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    for (const KLDIconCell* cell : cellsFound_) {
        const QRectF& b = cell->bounds;
        // Centres the mask across the cell and 16 below its top. For a cell at (100, 50) that is
        // 80 wide, a 56-pixel mask lands at x = 100 + 40 - 28 = 112 and y = 50 + 16 - 28 = 38.
        painter.drawImage(QRectF(b.x() + b.width() / 2 - mask.width() / 2.0, b.y() + 16 - mask.height() / 2.0,
                                 mask.width(), mask.height()),
                          mask);
    }
    painter.end();
    update();
}

}  // namespace kld::utility
