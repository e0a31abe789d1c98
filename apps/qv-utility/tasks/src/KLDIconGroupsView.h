// The task grid: icons with their names in titled horizontal bands, one
// band per group title, stacked and shaded alternately. One icon is
// selected; the arrow keys move the selection (rows count across bands,
// columns restart in each), space held shows the pressed look and opens the
// icon when it goes up, a mouse press opens the icon when released over it.
// A search darkens everything but the icons whose keywords hold the text,
// fading in and out over 0.3 s.
#ifndef TRV_QVUTILITY_TASKS_KLDICONGROUPSVIEW_H
#define TRV_QVUTILITY_TASKS_KLDICONGROUPSVIEW_H

#include <AppKit/Timer.h>
#include <objcruntime/Runtime.h>

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QScrollArea;

namespace kld::utility {

// What the grid's owner says of one icon.
struct KLDIconGroupsViewItem {
    QString name;   // under the icon
    QString group;  // the band's title
    QIcon icon;
    QString tooltip;
    QStringList keywords;
    objc::Object* representedObject = nullptr;  // the owner's, kept by the owner
};
// The items are handed over as one shared array; the same array again
// changes nothing.
using KLDIconGroupsViewItems = std::shared_ptr<const std::vector<KLDIconGroupsViewItem>>;

class KLDIconGroupsView;
struct KLDIconGroup;

struct KLDIconCell {
    KLDIconGroup* group = nullptr;
    const KLDIconGroupsViewItem* item = nullptr;
    QRectF bounds;
    int row = 0;     // over all bands
    int column = 0;  // within its band
    bool selected = false;
    bool highlighted = false;
    QString cachedName;  // the title as truncated for drawing

    bool doesCellItemContainKeyword(const QString& text) const;
    static double cellWidth();
    static constexpr double kHeight = 76;
};

struct KLDIconGroup {
    QString name;
    std::vector<KLDIconCell*> cells;
    QRectF bounds;
    QColor backgroundColor = Qt::white;
    int rows = 1;
    int columns = 0;
    int firstRow = 0;
    bool showBottomLine = false;

    int itemsPerRow() const;
    void updateItems();
    QRectF headerBounds() const { return {bounds.x() + 10, bounds.y() + 5, bounds.width() - 10, 27}; }
};

class KLDIconGroupsViewDelegate {
public:
    virtual ~KLDIconGroupsViewDelegate() = default;
    virtual void iconGroupsViewDidActivateItem(KLDIconGroupsView* view, const KLDIconGroupsViewItem& item) = 0;
};

class KLDIconGroupsView : public QWidget {
public:
    enum SelectionType { kUp = 0, kDown = 1, kLeft = 2, kRight = 3 };
    static constexpr double kAnimationInterval = 0.05;
    static constexpr double kAnimationDuration = 0.3;
    static constexpr double kMaskOpacity = 0.25;

    explicit KLDIconGroupsView(QWidget* parent = nullptr);
    ~KLDIconGroupsView() override;

    void setDelegate(KLDIconGroupsViewDelegate* delegate) { delegate_ = delegate; }
    const KLDIconGroupsViewItems& items() const { return items_; }
    void setItems(KLDIconGroupsViewItems items);
    void updateItems();
    double minHeight() const { return minHeight_; }
    void setMinHeight(double height) { minHeight_ = height; }
    bool shouldAdjustLastGroupHeight() const { return adjustLastGroupHeight_; }
    void setShouldAdjustLastGroupHeight(bool adjust) { adjustLastGroupHeight_ = adjust; }

    const std::vector<std::unique_ptr<KLDIconGroup>>& groups() const { return groups_; }
    const std::vector<KLDIconCell*>& sortedCells() const { return sortedCells_; }
    KLDIconCell* cellForItem(const KLDIconGroupsViewItem* item) const;
    KLDIconCell* cellAtPoint(QPointF point) const;
    KLDIconGroup* groupWithHeaderAtPoint(QPointF point) const;
    int numberOfRows() const;
    int numberOfColumns() const;

    // Selection and opening.
    const KLDIconGroupsViewItem* selectedItem() const { return selected_ ? selected_->item : nullptr; }
    KLDIconCell* selectedCell() const { return selected_; }
    void selectItem(const KLDIconGroupsViewItem* item) { selectCell(cellForItem(item)); }
    void selectCell(KLDIconCell* cell);
    void activateCell(KLDIconCell* cell);
    void selectItemWithSelectionType(int type);

    // Search marking.
    void searchKeyword(const QString& text);
    const std::vector<KLDIconCell*>& cellsFound() const { return cellsFound_; }
    // What a search that finds nothing says over the grid.
    static QString nothingFoundText();
    bool isShowingSearch() const { return showSearch_; }
    double animationPhase() const { return animationPhase_; }
    bool isAnimating() const { return animationTimer_.isValid(); }
    const QImage& searchMask() const { return searchMask_; }
    // The seconds the animation has run; the clock is the tests' to set.
    double animationElapsedTime() const;
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
    void searchBeginAnimationTimer();
    void searchEndAnimationTimer();
    static QImage searchIconMask(bool single);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    void sortCells();
    void invalidateCell(KLDIconCell* cell);
    void invalidateAnimation();
    void updateSearchMask();
    void startAnimation(void (KLDIconGroupsView::*step)());
    void drawGroup(QPainter& painter, const KLDIconGroup& group, const QRect& dirty);
    void drawCell(QPainter& painter, KLDIconCell& cell);
    QScrollArea* scrollArea() const;

    KLDIconGroupsViewDelegate* delegate_ = nullptr;
    KLDIconGroupsViewItems items_;
    std::vector<std::unique_ptr<KLDIconCell>> cells_;
    std::vector<KLDIconCell*> sortedCells_;
    std::vector<std::unique_ptr<KLDIconGroup>> groups_;
    KLDIconCell* selected_ = nullptr;
    std::vector<KLDIconCell*> cellsFound_;
    double animationStart_ = 0;
    appkit::Timer animationTimer_;
    double animationPhase_ = 1.0;
    QImage searchMask_;
    bool showSearch_ = false;
    bool adjustLastGroupHeight_ = false;
    double minHeight_ = 0;
    bool laying_ = false;
    bool trackingSpace_ = false;
    KLDIconCell* tracked_ = nullptr;  // the cell a mouse press holds
    std::function<double()> clock_;
};

}  // namespace kld::utility

#endif
