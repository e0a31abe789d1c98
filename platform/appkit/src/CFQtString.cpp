/*
 * Converts between CFString and QString by way of UTF-8; a created CFString is the caller's to
 * release, and unreadable text becomes an empty QString.
 */
#include "AppKit/CFQtString.h"

#include <QByteArray>

#include <CFStringText.h>

#include <string>

namespace appkit {

QString ToQString(CFStringRef text) {
  std::string utf8;
  if (!cftext::CString(text, utf8)) return {};
  return QString::fromUtf8(utf8.c_str());
}

CFStringRef CreateCFString(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return CFStringCreateWithCString(nullptr, bytes.constData(), kCFStringEncodingUTF8);
}

}  // namespace appkit
