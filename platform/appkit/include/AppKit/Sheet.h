// Sheets: a window-modal panel attached to a window, one at a time. A sheet
// begun on a window that shows one already waits, and is attached when
// that one ends.
#ifndef TRV_APPKIT_SHEET_H
#define TRV_APPKIT_SHEET_H

#include <functional>

class QWidget;

namespace appkit {

// Attaches `sheet` to `window` (or queues it), whose child it becomes
// (deleted with it when not before); when the sheet ends, `didEnd` gets
// the return code.
void BeginSheet(QWidget* sheet, QWidget* window, std::function<void(int returnCode)> didEnd = {});
// Hides the sheet and reports the code; the next waiting sheet follows.
// A sheet still waiting is taken off the queue with its report.
void EndSheet(QWidget* sheet, int returnCode = 0);
// The sheet attached to the window, or null.
QWidget* AttachedSheet(const QWidget* window);

}  // namespace appkit

#endif
