/*
 * Completes a relative link with the given base address, passes file and http links through whole,
 * and opens the result; an empty, invalid or ews address opens nothing and returns false.
 */
#include "KLDWebLinks.h"

#include <AppKit/NSWorkspace.h>

QUrl KLDWebPageURL(const QString& link, const QString& baseEwsUrl)
{
    if (link.isEmpty())
        return {};
    if (link.startsWith(QStringLiteral("file")))
        return QUrl(link);
    const QUrl url(link.startsWith(QStringLiteral("http")) ? link : baseEwsUrl + link);
    if (!url.isValid() || url.scheme() == QStringLiteral("ews"))
        return {};
    return url;
}

bool KLDOpenWebPage(const QString& link, const QString& baseEwsUrl)
{
    const QUrl url = KLDWebPageURL(link, baseEwsUrl);
    return !url.isEmpty() && appkit::OpenURL(url);
}
