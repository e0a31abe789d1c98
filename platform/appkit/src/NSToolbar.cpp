/*
 * Builds a fixed toolbar whose items are found by an identifier stored as a dynamic property on
 * the QAction. Both insert methods look the identifier up first and return an existing item
 * unchanged, so they never add a second item under the same one. Lookups walk the toolbar's own
 * action list, which is the single record of the items and their order.
 */
#include "AppKit/NSToolbar.h"

#include <QAction>

#include <utility>

namespace appkit {

namespace {
constexpr const char* kIdentifierProperty = "appkitItemIdentifier";
}

NSToolbar::NSToolbar(const QString& identifier, QWidget* parent) : QToolBar(parent), identifier_(identifier) {
  setObjectName(identifier);
  setMovable(false);
  setDisplayMode(NSToolbarDisplayModeDefault);
}

// Null makes Qt's insert calls append. With three items, index 1 inserts before the second, while
// 3 or -1 adds at the end.
QAction* NSToolbar::before(int index) const {
  const QList<QAction*> items = actions();
  return index >= 0 && index < items.size() ? items[index] : nullptr;
}

QAction* NSToolbar::insertItem(const QString& itemIdentifier, const QString& label, const QIcon& icon,
                               std::function<void()> action, int index) {
  if (QAction* there = itemWithIdentifier(itemIdentifier)) return there;
  auto* item = new QAction(icon, label, this);
  item->setProperty(kIdentifierProperty, itemIdentifier);
  item->setToolTip(label);
  if (action) connect(item, &QAction::triggered, item, [run = std::move(action)] { run(); });
  insertAction(before(index), item);
  return item;
}

QAction* NSToolbar::insertViewItem(const QString& itemIdentifier, QWidget* view, int index) {
  // On a duplicate the given view is not added and its ownership stays as it was.
  if (QAction* there = itemWithIdentifier(itemIdentifier)) return there;
  QAction* item = insertWidget(before(index), view);
  item->setProperty(kIdentifierProperty, itemIdentifier);
  return item;
}

QAction* NSToolbar::itemWithIdentifier(const QString& itemIdentifier) const {
  for (QAction* item : actions()) {
    if (item->property(kIdentifierProperty).toString() == itemIdentifier) return item;
  }
  return nullptr;
}

QStringList NSToolbar::itemIdentifiers() const {
  QStringList identifiers;
  for (QAction* item : actions())
    identifiers << item->property(kIdentifierProperty).toString();
  return identifiers;
}

void NSToolbar::removeItem(const QString& itemIdentifier) {
  if (QAction* item = itemWithIdentifier(itemIdentifier)) {
    removeAction(item);
    // Deleted later rather than at once, since the removal may be running inside this action's own
    // triggered handler.
    item->deleteLater();
  }
}

void NSToolbar::setDisplayMode(NSToolbarDisplayMode mode) {
  mode_ = mode;
  switch (mode) {
    case NSToolbarDisplayModeIconOnly:
      setToolButtonStyle(Qt::ToolButtonIconOnly);
      break;
    case NSToolbarDisplayModeLabelOnly:
      setToolButtonStyle(Qt::ToolButtonTextOnly);
      break;
    default:
      setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
      break;
  }
}

}  // namespace appkit
