// A window's toolbar with items by identifier and a display mode.
#ifndef TRV_APPKIT_NSTOOLBAR_H
#define TRV_APPKIT_NSTOOLBAR_H

#include <QIcon>
#include <QString>
#include <QStringList>
#include <QToolBar>

#include <functional>

namespace appkit {

enum NSToolbarDisplayMode {
  NSToolbarDisplayModeDefault,
  NSToolbarDisplayModeIconAndLabel,
  NSToolbarDisplayModeIconOnly,
  NSToolbarDisplayModeLabelOnly,
};

class NSToolbar : public QToolBar {
 public:
  explicit NSToolbar(const QString& identifier, QWidget* parent = nullptr);
  const QString& identifier() const { return identifier_; }

  // Inserts an item before `index` (at the end when out of range); an
  // identifier already there is not added again (its item is answered).
  QAction* insertItem(const QString& itemIdentifier, const QString& label, const QIcon& icon,
                      std::function<void()> action, int index = -1);
  // An item showing a view (a search field, say).
  QAction* insertViewItem(const QString& itemIdentifier, QWidget* view, int index = -1);
  QAction* itemWithIdentifier(const QString& itemIdentifier) const;
  QStringList itemIdentifiers() const;
  void removeItem(const QString& itemIdentifier);

  void setDisplayMode(NSToolbarDisplayMode mode);
  NSToolbarDisplayMode displayMode() const { return mode_; }

 private:
  QAction* before(int index) const;
  QString identifier_;
  NSToolbarDisplayMode mode_ = NSToolbarDisplayModeDefault;
};

}  // namespace appkit

#endif
