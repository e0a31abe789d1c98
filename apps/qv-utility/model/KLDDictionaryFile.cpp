#include "KLDDictionaryFile.h"

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFPropertyList.h>
#include <KLDCommonLib/KLDFunctions.h>

#include <QByteArray>
#include <QFile>

#include <CFOwner.h>

namespace kld::utility {

CFDictionaryRef KLDCopyDictionaryFile(const QString& path, const KLDDictionaryFileTexts& texts)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        KLDLog("%s: %s (%s)", texts.subject, texts.missing, qPrintable(path));
        return nullptr;
    }
    if (file.size() > kKLDMaxDictionaryFileBytes) {
        KLDLog("%s: %s is larger than %lld bytes; not read", texts.subject, qPrintable(path),
               static_cast<long long>(kKLDMaxDictionaryFileBytes));
        return nullptr;
    }
    const QByteArray bytes = file.read(kKLDMaxDictionaryFileBytes + 1);
    __CFOwner<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), static_cast<CFIndex>(bytes.size())));
    __CFOwner<CFPropertyListRef> list(
        data ? CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr) : nullptr);
    if (!list || CFGetTypeID(list) != CFDictionaryGetTypeID()) {
        KLDLog("%s: %s %s", texts.subject, qPrintable(path), texts.notDictionary);
        return nullptr;
    }
    return static_cast<CFDictionaryRef>(list.release());
}

}  // namespace kld::utility
