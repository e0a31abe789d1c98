// A device window stays on the screen: a frame asked for (a saved place, a
// size its panes want) is moved, and made smaller when it must, so that the
// whole window, title bar included, stands in the screen's visible frame.
#ifndef TRV_QVUTILITY_KLDWINDOWPLACEMENT_H
#define TRV_QVUTILITY_KLDWINDOWPLACEMENT_H

#include <AppKit/Geometry.h>

class QWidget;

namespace kld::utility {

// The frame moved (and, larger than the visible frame, cut to it) into the
// visible frame; one that stands inside already is answered as it is. Both
// in the screen's coordinates, y upwards.
appkit::Rect KLDFrameOnScreen(const appkit::Rect& frame, const appkit::Rect& visible);
// The same for a window on the main screen.
void KLDKeepWindowOnScreen(QWidget* window);

}  // namespace kld::utility

#endif
