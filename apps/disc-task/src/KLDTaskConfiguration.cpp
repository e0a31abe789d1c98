/*
 * Loads a property list file as Qt variants and finds one plug-in's description for one printer
 * model in it. The whole list is converted first, recursively, and the search then runs on plain
 * Qt maps and lists. A model or plug-in that is not found gives an empty map, so a caller sees the
 * same result for both.
 */
#include "DiscTask/KLDTaskConfiguration.h"

#include <AppKit/CFQtString.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFPropertyListFile.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <QFile>
#include <QVariantList>
#include <QVariantMap>

#include <vector>

namespace disctask {

// Tests the CF type ID before each cast, as CF objects carry their type only at run time. Null and
// types without a branch, such as dates, give an invalid QVariant, also as elements of a list or
// map.
QVariant VariantFromPropertyList(CFTypeRef value)
{
    if (!value)
        return {};
    const CFTypeID type = CFGetTypeID(value);
    if (type == CFStringGetTypeID())
        return appkit::ToQString(static_cast<CFStringRef>(value));
    // CFBoolean has a type ID of its own, so true stays a bool and does not become the number 1.
    if (type == CFBooleanGetTypeID())
        return static_cast<bool>(CFBooleanGetValue(static_cast<CFBooleanRef>(value)));
    if (type == CFNumberGetTypeID()) {
        auto number = static_cast<CFNumberRef>(value);
        if (CFNumberIsFloatType(number)) {
            double real = 0;
            CFNumberGetValue(number, kCFNumberDoubleType, &real);
            return real;
        }
        long long integer = 0;
        CFNumberGetValue(number, kCFNumberLongLongType, &integer);
        return integer;
    }
    if (type == CFDataGetTypeID()) {
        auto data = static_cast<CFDataRef>(value);
        // This QByteArray constructor copies the bytes, so the variant may outlive the CFData.
        return QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), CFDataGetLength(data));
    }
    if (type == CFArrayGetTypeID()) {
        QVariantList list;
        auto array = static_cast<CFArrayRef>(value);
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
            list.push_back(VariantFromPropertyList(CFArrayGetValueAtIndex(array, i)));
        return list;
    }
    if (type == CFDictionaryGetTypeID()) {
        auto dictionary = static_cast<CFDictionaryRef>(value);
        const CFIndex count = CFDictionaryGetCount(dictionary);
        // CFDictionaryGetKeysAndValues fills plain arrays without checking their size, so both
        // need a slot for each pair. The pointers are borrowed from the dictionary.
        std::vector<const void*> keys(static_cast<size_t>(count));
        std::vector<const void*> values(static_cast<size_t>(count));
        CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
        QVariantMap map;
        // QVariantMap is keyed by QString, so a pair whose key is no string is left out.
        for (CFIndex i = 0; i < count; ++i)
            if (keys[static_cast<size_t>(i)] && CFGetTypeID(keys[static_cast<size_t>(i)]) == CFStringGetTypeID())
                map.insert(appkit::ToQString(static_cast<CFStringRef>(keys[static_cast<size_t>(i)])),
                           VariantFromPropertyList(values[static_cast<size_t>(i)]));
        return map;
    }
    return {};
}

QVariantMap PluginDescription(const QString& path, const QString& model, const QString& plugin)
{
    // Far more than a model's description of its task plug-ins holds.
    constexpr CFIndex kMaxDescriptionBytes = 16 * 1024 * 1024;
    TRVCFOwner<CFPropertyListRef> plist(CFPropertyListCreateWithFile(
        QFile::encodeName(path).constData(), kMaxDescriptionBytes, kCFPropertyListImmutable, nullptr));
    const QVariantMap models = VariantFromPropertyList(plist).toMap();
    // toMap and toList give empty containers for a missing or differently typed value, so an
    // unknown model just means no rounds of the loop. Of two entries with the same name the first
    // wins.
    for (const QVariant& entry : models.value(model).toMap().value(QStringLiteral("Plugins")).toList())
        if (entry.toMap().value(QStringLiteral("PluginName")).toString() == plugin)
            return entry.toMap();
    return {};
}

}  // namespace disctask
