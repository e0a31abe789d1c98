// What the application does for its device windows.
#ifndef TRV_QVUTILITY_KLDUTILITYWINDOWOWNER_H
#define TRV_QVUTILITY_KLDUTILITYWINDOWOWNER_H

#include <CoreFoundation/CFDictionary.h>

#include <QString>
#include <QUrl>

class QMenu;
class QMenuBar;

namespace kld::utility {

class KLDDeviceSelection;
class KLDUtilityWindowController;

class KLDUtilityWindowOwner {
public:
    virtual ~KLDUtilityWindowOwner() = default;
    virtual void utilityWindowWillClose(KLDUtilityWindowController* window) = 0;
    virtual void utilityWindowDidBecomeKey(KLDUtilityWindowController* window) = 0;
    // After performCloseAndTerminate: closed (true) or refused.
    virtual void replyToPerformTerminate(bool closed) = 0;
    virtual long deviceCount() const = 0;
    // The application's devices, transports and configurations.
    virtual KLDDeviceSelection* deviceSelection() = 0;
    // Seconds between two looks of a window waiting for its device.
    virtual double deviceWaitInterval() const { return 5.0; }
    // Asks the application to quit (through its termination protocol).
    virtual void terminateApplication() = 0;
    // An application-modal alert panel with one button (string keys).
    virtual void runAlertPanel(const QString& title, const QString& message);
    // The application's web links (KLDSupportLinksManager), or null.
    virtual CFDictionaryRef supportLinks() const { return nullptr; }
    // Opens an address with the user's program; false when nothing opened.
    virtual bool openURL(const QUrl& url);
    // Fill the window's Devices and View menus before they show.
    virtual void setupItemsInDevicesMenu(QMenu*) {}
    virtual void setupItemsInViewMenu(QMenu*) {}
    // Puts the application's own menus (its application and Window menus)
    // into a new window's menu bar.
    virtual void installApplicationMenus(QMenuBar*) {}
};

}  // namespace kld::utility

#endif
