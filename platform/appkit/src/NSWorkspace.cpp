#include "AppKit/NSWorkspace.h"

#include <QFileInfo>
#include <QProcess>

#include <cstdlib>

namespace appkit {

namespace {

// The argument always starts with a scheme's letter or a slash, so the
// opener never reads it as an option.
bool Open(const QString& argument) {
  const char* chosen = std::getenv("TRV_URL_OPENER");
  const QString program = chosen && *chosen ? QString::fromLocal8Bit(chosen) : QStringLiteral("xdg-open");
  return QProcess::startDetached(program, {argument});
}

}  // namespace

bool OpenURL(const QUrl& url) {
  if (!url.isValid() || url.scheme().isEmpty()) return false;
  return Open(url.toString(QUrl::FullyEncoded));
}

bool OpenFile(const QString& path) {
  const QFileInfo file(path);
  if (path.isEmpty() || !file.exists()) return false;
  return Open(file.absoluteFilePath());
}

}  // namespace appkit
