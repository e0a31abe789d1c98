/*
 * Builds menus whose items carry an integer tag and have their enabled state set anew each time
 * the menu is about to show. The tag is a dynamic property of the action, so it lives and goes
 * with the item.
 */
#include "AppKit/Menu.h"

#include <QAction>
#include <QMenu>

#include <utility>

namespace appkit {

namespace {
constexpr const char* kTagProperty = "appkitTag";
}

QAction* AddMenuItem(QMenu* menu, const QString& title, std::function<void()> action, const QString& keyEquivalent,
                     unsigned modifierMask, int tag) {
  QAction* item = menu->addAction(title);
  if (!keyEquivalent.isEmpty()) item->setShortcut(KeyEquivalent(keyEquivalent, modifierMask));
  SetTag(item, tag);
  // The item is also the connection's context, so the callback is dropped when the item is
  // deleted.
  if (action) QObject::connect(item, &QAction::triggered, item, [run = std::move(action)] { run(); });
  return item;
}

void SetTag(QAction* item, int tag) { item->setProperty(kTagProperty, tag); }

int Tag(const QAction* item) { return item ? item->property(kTagProperty).toInt() : 0; }

QAction* ItemWithTag(const QMenu* menu, int tag) {
  const int index = IndexOfItemWithTag(menu, tag);
  return index < 0 ? nullptr : menu->actions().at(index);
}

// The first match wins. An item never given a tag reads as 0, so a search for 0 can find a
// separator.
int IndexOfItemWithTag(const QMenu* menu, int tag) {
  const QList<QAction*> items = menu->actions();
  for (int i = 0; i < items.size(); ++i) {
    if (Tag(items[i]) == tag) return i;
  }
  return -1;
}

// The validator is called without a check, so it must not be empty.
void SetMenuValidator(QMenu* menu, std::function<bool(QAction*)> validate) {
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, validate = std::move(validate)] {
    for (QAction* item : menu->actions()) {
      if (!item->isSeparator()) item->setEnabled(validate(item));
    }
  });
}

}  // namespace appkit
