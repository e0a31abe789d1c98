/*
 * Builds, lays out, navigates and paints the icon grid. setItems turns the shared item array into
 * bands and cells, sortCells fixes the left-to-right order, and updateItems stacks the bands and
 * sets the widget's height to match. Hit tests, arrow keys and painting then rely on the bounds,
 * rows and columns left by that layout. Cells, bands, selection and search results refer to one
 * another by raw pointer, so a new array replaces them all together.
 */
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

// Used while the strings table gives no width of at least 1.
constexpr double kDefaultCellWidth = 100;

// Counts from the first call, on one timer shared by all views, so a reading means something only
// against another reading.
double MonotonicSeconds()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

QColor White(double level)
{
    return QColor::fromRgbF(static_cast<float>(level), static_cast<float>(level), static_cast<float>(level));
}

// Drops one character at a time until the wrapped text is low enough, trimming first so that no
// space stands before the ellipsis: "Ink L" and then "Ink " are tried as "Ink L…" and "Ink…". The
// half unit allows for rounding. The result is null when even a lone ellipsis is too tall.
QString TruncateTailInRect(const QString& text, const QRectF& rect, const QFont& font)
{
    const QFontMetricsF metrics(font);
    const int flags = Qt::AlignHCenter | Qt::TextWordWrap;
    auto fits = [&](const QString& candidate) {
        return metrics.boundingRect(rect, flags, candidate).height() <= rect.height() + 0.5;
    };
    if (fits(text))
        return text;
    QString truncated = text;
    while (!truncated.isEmpty()) {
        truncated.chop(1);
        const QString candidate = truncated.trimmed() + QChar(0x2026);
        if (fits(candidate))
            return candidate;
    }
    return {};
}

QFont TitleFont()
{
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

}  // namespace

// Matches any part of a keyword, so "ART" finds "cartridge". Empty text matches every item that
// has at least one keyword.
bool KLDIconCell::doesCellItemContainKeyword(const QString& text) const
{
    for (const QString& keyword : item->keywords) {
        if (keyword.contains(text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The width is kept for the whole process once the table has given a usable one; until then each
// call asks again. A missing or non-numeric entry converts to 0 and so gives the default.
double KLDIconCell::cellWidth()
{
    static double width = 0;
    if (width < 1) {
        width = appkit::LocalizedString(QStringLiteral("TaskCellWidth"), QStringLiteral("Localizable")).toInt();
        if (width < 1)
            return kDefaultCellWidth;
    }
    return width;
}

// Takes off 20 at each side, then adds one gap of 2 because n cells have only n - 1 gaps. With
// cells 100 wide, a band of 446 gives 408 / 102 = 4, and one of 445 gives 3. A band too narrow for
// one cell gives 0.
int KLDIconGroup::itemsPerRow() const
{
    const double cw = KLDIconCell::cellWidth();
    const double n = std::floor((bounds.width() - 40 + 2) / (cw + 2));
    return n > 0 ? static_cast<int>(n) : 0;
}

// Needs the band's position, width and firstRow set beforehand, and works out its height. A band
// too narrow for one cell still stacks its cells one to a row, though columns is then 0.
void KLDIconGroup::updateItems()
{
    const double cw = KLDIconCell::cellWidth();
    const int n = itemsPerRow();
    const int walk = std::max(n, 1);
    int c = 0, r = 0;
    for (KLDIconCell* cell : cells) {
        // Wrapping before a cell is placed, not after, keeps a full last row from opening an empty
        // one: 3 cells at 3 to a row make 1 row.
        if (c == walk) {
            ++r;
            c = 0;
        }
        // The first 32 units hold the title; each row then takes 78, the cell's 76 and a gap of 2.
        cell->bounds = QRectF(bounds.x() + 20 + c * (cw + 2), bounds.y() + 32 + r * 78, cw, KLDIconCell::kHeight);
        cell->row = firstRow + r;
        cell->column = c;
        // The title was cut for the old layout; clearing makes it null, which tells drawCell to
        // cut it again.
        cell->cachedName.clear();
        ++c;
    }
    columns = std::min(n, static_cast<int>(cells.size()));
    rows = r + 1;
    // The 36 is the title's 32 plus 4 below the last row. Two rows give 36 + 152 + 2 = 190, with
    // the last cell ending at 186.
    bounds.setHeight(36 + 76.0 * rows + 2.0 * (rows - 1));
}

KLDIconGroupsView::KLDIconGroupsView(QWidget* parent) : QWidget(parent), clock_(MonotonicSeconds)
{
    // Qt no longer clears the background for an opaque widget, so paintEvent must fill the whole
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    KLDInstallIconGroupsViewAccessibility();
}

KLDIconGroupsView::~KLDIconGroupsView()
{
    invalidateAnimation();
}

// A scroll area puts its widget inside a viewport, so it is the grandparent. Null when the grid
// stands elsewhere, and callers then skip scrolling and stretching.
QScrollArea* KLDIconGroupsView::scrollArea() const
{
    QWidget* viewport = parentWidget();
    return viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
}

void KLDIconGroupsView::setItems(KLDIconGroupsViewItems items)
{
    // Compares the shared pointers, not the contents: an equal list in a new array is still a full
    // rebuild that drops the selection.
    if (items == items_)
        return;
    QScrollArea* scroll = scrollArea();
    if (scroll)
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // These point into cells_, so they are reset before the cells are freed.
    selected_ = nullptr;
    tracked_ = nullptr;
    trackingSpace_ = false;
    items_ = std::move(items);
    cellsFound_.clear();
    cells_.clear();
    groups_.clear();
    std::map<QString, KLDIconGroup*> byTitle;
    if (items_) {
        for (const KLDIconGroupsViewItem& item : *items_) {
            // A title seen for the first time gets a null entry, filled through the reference.
            // Bands thus follow first appearance, and groups "1", "4", "1" make two bands, not
            // three.
            KLDIconGroup*& group = byTitle[item.group];
            if (!group) {
                groups_.push_back(std::make_unique<KLDIconGroup>());
                group = groups_.back().get();
                group->name = item.group;
            }
            auto cell = std::make_unique<KLDIconCell>();
            cell->group = group;
            // Points into the shared array, which items_ keeps alive as long as the cells.
            cell->item = &item;
            group->cells.push_back(cell.get());
            cells_.push_back(std::move(cell));
        }
    }
    invalidateAnimation();
    showSearch_ = false;
    searchMask_ = QImage();
    sortCells();
    updateItems();
    if (scroll) {
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        updateItems();  // the content view may have grown back
        scroll->update();
    }
}

// The order runs band by band, which may differ from the item order: A in "1", B in "4" and C in
// "1" come out as A, C, B.
void KLDIconGroupsView::sortCells()
{
    sortedCells_.clear();
    for (const auto& group : groups_)
        sortedCells_.insert(sortedCells_.end(), group->cells.begin(), group->cells.end());
}

void KLDIconGroupsView::updateItems()
{
    // The resize below can call back here through resizeEvent; the flag stops that nested layout.
    if (laying_)
        return;
    laying_ = true;
    double h = 0;
    int rows = 0;
    for (std::size_t i = 0; i < groups_.size(); ++i) {
        KLDIconGroup& group = *groups_[i];
        group.backgroundColor = White(i % 2 == 0 ? 0.91 : 0.882);
        group.bounds = QRectF(0, h, width(), group.bounds.height());
        group.firstRow = rows;
        group.updateItems();
        group.showBottomLine = true;
        h += group.bounds.height();
        rows += group.rows;
    }
    if (!groups_.empty())
        groups_.back()->showBottomLine = false;
    double total = h;
    if (QScrollArea* scroll = scrollArea(); scroll && !groups_.empty()) {
        KLDIconGroup& last = *groups_.back();
        const double content = scroll->viewport()->height();
        // Stretches the last band over the space left. With bands 300 high in a viewport of 420,
        // it grows by 120. When stretching to the viewport is off, minHeight_ is the target
        // instead; without a scroll area neither applies.
        if (adjustLastGroupHeight_ && content > total) {
            last.bounds.setHeight(last.bounds.height() + content - total);
            total = content;
        } else if (!adjustLastGroupHeight_ && minHeight_ > total) {
            last.bounds.setHeight(last.bounds.height() + minHeight_ - total);
            total = minHeight_;
        }
    }
    // Rounded up so that a fractional height does not cut off the last band.
    resize(width(), static_cast<int>(std::ceil(total)));
    laying_ = false;
    // Follows the resize because the cells may have moved under the mask.
    updateSearchMask();
    update();
}

void KLDIconGroupsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateItems();
}

KLDIconCell* KLDIconGroupsView::cellForItem(const KLDIconGroupsViewItem* item) const
{
    for (const auto& cell : cells_) {
        if (cell->item == item)
            return cell.get();
    }
    return nullptr;
}

// Null over band titles, margins and the gaps between cells.
KLDIconCell* KLDIconGroupsView::cellAtPoint(QPointF point) const
{
    for (const auto& cell : cells_) {
        if (cell->bounds.contains(point))
            return cell.get();
    }
    return nullptr;
}

KLDIconGroup* KLDIconGroupsView::groupWithHeaderAtPoint(QPointF point) const
{
    for (const auto& group : groups_) {
        if (group->headerBounds().contains(point))
            return group.get();
    }
    return nullptr;
}

int KLDIconGroupsView::numberOfRows() const
{
    int rows = 0;
    for (const auto& group : groups_)
        rows += group->rows;
    return rows;
}

int KLDIconGroupsView::numberOfColumns() const
{
    int columns = 0;
    for (const auto& group : groups_)
        columns = std::max(columns, group->columns);
    return columns;
}

void KLDIconGroupsView::invalidateCell(KLDIconCell* cell)
{
    // The focus ring is drawn outside the icon, which touches the cell's top edge, so repainting
    // the bare bounds would leave part of the ring behind.
    if (cell)
        update(cell->bounds.adjusted(-3, -3, 3, 3).toAlignedRect());
}

// Passing null clears the selection.
void KLDIconGroupsView::selectCell(KLDIconCell* cell)
{
    if (selected_) {
        selected_->selected = false;
        invalidateCell(selected_);
    }
    selected_ = cell;
    if (cell) {
        cell->selected = true;
        invalidateCell(cell);
        if (QScrollArea* scroll = scrollArea()) {
            const QRectF band = cell->group->bounds;
            // The whole band is brought into view, not just the icon. The top comes second so that
            // it wins when the band is taller than the viewport.
            scroll->ensureVisible(static_cast<int>(band.center().x()), static_cast<int>(band.bottom()), 0, 0);
            scroll->ensureVisible(static_cast<int>(band.center().x()), static_cast<int>(band.top()), 0, 0);
        }
    }
    if (SystemVersion() > 0x103F)
        KLDIconGroupsViewSelectionChanged(this);
}

void KLDIconGroupsView::activateCell(KLDIconCell* cell)
{
    if (cell && delegate_)
        delegate_->iconGroupsViewDidActivateItem(this, *cell->item);
}

void KLDIconGroupsView::selectItemWithSelectionType(int type)
{
    // Types 4 and 5 act as left and right; other values outside the enum are ignored.
    if (type == 4)
        type = kLeft;
    else if (type == 5)
        type = kRight;
    if (type < 0 || type > kRight || sortedCells_.empty())
        return;
    // With nothing selected, any direction picks the first icon.
    if (!selected_) {
        selectCell(sortedCells_.front());
        return;
    }
    KLDIconCell* found = nullptr;
    const int r = selected_->row, c = selected_->column;
    if (type == kUp || type == kDown) {
        for (KLDIconCell* cell : sortedCells_) {
            // Only the nearest row with an icon in exactly this column will do. Going down from
            // column 2, a band with icons in columns 0 and 1 alone is passed over, and the
            // selection stays put if no later row has one.
            if (cell->column != c)
                continue;
            if (type == kUp && cell->row < r && (!found || cell->row > found->row))
                found = cell;
            if (type == kDown && cell->row > r && (!found || cell->row < found->row))
                found = cell;
        }
    } else {
        // Left and right step through the sorted order, so they cross rows and bands but stop at
        // either end.
        auto at = std::find(sortedCells_.begin(), sortedCells_.end(), selected_);
        if (type == kLeft && at != sortedCells_.begin())
            found = *(at - 1);
        if (type == kRight && at + 1 != sortedCells_.end())
            found = *(at + 1);
    }
    if (found && found != selected_)
        selectCell(found);
}

void KLDIconGroupsView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().window());
    for (const auto& group : groups_)
        drawGroup(painter, *group, event->rect());
    if (showSearch_ && !searchMask_.isNull()) {
        // The mask reaches a quarter of full opacity: halfway through a fade it is drawn at 0.125.
        // The message below uses the phase alone and so becomes fully opaque.
        painter.setOpacity(kMaskOpacity * animationPhase_);
        painter.drawImage(QPointF(0, 0), searchMask_);
        // A search that finds nothing says so over the darkened grid.
        if (cellsFound_.empty()) {
            painter.setOpacity(animationPhase_);
            painter.setPen(Qt::white);
            QFont bold = QApplication::font();
            bold.setBold(true);
            painter.setFont(bold);
            painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, nothingFoundText());
        }
    }
}

QString KLDIconGroupsView::nothingFoundText()
{
    return appkit::LocalizedString(QStringLiteral("NoTasksFoundMessageString"), QStringLiteral("Localizable"));
}

void KLDIconGroupsView::drawGroup(QPainter& painter, const KLDIconGroup& group, const QRect& dirty)
{
    if (!group.bounds.intersects(QRectF(dirty)))
        return;
    painter.fillRect(group.bounds, group.backgroundColor);
    if (group.showBottomLine) {
        // A pen of width 0 is always one pixel wide, whatever the painter's scale.
        painter.setPen(QPen(White(2.0 / 3.0), 0));
        // For a QRectF, bottom() is the y plus the height, which already belongs to the next band;
        // taking 1 off keeps the line inside this one.
        const double y = group.bounds.bottom() - 1;
        painter.drawLine(QPointF(group.bounds.left(), y), QPointF(group.bounds.right(), y));
    }
    QFont bold = QApplication::font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(Qt::black);
    painter.drawText(group.headerBounds(), Qt::AlignLeft | Qt::AlignTop, group.name);
    for (KLDIconCell* cell : group.cells)
        drawCell(painter, *cell);
}

void KLDIconGroupsView::drawCell(QPainter& painter, KLDIconCell& cell)
{
    const QRectF& b = cell.bounds;
    const QRectF iconRect(b.x() + (b.width() - 32) / 2, b.y(), 32, 32);
    // The ring shows only while the grid has the keyboard in an active window; the selection
    // itself is kept without it.
    if (cell.selected && hasFocus() && window()->isActiveWindow()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().highlight().color(), 3));
        painter.drawRoundedRect(iconRect.adjusted(-2, -2, 2, 2), 4, 4);
        painter.restore();
    }
    // The icon gets its own transparent image because the dimming below erases from whatever it is
    // painted on, which would otherwise include the band's background.
    QImage icon(32, 32, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    {
        QPainter iconPainter(&icon);
        cell.item->icon.paint(&iconPainter, QRect(0, 0, 32, 32));
        if (cell.highlighted) {
            // The pressed look: the icon dimmed by itself at 0.3.
            const QImage copy = icon.copy();
            // Takes away alpha in proportion to the copy's own: an opaque pixel falls from 1 to
            // 0.7, one at 0.5 to 0.425, and clear pixels stay clear.
            iconPainter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            iconPainter.setOpacity(0.3);
            iconPainter.drawImage(0, 0, copy);
        }
    }
    painter.drawImage(iconRect.topLeft(), icon);
    // The title starts 2 below the 32-high icon, which leaves 42 of the cell's 76 for the wrapped
    // text.
    const QRectF titleRect(b.x(), b.y() + 34, b.width(), b.height() - 34);
    const QFont font = TitleFont();
    // Cut on the first paint after a layout and then reused, since measuring the text repeatedly
    // is slow.
    if (cell.cachedName.isNull())
        cell.cachedName = TruncateTailInRect(cell.item->name, titleRect, font);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, cell.cachedName);
}

}  // namespace kld::utility
