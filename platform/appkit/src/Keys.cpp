/*
 * Translates modifier masks, key codes and menu key equivalents between AppKit's conventions and
 * Qt's. Command pairs with Qt's Control and Control with Qt's Meta, the pairing Qt itself uses on
 * macOS; the two modifier functions must keep the same pairs to stay inverse.
 */
#include "AppKit/Keys.h"

#include <QKeyEvent>

#include <iterator>

namespace appkit {

namespace {

struct KeyCode {
  unsigned short code;
  int key;
};
// Searched by code and by key, first match first, so each code and each key must stand here once.
constexpr KeyCode kKeyCodes[] = {
    {36, Qt::Key_Return},    {48, Qt::Key_Tab},   {49, Qt::Key_Space},   {51, Qt::Key_Backspace}, {53, Qt::Key_Escape},
    {76, Qt::Key_Enter},     {115, Qt::Key_Home}, {116, Qt::Key_PageUp}, {117, Qt::Key_Delete},   {119, Qt::Key_End},
    {121, Qt::Key_PageDown}, {123, Qt::Key_Left}, {124, Qt::Key_Right},  {125, Qt::Key_Down},     {126, Qt::Key_Up},
};

}  // namespace

Qt::KeyboardModifiers ToQtModifiers(unsigned mask) {
  Qt::KeyboardModifiers m;
  if (mask & NSShiftKeyMask) m |= Qt::ShiftModifier;
  if (mask & NSControlKeyMask) m |= Qt::MetaModifier;
  if (mask & NSAlternateKeyMask) m |= Qt::AltModifier;
  if (mask & NSCommandKeyMask) m |= Qt::ControlModifier;
  return m;
}

unsigned FromQtModifiers(Qt::KeyboardModifiers m) {
  unsigned mask = 0;
  if (m & Qt::ShiftModifier) mask |= NSShiftKeyMask;
  if (m & Qt::MetaModifier) mask |= NSControlKeyMask;
  if (m & Qt::AltModifier) mask |= NSAlternateKeyMask;
  if (m & Qt::ControlModifier) mask |= NSCommandKeyMask;
  return mask;
}

int QtKeyForKeyCode(unsigned short keyCode) {
  for (const KeyCode& k : kKeyCodes) {
    if (k.code == keyCode) return k.key;
  }
  return Qt::Key_unknown;
}

unsigned short KeyCodeOfEvent(const QKeyEvent& event) {
  for (const KeyCode& k : kKeyCodes) {
    if (k.key == event.key()) return k.code;
  }
  // No entry of the table has this value; it is also the answer for letters and digits, which the
  // table leaves out.
  return 0xFFFF;
}

QKeySequence KeyEquivalent(const QString& key, unsigned mask) {
  if (key.size() != 1) return {};
  // An upper-case letter is typed with Shift.
  if (key[0].isLetter() && key[0].isUpper()) mask |= NSShiftKeyMask;
  // Qt names letter keys in upper case, so "s" and "S" both parse to the S key; with Command, "s"
  // gives Ctrl+S and "S" gives Ctrl+Shift+S through the mask above.
  const QKeySequence single(key.toUpper());
  if (single.count() != 1) return {};
  return QKeySequence(QKeyCombination(ToQtModifiers(mask), single[0].key()));
}

}  // namespace appkit
