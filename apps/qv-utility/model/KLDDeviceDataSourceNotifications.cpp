/*
 * Turns a device into a dictionary of CF strings for a notification's user info and reads it back
 * on the receiving side. Reading checks each type on the way, since user info is untyped, and
 * leaves to KLDDeviceInfo whether the collected texts make a device.
 */
#include "KLDDeviceDataSourceNotifications.h"

#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDConstants.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "KLDCFText.h"

namespace kld::utility {

namespace {

// A record is read up to this many pairs.
constexpr CFIndex kMaxPairs = 64;

}  // namespace

std::optional<KLDDeviceInfo> KLDDeviceOfNotification(CFDictionaryRef userInfo)
{
    // Missing user info and a missing key both arrive as null, which the record reader turns into
    // no device.
    return KLDDeviceOfRecordDictionary(userInfo ? CFDictionaryGetValue(userInfo, KLDCFString(kKLDDeviceUserInfoKey))
                                                : nullptr);
}

CFDictionaryRef KLDCreateDeviceRecordDictionary(const KLDDeviceInfo& device)
{
    CFMutableDictionaryRef dictionary =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    for (const auto& [key, value] : device.infoDictionary())
        CFDictionarySetValue(dictionary, KLDCFString(key), KLDCFString(value));
    return dictionary;
}

std::optional<KLDDeviceInfo> KLDDeviceOfRecordDictionary(CFTypeRef entry)
{
    if (!entry || CFGetTypeID(entry) != CFDictionaryGetTypeID())
        return std::nullopt;
    const auto dictionary = static_cast<CFDictionaryRef>(entry);
    const CFIndex count = CFDictionaryGetCount(dictionary);
    // CFDictionaryGetKeysAndValues writes every pair, so the buffers take the full count and the
    // limit applies to the loop below. Of 100 pairs, 100 are fetched and 64 looked at; which ones
    // is up to the dictionary's own order.
    std::vector<const void*> keys(static_cast<std::size_t>(count)), values(keys.size());
    CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
    KLDDeviceRecord record;
    // Pairs that are not text on both sides are skipped without rejecting the record, though they
    // count toward the limit.
    for (CFIndex k = 0; k < std::min(count, kMaxPairs); ++k)
        if (CFGetTypeID(keys[k]) == CFStringGetTypeID() && CFGetTypeID(values[k]) == CFStringGetTypeID())
            record[KLDUTF8(static_cast<CFStringRef>(keys[k]))] = KLDUTF8(static_cast<CFStringRef>(values[k]));
    return KLDDeviceInfo::deviceInfoWithDictionary(record);
}

}  // namespace kld::utility
