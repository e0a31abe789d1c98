/*
 * Adds link items to a window's toolbar at construction and fills the Devices and View menus on
 * request. A click runs a launch method, which looks up the link again for the device now shown,
 * resolves it against the transport's base address and passes the result to the window's owner.
 * Device, transport and toolbar are read through the window each time, so the window must have its
 * owner and toolbar before this object is made.
 */
#include "KLDWindowLinks.h"

#include <AppKit/BundleResources.h>
#include <AppKit/Menu.h>
#include <AppKit/Sheet.h>

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QUrl>

#include "KLDLocalizedText.h"
#include "KLDUtilityWindowController.h"
#include "KLDWebLinks.h"

namespace kld::utility {

KLDWindowLinks::KLDWindowLinks(KLDUtilityWindowController& window)
    : window_(window), supportLinks_(window.owner() ? window.owner()->supportLinks() : nullptr)
{
    createLinkItems();
}

void KLDWindowLinks::createLinkItems()
{
    const struct {
        const char* identifier;
        int tag;
        const char* label;
        const char* tooltip;
        void (KLDWindowLinks::*action)();
        const char* key;
    } items[] = {
        {"Support", 1, "SupportItemTitleString", "SupportItemTooltipString", &KLDWindowLinks::launchQVSupport,
         kKLDSupportURLKey},
        {"Supplies", 2, "SuppliesItemTitleString", "SuppliesItemTooltipString", &KLDWindowLinks::launchDorrinSupplies,
         kKLDOrderURLKey},
        {"Registration", 3, "RegistrationItemTitleString", "RegistrationItemTooltipString",
         &KLDWindowLinks::launchQVRegistration, kKLDRegisterURLKey},
        {"Recycling", 4, "RecyclingItemTitleString", "RecyclingItemTooltipString",
         &KLDWindowLinks::launchProductRecycling, kKLDRecycleURLKey},
    };
    appkit::NSToolbar* toolbar = window_.toolbar();
    for (const auto& item : items) {
        // Asked here without a configuration, once, at construction: a key with no link then gets
        // no item, even if a later device's configuration has one.
        if (supportLinks_.linkForKey(item.key).isEmpty())
            continue;
        // Before the search field, which stays last.
        const int search = static_cast<int>(toolbar->itemIdentifiers().indexOf(QStringLiteral("Search")));
        // The search field's index is read anew on each pass because every insertion moves it.
        // With Search at 2, the first item goes in at 2 and the next at 3, which keeps the table's
        // order. The lambda copies the method pointer, since the table is gone by the time of a
        // click.
        QAction* action = toolbar->insertItem(
            QString::fromLatin1(item.identifier), KLDLocalized(item.label),
            QIcon(QPixmap::fromImage(appkit::BundleImage(QString::fromLatin1(item.identifier)))),
            [this, method = item.action] { (this->*method)(); }, search);
        action->setToolTip(KLDLocalized(item.tooltip));
        appkit::SetTag(action, item.tag);
    }
}

void KLDWindowLinks::setupItemsInDevicesMenu(QMenu* menu)
{
    if (KLDBaseViewController* root = window_.rootController())
        root->setupItemsInDevicesMenu(menu);
}

void KLDWindowLinks::setupItemsInViewMenu(QMenu* menu)
{
    // The root fills the menu first, so that an item of its own tagged -104 can be found below.
    if (KLDBaseViewController* root = window_.rootController())
        root->setupItemsInViewMenu(menu);
    constexpr int kToggleToolbarTag = -105;
    const auto title = [this] {
        return KLDLocalized(window_.toolbar()->isHidden() ? "ShowToolbarItemTitle" : "HideToolbarItemTitle");
    };
    QAction* toggle = appkit::AddMenuItem(
        menu, title(), [this] { toggleToolbarShown(); }, {}, 0, kToggleToolbarTag);
    // Taken out but not deleted, so the item does not count in the index and list read next.
    menu->removeAction(toggle);
    const int after = appkit::IndexOfItemWithTag(menu, -104);
    const QList<QAction*> items = menu->actions();
    // QList::value answers null past the end, and insertAction appends before null. With -104 at
    // index 2 of three items, value(3) is null and the toggle goes last.
    QAction* before = after >= 0 ? items.value(after + 1) : items.value(0);
    menu->insertAction(before, toggle);
    QPointer<QAction> item(toggle);
    // The toggle is the connection's context, so the connection ends with it. Title and enabled
    // state are worked out at each opening because toolbar and sheet change in between.
    QObject::connect(menu, &QMenu::aboutToShow, toggle, [this, item, title] {
        if (!item)
            return;
        QMainWindow* window = window_.window();
        item->setText(title());
        item->setEnabled(!appkit::AttachedSheet(window) && (window->isVisible() || window->isMinimized()));
    });
}

void KLDWindowLinks::toggleToolbarShown()
{
    window_.toolbar()->setHidden(!window_.toolbar()->isHidden());
    window_.updateKeyViewLoop();
}

void KLDWindowLinks::openLink(const char* key)
{
    // Without a device the lookup gets null, even if the window still holds a configuration.
    openWebPage(supportLinks_.linkForKey(key, window_.windowDevice() ? window_.modelConfiguration() : nullptr));
}

void KLDWindowLinks::openWebPage(const QString& link)
{
    const std::shared_ptr<KLDTransport>& transport = window_.printerConnection();
    // Without a transport the base is empty: a path then gives an empty URL and nothing opens,
    // while a whole address still does.
    const QUrl url = KLDWebPageURL(link, transport ? QString::fromStdString(transport->baseEwsUrl()) : QString());
    if (!url.isEmpty() && window_.owner())
        window_.owner()->openURL(url);
}

}  // namespace kld::utility
