/*
 * Shows and hides the first pane of a two-pane split and works out the sizes that follow from it.
 * The menu item, the toolbar item, the "toggleDevices:" method and the restored state all go
 * through setDevicesVisible, and visibility is read from whether the first holder shows a view,
 * not from a flag. The split view calls back into the delegate methods here during each resize, so
 * canCollapseFirstView_ must be set before a call that may collapse the pane and cleared after it.
 */
#include "KLDMainHostController.h"

#include <AppKit/BundleResources.h>
#include <AppKit/Menu.h>
#include <AppKit/NSToolbar.h>
#include <AppKit/Sheet.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QPointer>

namespace kld::utility {

namespace {

OBJC_REGISTER_CLASS(gKLDMainHostController,
                    {"KLDMainHostController",
                     "KLDSplittedViewController",
                     []() -> objc::Object* { return new KLDMainHostController; },
                     {},
                     {objc::Method<&KLDMainHostController::toggleDevices>("toggleDevices:")}});

}  // namespace

void KLDMainHostController::setDevicesVisible(bool visible)
{
    if (visible == isDevicesVisible())
        return;
    if (visible) {
        canCollapseFirstView_ = true;
        // Whatever share was saved, the equal minimum and maximum bring the pane to 241. On a
        // first show splitterPosition_ is still 0.0: with 1000 points to share, the first pane is
        // computed as 1000, cut to 241, and the last gets 759.
        splitter()->resizeSubviewsToPercentage(splitterPosition_);
        canCollapseFirstView_ = false;
        installControllerViewIntoHolder(controllerForHolder(kHolder1) ? controllerForHolder(kHolder1)->view() : nullptr,
                                        kHolder1);
    } else {
        // The share has to be saved before the collapse, after which the splitter reports 1.0.
        splitterPosition_ = splitter()->splitterPercentage();
        installControllerViewIntoHolder(nullptr, kHolder1);
        canCollapseFirstView_ = true;
        // 1.0 gives the last pane everything. Without the permission set above, the minimum
        // coordinate would hold the first pane at 241.
        splitter()->resizeSubviewsToPercentage(1.0);
        canCollapseFirstView_ = false;
    }
    KLDBaseViewController* root = this;
    while (root->parent())
        root = root->parent();
    // The window is adjusted only after the pane's view is installed or removed, so that sizes
    // computed from the shown views are current.
    if (root->windowHost())
        root->windowHost()->adjustWindowSize();
    updateKeyViewLoop();
}

void KLDMainHostController::setupItemsInViewMenu(QMenu* menu)
{
    constexpr int kToggleDevicesTag = -100;
    const auto title = [this] {
        return appkit::LocalizedString(isDevicesVisible() ? QStringLiteral("HideDevicesItemTitle")
                                                          : QStringLiteral("ShowDevicesItemTitle"),
                                       QStringLiteral("Localizable"));
    };
    QAction* toggle = appkit::AddMenuItem(
        menu, title(), [this] { setDevicesVisible(!isDevicesVisible()); }, QStringLiteral("d"),
        appkit::NSCommandKeyMask, kToggleDevicesTag);
    const QPointer<QAction> item(toggle);
    // Title and state are refreshed at each opening because the pane can also be toggled from the
    // toolbar or by restored state while the menu is closed.
    QObject::connect(menu, &QMenu::aboutToShow, toggle, [this, item, title] {
        if (!item)
            return;
        item->setText(title());
        item->setEnabled(windowIsUsable());
    });
    toggle->setEnabled(windowIsUsable());
    KLDSplittedViewController::setupItemsInViewMenu(menu);
}

QAction* KLDMainHostController::toolbarItemForItemIdentifier(const QString& identifier, appkit::NSToolbar* toolbar,
                                                             int index)
{
    if (identifier != QLatin1String("Devices"))
        return KLDSplittedViewController::toolbarItemForItemIdentifier(identifier, toolbar, index);
    const auto text = [](const char* key) {
        return appkit::LocalizedString(QString::fromLatin1(key), QStringLiteral("Localizable"));
    };
    QAction* item = toolbar->insertItem(
        identifier, text("DevicesItemTitleString"),
        QIcon(QPixmap::fromImage(appkit::BundleImage(QStringLiteral("Devices")))),
        [this] { setDevicesVisible(!isDevicesVisible()); }, index);
    item->setToolTip(text("DevicesItemTooltipString"));
    appkit::SetTag(item, 0);
    return item;
}

bool KLDMainHostController::windowIsUsable() const
{
    QWidget* window = view() ? view()->window() : nullptr;
    return window && !appkit::AttachedSheet(window) && (window->isVisible() || window->isMinimized());
}

void KLDMainHostController::storeStateTo(CFMutableDictionaryRef state)
{
    CFDictionarySetValue(state, CFSTR("isDevicesVisible"), isDevicesVisible() ? kCFBooleanTrue : kCFBooleanFalse);
}

void KLDMainHostController::restoreStateFrom(CFDictionaryRef state, long deviceCount)
{
    if (deviceCount == 1) {
        setDevicesVisible(false);
        return;
    }
    // A missing state, a missing key or a value that is not a boolean leaves the pane as it is.
    // The -1 passed by the one-argument overload never matches the single-device case above.
    const void* visible = state ? CFDictionaryGetValue(state, CFSTR("isDevicesVisible")) : nullptr;
    if (visible && CFGetTypeID(visible) == CFBooleanGetTypeID())
        setDevicesVisible(CFBooleanGetValue(static_cast<CFBooleanRef>(visible)));
}

appkit::Size KLDMainHostController::wantedViewSize()
{
    const double t = KLDSplitView::dividerThickness();
    KLDBaseViewController* devices = controllerForHolder(kHolder1);
    KLDBaseViewController* tasks = controllerForHolder(kHolder2);
    const appkit::Size first = devices ? devices->wantedViewSize() : appkit::Size{};
    const appkit::Size last = tasks ? tasks->wantedViewSize() : appkit::Size{};
    // The divider counts even beside a hidden pane, since the split view keeps its room. With a
    // divider of 1, devices of 241 x 500 and tasks of 700 x 600, the result is 242 x 500 for
    // devices alone, 942 x 600 for both and 701 x 600 for tasks alone.
    const bool devicesShown = shownView(kHolder1) != nullptr;
    const bool tasksShown = shownView(kHolder2) != nullptr;
    if (devicesShown && !tasksShown)
        return {t + first.width, first.height};
    if (devicesShown)
        return {t + first.width + last.width, last.height};
    return {t + last.width, last.height};
}

void KLDMainHostController::childControllerWillChangeViewSizeTo(KLDBaseViewController* child, appkit::Size size)
{
    QWidget* first = holder(kHolder1);
    QWidget* last = holder(kHolder2);
    const int t = static_cast<int>(KLDSplitView::dividerThickness());
    const int width = static_cast<int>(size.width);
    if (child == controllerForHolder(kHolder1)) {
        first->resize(width, first->height());
        last->move(first->x() + width + t, last->y());
    } else if (child == controllerForHolder(kHolder2)) {
        last->resize(width, last->height());
    }
    // The panes are moved first because the reported width is the right edge of the last one.
    notifyParentAboutChangingSize({static_cast<double>(last->x() + last->width()), size.height});
}

unsigned KLDMainHostController::implementedMethods() const
{
    // The split view consults these bits before it calls the matching methods, so an override
    // without its bit here is not used.
    return kCanCollapseSubview | kConstrainMaxCoordinate | kConstrainMinCoordinate | kResizeSubviewsWithOldSize;
}

bool KLDMainHostController::splitViewCanCollapseSubview(KLDSplitView* splitView, QWidget* subview)
{
    return canCollapseFirstView_ && subview == splitView->firstSubview();
}

void KLDMainHostController::splitViewResizeSubviewsWithOldSize(KLDSplitView* splitView, QSize)
{
    // The proportional pass runs first, then the first pane's surplus goes to the last. Panes of
    // 241 and 759 stretched to 2000 become 482 and 1518; delta is -241, which gives 241 and 1759.
    // A collapsed first pane reports exactly 1.0 and stays collapsed.
    splitView->adjustSubviews();
    if (splitView->splitterPercentage() == 1.0)
        return;
    const int first = splitView->extent(splitView->firstSubview());
    const int devices = static_cast<int>(kDevicesWidth);
    if (first == devices)
        return;
    const int delta = devices - first;
    splitView->setExtents(devices, splitView->extent(splitView->lastSubview()) - delta);
    splitView->adjustSubviews();
}

}  // namespace kld::utility
