#include "KLDWebLinks.h"

#include <AppKit/NSWorkspace.h>

namespace kld::utility {

QUrl KLDWebPageURL(const QString& link, const QString& baseEwsUrl)
{
    if (link.isEmpty())
        return {};
    if (link.startsWith(QStringLiteral("file")))
        return QUrl(link);
    const bool whole = link.startsWith(QStringLiteral("http"));
    // A path with no web server to be on (no device, or one without
    // a server) opens nothing.
    if (!whole && baseEwsUrl.isEmpty())
        return {};
    const QUrl url(whole ? link : baseEwsUrl + link);
    if (!url.isValid() || url.scheme() == QStringLiteral("ews"))
        return {};
    return url;
}

bool KLDOpenWebPage(const QString& link, const QString& baseEwsUrl)
{
    const QUrl url = KLDWebPageURL(link, baseEwsUrl);
    return !url.isEmpty() && appkit::OpenURL(url);
}

}  // namespace kld::utility
