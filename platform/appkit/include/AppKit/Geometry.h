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

struct NSPoint {
  double x = 0, y = 0;
};
struct NSSize {
  double width = 0, height = 0;
};
struct NSRect {
  NSPoint origin;
  NSSize size;
};

inline NSRect NSMakeRect(double x, double y, double width, double height) { return {{x, y}, {width, height}}; }
inline bool operator==(const NSRect& a, const NSRect& b) {
  return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
         a.size.height == b.size.height;
}

// Between a rectangle of a container `containerHeight` high and Qt's.
QRect ToQtRect(const NSRect& rect, int containerHeight);
NSRect FromQtRect(const QRect& rect, int containerHeight);

// A view's frame in its parent (a window's: its whole frame on the main
// screen, title bar included).
NSRect Frame(const QWidget* view);
void SetFrame(QWidget* view, const NSRect& frame);
// The main screen's frame (origin 0, 0).
NSRect MainScreenFrame();

// "{{x, y}, {w, h}}" and back (a zero rectangle for text of another form).
QString NSStringFromRect(const NSRect& rect);
NSRect NSRectFromString(const QString& text);

}  // namespace appkit

#endif
