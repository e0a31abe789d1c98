/*
 * Converts between rects measured from the lower left with y upwards and Qt's, measured from the
 * upper left with y downwards, and writes and reads rects and points as text. The flip needs the
 * container's height: the parent's for a child widget, the primary screen's for a window. Both
 * directions must use the same height, or a frame read and set again would move.
 */
#include "AppKit/Geometry.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace appkit {

namespace {

int Round(double v) { return static_cast<int>(std::lround(v)); }

int ScreenHeight() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 0;
}

int ContainerHeight(const QWidget* view) {
  return view->isWindow() || !view->parentWidget() ? ScreenHeight() : view->parentWidget()->height();
}

}  // namespace

QRect ToQtRect(const Rect& rect, int containerHeight) {
  const int height = Round(rect.size.height);
  // In a container 600 high, a rect at y 100 with height 50 gets its top at 600 - 100 - 50 = 450.
  return QRect(Round(rect.origin.x), containerHeight - Round(rect.origin.y) - height, Round(rect.size.width), height);
}

Rect FromQtRect(const QRect& rect, int containerHeight) {
  return MakeRect(rect.x(), containerHeight - rect.y() - rect.height(), rect.width(), rect.height());
}

Rect Frame(const QWidget* view) {
  // A window is measured with its decoration, which SetFrame takes off again; a child widget has
  // none.
  return FromQtRect(view->isWindow() ? view->frameGeometry() : view->geometry(), ContainerHeight(view));
}

void SetFrame(QWidget* view, const Rect& frame) {
  const QRect target = ToQtRect(frame, ContainerHeight(view));
  if (!view->isWindow()) {
    view->setGeometry(target);
    return;
  }
  // The window's frame less its decoration gives the geometry Qt sets.
  const QRect outer = view->frameGeometry(), inner = view->geometry();
  // These are the widths of the decoration. With a title bar of 30 and a target top of 200, the
  // content is set at 230. QRect's right() and bottom() lie one short of the true edge, but on
  // both rects, so the differences come out right.
  const int left = inner.x() - outer.x(), top = inner.y() - outer.y();
  const int right = outer.right() - inner.right(), bottom = outer.bottom() - inner.bottom();
  view->setGeometry(target.adjusted(left, top, -right, -bottom));
}

void SetFrameTopLeftPoint(QWidget* window, const Point& topLeft) {
  const Rect frame = Frame(window);
  // With y upwards the origin is the lower edge: a top at 500 and a height of 200 give y 300.
  SetFrame(window, MakeRect(topLeft.x, topLeft.y - frame.size.height, frame.size.width, frame.size.height));
}

Rect MainScreenVisibleFrame() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Flipped with the full screen height, not the available one: on a screen 1080 high, an area
  // from 30 down with height 1000 gets y 1080 - 30 - 1000 = 50.
  return screen ? FromQtRect(screen->availableGeometry(), screen->geometry().height()) : Rect{};
}

Rect MainScreenFrame() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? MakeRect(0, 0, screen->geometry().width(), screen->geometry().height()) : Rect{};
}

QString StringFromRect(const Rect& r) {
  // Seventeen significant digits are enough for a double to be read back exactly.
  return QStringLiteral("{{%1, %2}, {%3, %4}}")
      .arg(r.origin.x, 0, 'g', 17)
      .arg(r.origin.y, 0, 'g', 17)
      .arg(r.size.width, 0, 'g', 17)
      .arg(r.size.height, 0, 'g', 17);
}

Rect RectFromString(const QString& text) {
  static const QRegularExpression form(QStringLiteral(
      R"(^\{\{\s*([-0-9.eE+]+)\s*,\s*([-0-9.eE+]+)\s*\}\s*,\s*\{\s*([-0-9.eE+]+)\s*,\s*([-0-9.eE+]+)\s*\}\}$)"));
  const QRegularExpressionMatch m = form.match(text.trimmed());
  // The whole text must have the form, spaces aside; otherwise the result is a default Rect, which
  // callers cannot tell from a stored one of the same value.
  if (!m.hasMatch()) return {};
  return MakeRect(m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                  m.captured(4).toDouble());
}

QString StringFromPoint(const Point& p) { return QStringLiteral("{%1, %2}").arg(p.x, 0, 'g', 17).arg(p.y, 0, 'g', 17); }

Point PointFromString(const QString& text) {
  static const QRegularExpression form(QStringLiteral(R"(^\{\s*([-0-9.eE+]+)\s*,\s*([-0-9.eE+]+)\s*\}$)"));
  const QRegularExpressionMatch m = form.match(text.trimmed());
  if (!m.hasMatch()) return {};
  return Point{m.captured(1).toDouble(), m.captured(2).toDouble()};
}

}  // namespace appkit
