#include "KLDSupportLinksManager.h"

#include <AppKit/BundleResources.h>
#include <AppKit/CFQtString.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFString.h>
#include <KLDCommonLib/KLDFunctions.h>

#include <QFile>

namespace kld::utility {

namespace {

constexpr qint64 kMaxLinksFileSize = 64 * 1024;

QString TextOf(CFDictionaryRef links, const char* key)
{
    if (!links || CFGetTypeID(links) != CFDictionaryGetTypeID())
        return {};
    __CFOwner<CFStringRef> name(appkit::CreateCFString(QString::fromLatin1(key)));
    const void* value = CFDictionaryGetValue(links, name);
    return value && CFGetTypeID(value) == CFStringGetTypeID() ? appkit::ToQString(static_cast<CFStringRef>(value))
                                                              : QString();
}

}  // namespace

KLDSupportLinksManager::KLDSupportLinksManager(CFDictionaryRef links)
    : links_(links ? static_cast<CFDictionaryRef>(CFRetain(links)) : nullptr)
{
}

CFDictionaryRef KLDSupportLinksManager::CopyApplicationLinks(CFBundleRef bundle)
{
    const QString path = appkit::PathForResource(QStringLiteral("SupportLinks"), QStringLiteral("plist"), bundle);
    if (path.isEmpty())
        return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxLinksFileSize) {
        KLDLog("Support links: %s cannot be read or is larger than %lld bytes", qPrintable(path),
               static_cast<long long>(kMaxLinksFileSize));
        return nullptr;
    }
    const QByteArray bytes = file.read(kMaxLinksFileSize);
    __CFOwner<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), static_cast<CFIndex>(bytes.size())));
    CFPropertyListRef plist = CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr);
    if (!plist || CFGetTypeID(plist) != CFDictionaryGetTypeID()) {
        KLDLog("Support links: %s holds no dictionary of links", qPrintable(path));
        if (plist)
            CFRelease(plist);
        return nullptr;
    }
    return static_cast<CFDictionaryRef>(plist);
}

QString KLDSupportLinksManager::linkForKey(const char* key, CFDictionaryRef modelConfiguration) const
{
    if (modelConfiguration && CFGetTypeID(modelConfiguration) == CFDictionaryGetTypeID()) {
        const void* own = CFDictionaryGetValue(modelConfiguration, CFSTR("SupportLinks"));
        const QString link = own ? TextOf(static_cast<CFDictionaryRef>(own), key) : QString();
        if (!link.isEmpty())
            return link;
    }
    return TextOf(links_, key);
}

}  // namespace kld::utility
