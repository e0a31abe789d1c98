// Windows' frames kept under an autosave name in the user defaults, as
// "NSWindow Frame <name>": "x y w h sx sy sw sh " (the frame, then the main
// screen's, y upwards, whole points).
#ifndef TRV_APPKIT_NSWINDOW_H
#define TRV_APPKIT_NSWINDOW_H

#include <QString>

class QWidget;

namespace appkit {

class NSUserDefaults;

// Gives the window the name: its frame comes from the stored one, if any,
// and is stored whenever it moves, changes size or hides. False when
// another window has the name already (the window keeps none).
bool SetFrameAutosaveName(QWidget* window, const QString& name, NSUserDefaults* defaults = nullptr);
QString FrameAutosaveName(const QWidget* window);
// Sets the frame stored under the name; false when there is none usable.
bool SetFrameUsingName(QWidget* window, const QString& name, NSUserDefaults* defaults = nullptr);
void SaveFrameUsingName(const QWidget* window, const QString& name, NSUserDefaults* defaults = nullptr);

}  // namespace appkit

#endif
