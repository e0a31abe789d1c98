// Geometry as the application code writes it: points, sizes and rectangles
// with the origin at the bottom left and y growing upwards, in a view's
// parent (a window's: the main screen). The functions here convert to and
// from Qt's top-left coordinates, so figures stay as written.
#ifndef TRV_APPKIT_GEOMETRY_H
#define TRV_APPKIT_GEOMETRY_H

#include <QRect>
#include <QString>

class QWidget;

namespace appkit {

struct Point {
  double x = 0, y = 0;
};
struct Size {
  double width = 0, height = 0;
};
struct Rect {
  Point origin;
  Size size;
};

inline Rect MakeRect(double x, double y, double width, double height) { return {{x, y}, {width, height}}; }
inline bool operator==(const Rect& a, const Rect& b) {
  return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
         a.size.height == b.size.height;
}

// Between a rectangle of a container `containerHeight` high and Qt's.
QRect ToQtRect(const Rect& rect, int containerHeight);
Rect FromQtRect(const QRect& rect, int containerHeight);

// A view's frame in its parent (a window's: its whole frame on the main
// screen, title bar included).
Rect Frame(const QWidget* view);
void SetFrame(QWidget* view, const Rect& frame);
// Moves a window so that its frame's top-left corner is there.
void SetFrameTopLeftPoint(QWidget* window, const Point& topLeft);
// The main screen's frame (origin 0, 0), and the part of it windows may
// take (panels left out).
Rect MainScreenFrame();
Rect MainScreenVisibleFrame();

// "{{x, y}, {w, h}}" and "{x, y}", and back (zero for text of another
// form).
QString StringFromRect(const Rect& rect);
Rect RectFromString(const QString& text);
QString StringFromPoint(const Point& point);
Point PointFromString(const QString& text);

}  // namespace appkit

#endif
