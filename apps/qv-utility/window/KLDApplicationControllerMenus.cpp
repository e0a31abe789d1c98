// The application's items of its windows' menus: the Devices menu with its
// printers submenu, the View menu and the Window menu, and the launch of a
// device chosen there.
#include "KLDApplicationController.h"

#include <AppKit/BundleResources.h>
#include <AppKit/CFQtString.h>
#include <AppKit/Menu.h>
#include <AppKit/NSAlert.h>
#include <AppKit/Sheet.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDConstants.h>
#include <KLDCommonLib/KLDDeviceDiscovery.h>
#include <KLDCommonLib/KLDFunctions.h>
#include <KLDCommonLib/KLDQueues.h>
#include <KLDCommonLib/KLDTransport.h>
#include <KLDTasks/KLDTaskController.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QRegularExpression>

#include <sys/statvfs.h>

#include <algorithm>
#include <string>

#include "KLDApplicationMenus.h"
#include "KLDConfig.h"
#include "KLDQueueDevices.h"
#include "KLDWindowLinks.h"
#include "KLDWindowSettings.h"

namespace kld::utility {

// Builds menu items from the state at the moment of filling: the active window in `lastWindow_`,
// the device list behind `selection_` and the open windows in `windows_`. With no active window
// the Devices and View menus return before the clear, which is how they keep their items;
// otherwise they are emptied and filled by that window's links. A device picked in the printers
// submenu goes through launchDevice to the active window. The Window menu is only appended to here
// and relies on its caller to empty it first. The item actions hold `this`, so the controller must
// outlive their use.
void KLDApplicationController::setupItemsInDevicesMenu(QMenu* menu)
{
    if (!lastWindow_)
        return;
    menu->clear();
    lastWindow_->links().setupItemsInDevicesMenu(menu);
    menu->addSeparator();
    auto* printers = new QMenu(environment_.localizedString("DevicesMenuPrintersMenuTitle"), menu);
    appkit::SetTag(menu->addMenu(printers), 200);
    // Filled again before each showing, since devices, their availability and the active window
    // can change while the Devices menu stays as built. The submenu is also the connection's
    // context, so the connection ends with it.
    QObject::connect(printers, &QMenu::aboutToShow, printers,
                     [this, printers] { setupItemsInPrintersSubmenu(printers); });
    setupItemsInPrintersSubmenu(printers);
}

void KLDApplicationController::setupItemsInViewMenu(QMenu* menu)
{
    if (!lastWindow_)
        return;
    menu->clear();
    lastWindow_->links().setupItemsInViewMenu(menu);
}

void KLDApplicationController::setupItemsInPrintersSubmenu(QMenu* menu)
{
    menu->clear();
    const KLDDeviceDataSource& listed = selection_->dataSource();
    if (listed.deviceCount() == 0) {
        // An empty list gets one disabled item in place of an empty submenu.
        menu->addAction(environment_.localizedString("NoItemsMenuTitle"))->setEnabled(false);
        return;
    }
    for (std::size_t i = 0; i < listed.deviceCount(); ++i) {
        const KLDDeviceInfo& device = listed.deviceAtIndex(i);
        if (device.name().empty() || device.uri().empty())
            continue;
        // The lambda keeps its own copy of the device, although `device` is a reference, so the
        // choice still works if the list changes while the menu is open.
        QAction* item =
            appkit::AddMenuItem(menu, QString::fromStdString(device.name()), [this, device] { launchDevice(device); });
        item->setCheckable(true);
        item->setData(QString::fromStdString(device.uri()));
        KLDUtilityWindowController* window = lastWindow_;
        item->setChecked(window && window->windowDevice() && window->windowDevice()->isEqual(device));
        // Without an active window the item is listed but disabled. A minimised window with no
        // sheet and an available device gives an enabled item; a sheet on that window disables it
        // whatever the device's state.
        item->setEnabled(window && !appkit::AttachedSheet(window->window()) &&
                         (window->window()->isVisible() || window->window()->isMinimized()) &&
                         listed.isAvailable(device));
    }
}

void KLDApplicationController::installApplicationMenus(QMenuBar* bar)
{
    KLDInsertApplicationMenu(bar,
                             {[this] { preferences_->showAboutBox(); }, [this] { preferences_->showPreferences(); },
                              [this] {
                                  // Hide minimises each window; the list is read when the item is
                                  // chosen, so windows opened after the menu was installed are
                                  // included.
                                  for (const auto& window : windows_)
                                      window->window()->showMinimized();
                              },
                              [this] { environment_.terminate(); }});
    KLDAddWindowMenu(bar, [this](QMenu* menu) { setupItemsInWindowMenu(menu); });
}

// Does not clear the menu: the aboutToShow handler set up by KLDAddWindowMenu does that before
// each fill, and without it the items would pile up.
void KLDApplicationController::setupItemsInWindowMenu(QMenu* menu)
{
    QWidget* active = lastWindow_ ? lastWindow_->window() : nullptr;
    // False without an active window, which leaves Minimize and Zoom in the menu but disabled.
    const bool usable = active && !appkit::AttachedSheet(active) && (active->isVisible() || active->isMinimized());
    appkit::AddMenuItem(
        menu, environment_.localizedString("MinimizeItemTitle"),
        [active] {
            if (active)
                active->showMinimized();
        },
        QStringLiteral("m"))
        ->setEnabled(usable);
    appkit::AddMenuItem(menu, environment_.localizedString("ZoomItemTitle"), [active] {
        // Zoom is a toggle: a maximised window goes back to its normal size, any other is
        // maximised.
        if (active)
            active->isMaximized() ? active->showNormal() : active->showMaximized();
    })->setEnabled(usable);
    menu->addSeparator();
    appkit::AddMenuItem(menu, environment_.localizedString("BringAllToFrontItemTitle"), [this] {
        for (const auto& window : windows_) {
            window->window()->showNormal();
            window->window()->raise();
        }
        // Comes after the loop, because each raise puts another window on top; the active window
        // has to be activated last to end in front.
        if (lastWindow_)
            lastWindow_->activateWindow();
    });
    if (!windows_.empty())
        menu->addSeparator();
    for (const auto& listed : windows_) {
        KLDUtilityWindowController* window = listed.get();
        QAction* item =
            appkit::AddMenuItem(menu, window->window()->windowTitle(), [window] { window->activateWindow(); });
        item->setCheckable(true);
        item->setChecked(window == lastWindow_);
    }
    if (appManager_) {
        menu->addSeparator();
        appkit::AddMenuItem(menu, environment_.localizedString("AppManagerItemTitleString"),
                            [this] { appManager_->showAppManagerPalette(); });
    }
}

void KLDApplicationController::launchDevice(const KLDDeviceInfo& device)
{
    // The active window is looked up at the time of the choice, and without one the choice is
    // dropped. The window gets a device info built anew from the dictionary, not the caller's
    // object.
    if (lastWindow_)
        lastWindow_->startSelectingDevice(*KLDDeviceInfo::deviceInfoWithDictionary(device.infoDictionary()));
}

}  // namespace kld::utility
