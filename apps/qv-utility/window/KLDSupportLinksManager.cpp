/*
 * Looks up link texts by key, first in a device's model configuration and then in the
 * application's links. CopyApplicationLinks reads the application's dictionary from the bundle,
 * and the manager built from it keeps its own reference.
 */
#include "KLDSupportLinksManager.h"

#include <AppKit/BundleResources.h>
#include <AppKit/CFQtString.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFPropertyListFile.h>
#include <CoreFoundation/CFString.h>
#include <KLDCommonLib/KLDFunctions.h>

#include <QFile>

namespace kld::utility {

namespace {

constexpr qint64 kMaxLinksFileSize = 64 * 1024;

QString TextOf(CFDictionaryRef links, const char* key)
{
    // The type is checked here because linkForKey casts the configuration's value without looking
    // at it.
    if (!links || CFGetTypeID(links) != CFDictionaryGetTypeID())
        return {};
    TRVCFOwner<CFStringRef> name(appkit::CreateCFString(QString::fromLatin1(key)));
    const void* value = CFDictionaryGetValue(links, name);
    return value && CFGetTypeID(value) == CFStringGetTypeID() ? appkit::ToQString(static_cast<CFStringRef>(value))
                                                              : QString();
}

}  // namespace

KLDSupportLinksManager::KLDSupportLinksManager(CFDictionaryRef links)
    : links_(links ? static_cast<CFDictionaryRef>(CFRetain(links)) : nullptr)
{
}

// The caller owns the result and must release it, even after giving it to the constructor, which
// retains it separately. A bundle without the file gives null and no log line.
CFDictionaryRef KLDSupportLinksManager::CopyApplicationLinks(CFBundleRef bundle)
{
    const QString path = appkit::PathForResource(QStringLiteral("SupportLinks"), QStringLiteral("plist"), bundle);
    if (path.isEmpty())
        return nullptr;
    CFErrorRef rawError = nullptr;
    CFDictionaryRef links = CFPropertyListCreateDictionaryWithFile(QFile::encodeName(path).constData(),
                                                                   static_cast<CFIndex>(kMaxLinksFileSize), &rawError);
    // Takes ownership of the error, so it is released on each way out.
    const TRVCFOwner<CFErrorRef> error(rawError);
    if (!links) {
        if (error && CFErrorGetCode(error) == kCFPropertyListReadStreamError)
            KLDLog("Support links: %s cannot be read or is larger than %lld bytes", qPrintable(path),
                   static_cast<long long>(kMaxLinksFileSize));
        else
            KLDLog("Support links: %s holds no dictionary of links", qPrintable(path));
    }
    return links;
}

QString KLDSupportLinksManager::linkForKey(const char* key, CFDictionaryRef modelConfiguration) const
{
    if (modelConfiguration && CFGetTypeID(modelConfiguration) == CFDictionaryGetTypeID()) {
        const void* own = CFDictionaryGetValue(modelConfiguration, CFSTR("SupportLinks"));
        const QString link = own ? TextOf(static_cast<CFDictionaryRef>(own), key) : QString();
        // The fallback works for each key: a device dictionary that lacks this key, or has an
        // empty text for it, gets the application's link.
        if (!link.isEmpty())
            return link;
    }
    return TextOf(links_, key);
}

}  // namespace kld::utility
