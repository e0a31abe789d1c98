// The application's own menus in a device window's menu bar: the
// application menu (About, Preferences, Hide and Quit, titled with the
// application's name) before the window's Devices and View menus, and the
// Window menu after them, filled each time before it shows.
#ifndef TRV_QVUTILITY_KLDAPPLICATIONMENUS_H
#define TRV_QVUTILITY_KLDAPPLICATIONMENUS_H

#include <QString>

#include <functional>

class QMenu;
class QMenuBar;

namespace kld::utility {

// The menu items' tags.
inline constexpr int kKLDAboutItemTag = 110;
inline constexpr int kKLDPreferencesItemTag = 115;
inline constexpr int kKLDHideItemTag = 120;
inline constexpr int kKLDQuitItemTag = 130;

struct KLDApplicationMenuActions {
    std::function<void()> about, preferences, hide, quit;
};

// The main bundle's "CFBundleName" (the program's display name outside a
// bundle).
QString KLDApplicationName();
// A title of the string table with "<<BUNDLE_NAME>>" put in place of the
// application's name.
QString KLDWithBundleName(QString title, const QString& name);

// Puts the application menu first in the bar: "About <name>",
// "Preferences..." (Ctrl+,), "Hide <name>" (Ctrl+H) and "Quit <name>"
// (Ctrl+Q).
QMenu* KLDInsertApplicationMenu(QMenuBar* bar, const KLDApplicationMenuActions& actions);
// Appends the Window menu; `fill` makes its items before it shows.
QMenu* KLDAddWindowMenu(QMenuBar* bar, std::function<void(QMenu*)> fill);

}  // namespace kld::utility

#endif
