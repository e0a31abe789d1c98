// The web links and menu items of a device window: its toolbar's link items
// (support, supplies, registration, recycling; each opens the link of its
// key for the window's device, KLDSupportLinksManager), and its own items
// of the application's Devices and View menus, the root controller's first.
#ifndef TRV_QVUTILITY_KLDWINDOWLINKS_H
#define TRV_QVUTILITY_KLDWINDOWLINKS_H

#include <QString>

#include "KLDSupportLinksManager.h"

class QMenu;

namespace kld::utility {

class KLDUtilityWindowController;

class KLDWindowLinks {
public:
    // The toolbar's link items of the application's links.
    explicit KLDWindowLinks(KLDUtilityWindowController& window);

    void launchQVSupport() { openLink(kKLDSupportURLKey); }
    void launchDorrinSupplies() { openLink(kKLDOrderURLKey); }
    void launchQVRegistration() { openLink(kKLDRegisterURLKey); }
    void launchProductRecycling() { openLink(kKLDRecycleURLKey); }
    // A "file" link as it is, another one not "http" on the device's web
    // server; nothing for an empty link or an "ews" address.
    void openWebPage(const QString& link);

    // In the View menu, the toolbar's Hide/Show item (tag -105) after the
    // item tagged -104, else at the top; it is enabled while the window has
    // no sheet and is shown or minimised.
    void setupItemsInDevicesMenu(QMenu* menu);
    void setupItemsInViewMenu(QMenu* menu);
    void toggleToolbarShown();

private:
    void createLinkItems();
    void openLink(const char* key);

    KLDUtilityWindowController& window_;
    KLDSupportLinksManager supportLinks_;
};

}  // namespace kld::utility

#endif
