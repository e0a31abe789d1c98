// The window's root controller: the devices pane (first) beside the tasks
// pane (last). The devices pane is always 241 points wide; it is shown and
// hidden as a whole, and the window is sized to the panes it shows.
#ifndef TRV_QVUTILITY_KLDMAINHOSTCONTROLLER_H
#define TRV_QVUTILITY_KLDMAINHOSTCONTROLLER_H

#include "KLDSplittedViewController.h"

namespace kld::utility {

class KLDMainHostController : public KLDSplittedViewController {
public:
    static constexpr double kDevicesWidth = 241.0;
    static constexpr const char* kPersistenceIdentifier = "MainHostPreferences";

    bool isDevicesVisible() const { return shownView(kHolder1) != nullptr; }
    void setDevicesVisible(bool visible);
    void toggleDevices(objc::Object*) { setDevicesVisible(!isDevicesVisible()); }

    std::string persistenceIdentifier() const override { return kPersistenceIdentifier; }
    // Only {"isDevicesVisible": boolean}; the children keep their own.
    void storeStateTo(CFMutableDictionaryRef state) override;
    // `deviceCount` is the device list's: with exactly one device the
    // devices pane is hidden whatever the state says.
    void restoreStateFrom(CFDictionaryRef state) override { restoreStateFrom(state, -1); }
    void restoreStateFrom(CFDictionaryRef state, long deviceCount);

    // View menu: Hide or Show Devices (Ctrl+D, tag -100) first, then the
    // panes' items; enabled while the window has no sheet and is shown or
    // minimised.
    void setupItemsInViewMenu(QMenu* menu) override;
    // "Devices": shows or hides the devices pane.
    QAction* toolbarItemForItemIdentifier(const QString& identifier, appkit::NSToolbar* toolbar, int index) override;
    bool windowIsUsable() const;

    appkit::Size wantedViewSize() override;
    void childControllerWillChangeViewSizeTo(KLDBaseViewController* child, appkit::Size size) override;

    unsigned implementedMethods() const override;
    bool splitViewCanCollapseSubview(KLDSplitView* splitView, QWidget* subview) override;
    double splitViewConstrainMaxCoordinate(KLDSplitView*, double, int) override { return kDevicesWidth; }
    double splitViewConstrainMinCoordinate(KLDSplitView*, double, int) override { return kDevicesWidth; }
    void splitViewResizeSubviewsWithOldSize(KLDSplitView* splitView, QSize oldSize) override;

private:
    double splitterPosition_ = 0.0;
    bool canCollapseFirstView_ = false;
};

}  // namespace kld::utility

#endif
