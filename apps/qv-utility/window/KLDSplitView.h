// A view split in two panes along one axis, with a one-point divider the
// user cannot drag: the panes are sized by the program, as a share of the
// last pane, and the delegate may bound the first pane and decide which
// pane may collapse to nothing.
#ifndef TRV_QVUTILITY_KLDSPLITVIEW_H
#define TRV_QVUTILITY_KLDSPLITVIEW_H

#include <QSize>
#include <QWidget>

namespace kld::utility {

class KLDSplitView;

class KLDSplitViewDelegate {
public:
    // What a delegate answers beyond the resize notice (implementedMethods).
    enum : unsigned {
        kCanCollapseSubview = 1u << 0,
        kConstrainMaxCoordinate = 1u << 1,
        kConstrainMinCoordinate = 1u << 2,
        kResizeSubviewsWithOldSize = 1u << 3,
    };
    virtual ~KLDSplitViewDelegate() = default;
    virtual unsigned implementedMethods() const { return 0; }
    virtual bool splitViewCanCollapseSubview(KLDSplitView*, QWidget*) { return false; }
    virtual double splitViewConstrainMaxCoordinate(KLDSplitView*, double proposed, int) { return proposed; }
    virtual double splitViewConstrainMinCoordinate(KLDSplitView*, double proposed, int) { return proposed; }
    virtual void splitViewResizeSubviewsWithOldSize(KLDSplitView*, QSize) {}
    // After every change of the panes' sizes.
    virtual void splitViewDidResizeSubviews(KLDSplitView*) {}
};

class KLDSplitView : public QWidget {
public:
    explicit KLDSplitView(QWidget* parent = nullptr);

    // Two subviews: the first (left or top) and the last.
    QWidget* firstSubview() const { return first_; }
    QWidget* lastSubview() const { return last_; }

    // Side by side (true) or one above the other.
    bool isVertical() const { return vertical_; }
    void setVertical(bool vertical);

    void setDelegate(KLDSplitViewDelegate* delegate);
    KLDSplitViewDelegate* delegate() const { return delegate_; }

    static double dividerThickness() { return 1.0; }

    // The last pane's share of the axis: 0 with the last pane collapsed,
    // 1 with the first collapsed.
    double splitterPercentage() const;
    // Sizes the panes so that the last one has the share (outside 0 to 1:
    // 1); a share of 0 or 1 collapses a pane only where the delegate allows.
    void resizeSubviewsToPercentage(double percentage);
    // Fits the panes to the view's size, keeping their proportions and a
    // collapsed pane collapsed.
    void adjustSubviews();

    // A pane's size along the axis, and setting it (origin and the other
    // dimension follow adjustSubviews).
    int extent(const QWidget* pane) const;
    void setExtents(int first, int last);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int axisLength() const { return vertical_ ? width() : height(); }
    void didResizeSubviews();

    QWidget* first_;
    QWidget* last_;
    bool vertical_ = true;
    KLDSplitViewDelegate* delegate_ = nullptr;
    unsigned flags_ = 0;
};

}  // namespace kld::utility

#endif
