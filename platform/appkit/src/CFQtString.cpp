#include "AppKit/CFQtString.h"

#include <QByteArray>

#include <vector>

namespace appkit {

QString ToQString(CFStringRef text) {
  if (!text) return {};
  const CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(text), kCFStringEncodingUTF8) + 1;
  std::vector<char> buffer(static_cast<std::size_t>(size));
  if (!CFStringGetCString(text, buffer.data(), size, kCFStringEncodingUTF8)) return {};
  return QString::fromUtf8(buffer.data());
}

CFStringRef CreateCFString(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return CFStringCreateWithCString(nullptr, bytes.constData(), kCFStringEncodingUTF8);
}

}  // namespace appkit
