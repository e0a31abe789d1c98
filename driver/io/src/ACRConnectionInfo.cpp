/*
 * Finds a connection description in the bundle's "Connections" dictionary, by name or by a test.
 * FindByName reads the one entry directly, while FindByXMLKey and FindByURIScheme hand a test to
 * FindIf, which reads the entries one after another. FindIf answers null when nothing fits; the
 * other three raise AQVNotFoundException instead.
 */
#include <io/IConnectionInfo.h>

#include "AConnectionInfo.h"

#include <trvutils/AQVException.h>

#include <CoreFoundation/CoreFoundation.h>

#include <algorithm>
#include <vector>

using trvutils::AQVString;

std::unique_ptr<IConnectionInfo> ACRConnectionInfo::FindByName(AQVString const& name, trvutils::ABundle const& bundle)
{
    // A missing dictionary, a missing entry and a malformed entry all reach the caller as the same
    // not-found exception.
    try {
        auto info = std::make_unique<AConnectionInfo>();
        info->InitializeWithConnectionName(name, bundle);
        return info;
    } catch (...) {
        throw trvutils::AQVNotFoundException("Cannot find connection info object for specified name");
    }
}

std::unique_ptr<IConnectionInfo> ACRConnectionInfo::FindIf(IConnectionInfoLookup const& test,
                                                           trvutils::ABundle const& bundle)
{
    CFDictionaryRef connections = ConnectionsOf(bundle);
    if (connections == nullptr)
        return nullptr;
    CFIndex const count = CFDictionaryGetCount(connections);
    std::vector<void const*> keys(static_cast<std::size_t>(count));
    CFDictionaryGetKeysAndValues(connections, keys.data(), nullptr);
    std::vector<AQVString> names;
    // Keys that are not strings cannot name a connection and are left out before the cast.
    for (void const* key : keys)
        if (key != nullptr && CFGetTypeID(key) == CFStringGetTypeID())
            names.emplace_back(static_cast<CFStringRef>(key));
    // Name order, so the same bundle always gives the same answer.
    std::sort(names.begin(), names.end(), [](AQVString const& a, AQVString const& b) {
        return CFStringCompare(a.GetCFString(), b.GetCFString(), 0) == kCFCompareLessThan;
    });
    for (AQVString const& name : names) {
        auto info = std::make_unique<AConnectionInfo>();
        try {
            // An entry that cannot be read whole is passed over, so one bad entry does not hide
            // the others.
            info->InitializeWithConnectionName(name, bundle);
        } catch (...) {
            continue;
        }
        // The first match wins: if "Net" and "USB" both pass the test, "Net" is returned because
        // it sorts first.
        if (test(*info))
            return info;
    }
    return nullptr;
}

std::unique_ptr<IConnectionInfo> ACRConnectionInfo::FindByXMLKey(AQVString const& key, trvutils::ABundle const& bundle)
{
    auto info = FindIf(AConnectionInfoLookupByXMLKey(key), bundle);
    if (info == nullptr)
        throw trvutils::AQVNotFoundException("Cannot find connection info object for specified XML key");
    return info;
}

std::unique_ptr<IConnectionInfo> ACRConnectionInfo::FindByURIScheme(AQVString const& scheme,
                                                                    trvutils::ABundle const& bundle)
{
    auto info = FindIf(AConnectionInfoLookupByURIScheme(scheme), bundle);
    if (info == nullptr)
        throw trvutils::AQVNotFoundException("Cannot find connection info object for specified URI scheme");
    return info;
}
