/*
 * Saves a window's frame in the user defaults under a name and restores it from there.
 * SetFrameAutosaveName claims the name, restores any stored frame and then installs a FrameSaver,
 * which saves again as the window moves, changes size or hides. The stored text holds the window's
 * rectangle followed by the main screen's, and restoring reads only the first four numbers. A null
 * defaults argument means the standard user defaults throughout.
 */
#include "AppKit/NSWindow.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <cmath>
#include <map>

#include "AppKit/CFQtString.h"
#include "AppKit/Geometry.h"
#include "AppKit/NSUserDefaults.h"
#include <CoreFoundation/TRVCFOwner.h>

namespace appkit {

namespace {

constexpr const char* kNameProperty = "appkitFrameAutosaveName";

NSUserDefaults& Defaults(NSUserDefaults* given) { return given ? *given : NSUserDefaults::standardUserDefaults(); }

TRVCFOwner<CFStringRef> KeyFor(const QString& name) {
  return TRVCFOwner<CFStringRef>(CreateCFString(QStringLiteral("NSWindow Frame ") + name));
}

// Which window holds each name.
std::map<QString, QPointer<QWidget>>& Holders() {
  static std::map<QString, QPointer<QWidget>> holders;
  return holders;
}

// A child of its window, so it is destroyed with it. Defaults passed in explicitly are kept as a
// bare pointer and must live as long as the window.
class FrameSaver : public QObject {
 public:
  FrameSaver(QWidget* window, QString name, NSUserDefaults* defaults)
      : QObject(window), name_(std::move(name)), defaults_(defaults) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Hide) {
      auto* window = static_cast<QWidget*>(watched);
      // Moves and resizes of a window not on screen are ignored. A hide is saved whatever
      // isVisible says, as the window may already count as hidden.
      if (window->isVisible() || type == QEvent::Hide) SaveFrameUsingName(window, name_, defaults_);
    }
    return false;
  }

 private:
  QString name_;
  NSUserDefaults* defaults_;
};

}  // namespace

bool SetFrameAutosaveName(QWidget* window, const QString& name, NSUserDefaults* defaults) {
  if (!window || name.isEmpty()) return false;
  auto& holders = Holders();
  auto held = holders.find(name);
  // Only another living window blocks the name. The QPointer of a destroyed one reads as null,
  // which frees the name for reuse.
  if (held != holders.end() && held->second && held->second != window) return false;
  holders[name] = window;
  window->setProperty(kNameProperty, name);
  // Restored before the filter goes in, so this move and resize do not trigger a save. Having
  // nothing to restore is not a failure.
  SetFrameUsingName(window, name, defaults);
  window->installEventFilter(new FrameSaver(window, name, defaults));
  return true;
}

QString FrameAutosaveName(const QWidget* window) {
  return window ? window->property(kNameProperty).toString() : QString();
}

bool SetFrameUsingName(QWidget* window, const QString& name, NSUserDefaults* defaults) {
  if (!window) return false;
  TRVCFOwner<CFPropertyListRef> stored(Defaults(defaults).copyObjectForKey(KeyFor(name)));
  if (!stored || CFGetTypeID(stored) != CFStringGetTypeID()) return false;
  const QStringList fields = ToQString(static_cast<CFStringRef>(stored.get())).split(' ', Qt::SkipEmptyParts);
  if (fields.size() < 4) return false;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    v[i] = fields[i].toDouble(&ok);
    if (!ok || !std::isfinite(v[i])) return false;
  }
  if (v[2] <= 0 || v[3] <= 0) return false;
  SetFrame(window, MakeRect(v[0], v[1], v[2], v[3]));
  return true;
}

void SaveFrameUsingName(const QWidget* window, const QString& name, NSUserDefaults* defaults) {
  if (!window || name.isEmpty()) return;
  const Rect f = Frame(window), s = MainScreenFrame();
  // A 400 by 300 window at 100, 200 on a 1920 by 1080 screen at the origin gives "100 200 400 300
  // 0 0 1920 1080 ". The empty field after the last space is skipped on reading.
  const QString text = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 ")
                           .arg(std::lround(f.origin.x))
                           .arg(std::lround(f.origin.y))
                           .arg(std::lround(f.size.width))
                           .arg(std::lround(f.size.height))
                           .arg(std::lround(s.origin.x))
                           .arg(std::lround(s.origin.y))
                           .arg(std::lround(s.size.width))
                           .arg(std::lround(s.size.height));
  TRVCFOwner<CFStringRef> value(CreateCFString(text));
  TRVCFOwner<CFPropertyListRef> stored(Defaults(defaults).copyObjectForKey(KeyFor(name)));
  // An unchanged frame is not written again, which also spares observers a change notification.
  if (stored && CFEqual(stored, value)) return;
  Defaults(defaults).setObject(value, KeyFor(name));
}

}  // namespace appkit
