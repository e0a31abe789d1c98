// A controller of two panes in a split view, each pane (holder) showing
// the view of one child controller: the first description of its
// "SubControllers" goes to the first (left or top) pane, the second to the
// last; the rest are ignored. A collapsed pane shows no view.
#ifndef TRV_QVUTILITY_KLDSPLITTEDVIEWCONTROLLER_H
#define TRV_QVUTILITY_KLDSPLITTEDVIEWCONTROLLER_H

#include <ObjectOwner.h>

#include "KLDBaseViewController.h"
#include "KLDSplitView.h"

namespace kld::utility {

class KLDSplittedViewController : public KLDBaseViewController,
                                  public KLDMultiHostController,
                                  public KLDSplitViewDelegate {
public:
    enum Holder { kHolder1 = 1, kHolder2 = 2 };
    static constexpr int allowedNumberOfControllers = 2;

    ~KLDSplittedViewController() override;

    void installSubControllers(CFArrayRef descriptions, int depth) override;

    KLDSplitView* splitter() const { return splitter_; }
    QWidget* holder(int holder) const;
    // The view a holder shows, or null.
    QWidget* shownView(int holder) const;

    void setControllerForHolder(KLDBaseViewController* controller, int holder);
    KLDBaseViewController* controllerForHolder(int holder) const;
    void replaceController(KLDBaseViewController* old, KLDBaseViewController* replacement, int holder);
    // Shows the view in the holder unless that pane is collapsed; null
    // empties it.
    void installControllerViewIntoHolder(QWidget* view, int holder);
    void collapseHolder(int holder);
    void restoreCollapsedHolderIfNeeded();

    QWidget* firstKeyView() override;
    QWidget* lastKeyView() override;
    // The first controller's items, then the last controller's.
    void setupItemsInDevicesMenu(QMenu* menu) override;
    void setupItemsInViewMenu(QMenu* menu) override;
    // The first controller's item, else the last controller's.
    QAction* toolbarItemForItemIdentifier(const QString& identifier, appkit::NSToolbar* toolbar, int index) override;
    void storeStateTo(CFMutableDictionaryRef state) override;
    void restoreStateFrom(CFDictionaryRef state) override;
    int shouldAllowChangesFor(const void* asker, CFTypeRef parameters) override;

    void updateKeyViewLoop() override;
    void childControllerWillChangeViewSizeTo(KLDBaseViewController* child, appkit::Size size) override;

    void splitViewDidResizeSubviews(KLDSplitView*) override { restoreCollapsedHolderIfNeeded(); }

protected:
    QWidget* loadView() override;

private:
    KLDSplitView* splitter_ = nullptr;
    ObjectOwner<KLDBaseViewController> firstController_;
    ObjectOwner<KLDBaseViewController> lastController_;
};

}  // namespace kld::utility

#endif
