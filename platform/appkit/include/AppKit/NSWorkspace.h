// Opening a URL or a file with the user's program for it: xdg-open, or the
// program the environment variable TRV_URL_OPENER names (given the URL or
// the absolute path as its one argument, no shell). The program is started
// and left to run.
#ifndef TRV_APPKIT_NSWORKSPACE_H
#define TRV_APPKIT_NSWORKSPACE_H

#include <QString>
#include <QUrl>

namespace appkit {

// False for a URL without a scheme or a program that did not start.
bool OpenURL(const QUrl& url);
// False for a path that does not exist or a program that did not start.
bool OpenFile(const QString& path);

}  // namespace appkit

#endif
