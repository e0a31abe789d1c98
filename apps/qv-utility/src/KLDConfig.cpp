/*
 * Reads a property list of model configurations and picks one model's entry out of it. The bundle
 * variant merely finds the path and leaves the work to the path variant. A null from the reader
 * can be passed straight to the lookup, which answers null in turn. Both hand out references the
 * caller has to release.
 */
#include "KLDConfig.h"

#include <AppKit/BundleResources.h>
#include <AppKit/CFQtString.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFString.h>
#include <KLDCommonLib/KLDFunctions.h>

#include <QByteArray>
#include <QFile>

#include <CFOwner.h>

namespace {

// 1 << 20 is 1048576 bytes; a file of exactly that size is still read.
constexpr qint64 kMaxConfigurationsBytes = 1 << 20;

}  // namespace

CFDictionaryRef KLDCopyModelConfigurationsAtPath(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        KLDLog("Model configurations: none found (%s)", qPrintable(path));
        return nullptr;
    }
    if (file.size() > kMaxConfigurationsBytes) {
        KLDLog("Model configurations: %s is larger than %lld bytes; not read", qPrintable(path),
               static_cast<long long>(kMaxConfigurationsBytes));
        return nullptr;
    }
    // The read has its own bound, since the size was taken earlier and the file may have grown
    // since.
    const QByteArray bytes = file.read(kMaxConfigurationsBytes + 1);
    __CFOwner<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), static_cast<CFIndex>(bytes.size())));
    __CFOwner<CFPropertyListRef> list(
        data ? CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr) : nullptr);
    // A property list may have another type at the top, such as an array, so the type is checked
    // before the cast.
    if (!list || CFGetTypeID(list) != CFDictionaryGetTypeID()) {
        KLDLog("Model configurations: %s holds no dictionary of models", qPrintable(path));
        return nullptr;
    }
    // Gives the owner's reference to the caller instead of releasing it on return.
    return static_cast<CFDictionaryRef>(list.release());
}

CFDictionaryRef KLDCopyModelConfigurations(CFBundleRef bundle)
{
    return KLDCopyModelConfigurationsAtPath(appkit::PathForResource("ModelConfigurations", "plist", bundle));
}

CFDictionaryRef KLDCopyConfigurationForPrinterModel(CFDictionaryRef configurations, const std::string& model)
{
    if (!configurations || model.empty())
        return nullptr;
    __CFOwner<CFStringRef> name(appkit::CreateCFString(QString::fromStdString(model)));
    const void* entry = CFDictionaryGetValue(configurations, name);
    if (!entry)
        return nullptr;
    if (CFGetTypeID(entry) != CFDictionaryGetTypeID()) {
        KLDLog("Model configurations: the entry of %s is no dictionary", model.c_str());
        return nullptr;
    }
    // The entry belongs to the dictionary; the extra reference lets the caller keep it after the
    // configurations are released.
    return static_cast<CFDictionaryRef>(CFRetain(entry));
}
