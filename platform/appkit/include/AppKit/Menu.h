// Menu items with tags and key equivalents, and their validation: before a
// menu shows, a validator set on it decides each item's enabled state.
#ifndef TRV_APPKIT_MENU_H
#define TRV_APPKIT_MENU_H

#include <QString>

#include <functional>

#include "AppKit/Keys.h"

class QAction;
class QMenu;

namespace appkit {

// Appends an item; `action` runs when it is chosen.
QAction* AddMenuItem(QMenu* menu, const QString& title, std::function<void()> action, const QString& keyEquivalent = {},
                     unsigned modifierMask = NSCommandKeyMask, int tag = 0);
void SetTag(QAction* item, int tag);
int Tag(const QAction* item);  // 0 when none was set
// The first item with the tag (null, -1 when none).
QAction* ItemWithTag(const QMenu* menu, int tag);
int IndexOfItemWithTag(const QMenu* menu, int tag);
void SetMenuValidator(QMenu* menu, std::function<bool(QAction* item)> validate);

}  // namespace appkit

#endif
