/*
 * Builds the application menu and the Window menu on a given menu bar, leaving what the items do
 * to the caller's functions. Titles come from the string table, and those that name the
 * application pass through KLDWithBundleName first. The application menu is filled once, the
 * Window menu anew before each showing.
 */
#include "KLDApplicationMenus.h"

#include <AppKit/BundleResources.h>
#include <AppKit/Menu.h>

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "KLDLocalizedText.h"

namespace kld::utility {

namespace {

}  // namespace

QString KLDApplicationName()
{
    return appkit::ApplicationName();
}

QString KLDWithBundleName(QString title, const QString& name)
{
    // With the name "Viewer", "Quit <<BUNDLE_NAME>>" becomes "Quit Viewer"; a title without the
    // mark comes back unchanged.
    return title.replace(QStringLiteral("<<BUNDLE_NAME>>"), name);
}

QMenu* KLDInsertApplicationMenu(QMenuBar* bar, const KLDApplicationMenuActions& actions)
{
    const QString name = KLDApplicationName();
    auto* menu = new QMenu(name, bar);
    appkit::AddMenuItem(menu, KLDWithBundleName(KLDLocalized("AboutItemTitle"), name), actions.about, {}, 0,
                        kKLDAboutItemTag);
    menu->addSeparator();
    QAction* preferences = appkit::AddMenuItem(menu, KLDLocalized("PreferencesItemTitle"), actions.preferences, {}, 0,
                                               kKLDPreferencesItemTag);
    preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    menu->addSeparator();
    appkit::AddMenuItem(menu, KLDWithBundleName(KLDLocalized("HideItemTitle"), name), actions.hide, QStringLiteral("h"),
                        appkit::NSCommandKeyMask, kKLDHideItemTag);
    appkit::AddMenuItem(menu, KLDWithBundleName(KLDLocalized("QuitItemTitle"), name), actions.quit, QStringLiteral("q"),
                        appkit::NSCommandKeyMask, kKLDQuitItemTag);
    const QList<QAction*> items = bar->actions();
    // Inserting before the first action puts the menu in front; on an empty bar the null action
    // makes insertMenu append.
    bar->insertMenu(items.isEmpty() ? nullptr : items.front(), menu);
    return menu;
}

QMenu* KLDAddWindowMenu(QMenuBar* bar, std::function<void(QMenu*)> fill)
{
    QMenu* menu = bar->addMenu(KLDLocalized("WindowMenuTitle"));
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, fill = std::move(fill)] {
        // Cleared first, as `fill` only adds items.
        menu->clear();
        fill(menu);
    });
    return menu;
}

}  // namespace kld::utility
