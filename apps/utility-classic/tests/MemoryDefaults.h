// User defaults kept in memory for the recent printers' tests and fuzzers:
// each value stored is an immutable copy of what the caller gave.
#ifndef TRV_UTILITYCLASSIC_TESTS_MEMORYDEFAULTS_H
#define TRV_UTILITYCLASSIC_TESTS_MEMORYDEFAULTS_H

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <map>
#include <string>

#include "UtilityClassic/KLDRecentPrinters.h"

namespace kldclassic::test {

class MemoryDefaults : public KLDDefaultsStore {
public:
    CFPropertyListRef copyValue(CFStringRef key) const override
    {
        const auto found = values_.find(Key(key));
        return found == values_.end() ? nullptr : CFRetain(found->second.get());
    }
    void setValue(CFPropertyListRef value, CFStringRef key) override
    {
        const std::string k = Key(key);
        values_.erase(k);
        if (CFPropertyListRef copy =
                value ? CFPropertyListCreateDeepCopy(nullptr, value, kCFPropertyListImmutable) : nullptr)
            values_.emplace(k, copy);
    }

private:
    static std::string Key(CFStringRef key)
    {
        char text[256] = {};
        CFStringGetCString(key, text, sizeof text, kCFStringEncodingUTF8);
        return text;
    }
    std::map<std::string, TRVCFOwner<CFPropertyListRef>> values_;
};

}  // namespace kldclassic::test

#endif
