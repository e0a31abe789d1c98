// Keys as the application code names them: modifier masks (Command is
// Ctrl, Option is Alt, Control is Meta) and virtual key codes (51 is
// Backspace), turned into Qt's.
#ifndef TRV_APPKIT_KEYS_H
#define TRV_APPKIT_KEYS_H

#include <QKeySequence>
#include <QString>

class QKeyEvent;

namespace appkit {

enum : unsigned {
  NSShiftKeyMask = 1u << 17,
  NSControlKeyMask = 1u << 18,
  NSAlternateKeyMask = 1u << 19,
  NSCommandKeyMask = 1u << 20,
};

Qt::KeyboardModifiers ToQtModifiers(unsigned mask);
unsigned FromQtModifiers(Qt::KeyboardModifiers modifiers);
// The Qt key of a virtual key code (Qt::Key_unknown for one not known),
// and the key code of a key event (0xFFFF for none).
int QtKeyForKeyCode(unsigned short keyCode);
unsigned short KeyCodeOfEvent(const QKeyEvent& event);
// A menu item's key equivalent: one character with its modifiers (an
// upper-case letter adds Shift).
QKeySequence KeyEquivalent(const QString& key, unsigned mask = NSCommandKeyMask);

}  // namespace appkit

#endif
