// Opening a window's web link: a "file" link as it is; any other that is
// not a whole "http" address is a path on the device's embedded web server
// (its base address) and opens only when that gives an address of another
// scheme than "ews"; without a base address it opens nothing.
#ifndef TRV_QVUTILITY_KLDWEBLINKS_H
#define TRV_QVUTILITY_KLDWEBLINKS_H

#include <QString>
#include <QUrl>

namespace kld::utility {

// The address a link opens, or an empty URL when it opens nothing.
QUrl KLDWebPageURL(const QString& link, const QString& baseEwsUrl);
// Opens it with the user's program; false when nothing was opened.
bool KLDOpenWebPage(const QString& link, const QString& baseEwsUrl);

}  // namespace kld::utility

#endif
