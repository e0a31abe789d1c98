#include "KLDWindowPlacement.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace kld::utility {

appkit::Rect KLDFrameOnScreen(const appkit::Rect& frame, const appkit::Rect& visible)
{
    if (visible.size.width <= 0 || visible.size.height <= 0)
        return frame;
    appkit::Rect placed = frame;
    placed.size.width = std::min(frame.size.width, visible.size.width);
    placed.size.height = std::min(frame.size.height, visible.size.height);
    // The top edge keeps its place when it can: a window cut shorter loses
    // its bottom.
    const double top = frame.origin.y + frame.size.height;
    const double visibleTop = visible.origin.y + visible.size.height;
    placed.origin.y = std::clamp(top, visible.origin.y + placed.size.height, visibleTop) - placed.size.height;
    placed.origin.x =
        std::clamp(frame.origin.x, visible.origin.x, visible.origin.x + visible.size.width - placed.size.width);
    return placed;
}

void KLDKeepWindowOnScreen(QWidget* window)
{
    if (!window)
        return;
    const appkit::Rect frame = appkit::Frame(window);
    appkit::Rect visible = appkit::MainScreenVisibleFrame();
    // At a fractional scale the screen's size in points is rounded up: its
    // last column and its bottom row of points lie partly off the screen.
    const double ratio = window->devicePixelRatioF();
    if (ratio != std::floor(ratio)) {
        visible.size.width -= 1;
        visible.origin.y += 1;
        visible.size.height -= 1;
    }
    const appkit::Rect placed = KLDFrameOnScreen(frame, visible);
    if (!(placed == frame))
        appkit::SetFrame(window, placed);
}

}  // namespace kld::utility
