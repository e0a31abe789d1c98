/*
 * Turns a monitor configuration held in a Core Foundation dictionary into a plain
 * KLDMonitorConfig. FromDictionary looks up each key and passes the value to small readers that
 * return an optional, so a value that cannot be read leaves its field empty instead of failing the
 * whole. The two nested tables, status values and pattern rules, are walked through Entries, and
 * an entry with an unreadable key or value is dropped. The result does not depend on an order of
 * calls, as nothing is shared between them.
 */
#include "UtilityClassic/KLDMonitorConfig.h"

#include "CFValues.h"

#include <algorithm>
#include <cstdlib>

namespace kldclassic {
namespace {

// The configuration's bounds: what the monitor uses of it at most.
constexpr CFIndex kMaxEntries = 4096;
constexpr CFIndex kMaxTextBytes = 4096;

using cf::Dictionary;
using cf::Value;

std::optional<std::string> Text(CFTypeRef value)
{
    return cf::String(value, kMaxTextBytes);
}

std::optional<long long> Number(CFTypeRef value)
{
    return cf::Integer(value);
}

// The entries of a dictionary, at most kMaxEntries.
std::vector<std::pair<const void*, const void*>> Entries(CFDictionaryRef dictionary)
{
    const CFIndex count = std::min(CFDictionaryGetCount(dictionary), kMaxEntries);
    // CFDictionaryGetKeysAndValues takes no limit and writes every entry, so the arrays need the
    // full count; the bound applies only to the copy. A dictionary of 5000 entries fills 5000
    // slots and yields 4096 pairs. The pointers are borrowed and valid only while the dictionary
    // lives.
    std::vector<const void*> keys(static_cast<std::size_t>(CFDictionaryGetCount(dictionary)));
    std::vector<const void*> values(keys.size());
    CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
    std::vector<std::pair<const void*, const void*>> entries;
    for (CFIndex i = 0; i < count; ++i)
        entries.emplace_back(keys[static_cast<std::size_t>(i)], values[static_cast<std::size_t>(i)]);
    return entries;
}

// A decimal code as "StatusValues" writes it: digits with an optional sign, nothing else.
std::optional<long long> Code(const std::string& text)
{
    // Eighteen characters always fit a long long, so strtoll below cannot overflow.
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    // Only a minus counts as a sign: "-12" gives -12, while "+12" and a lone "-" give nothing.
    std::size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return std::nullopt;
    for (std::size_t j = i; j < text.size(); ++j) {
        if (text[j] < '0' || text[j] > '9')
            return std::nullopt;
    }
    return std::strtoll(text.c_str(), nullptr, 10);
}

}  // namespace

KLDMonitorConfig KLDMonitorConfig::FromDictionary(CFDictionaryRef config)
{
    KLDMonitorConfig c;
    // A null or foreign object yields the defaults, in which no selector is set.
    if (!config || CFGetTypeID(config) != CFDictionaryGetTypeID())
        return c;
    // The type is checked before the cast; a value that is no number leaves the default interval
    // untouched.
    if (CFTypeRef interval = Value(config, CFSTR("timerInterval"));
        interval && CFGetTypeID(interval) == CFNumberGetTypeID())
        CFNumberGetValue(static_cast<CFNumberRef>(interval), kCFNumberFloatType, &c.timerInterval);
    c.setupSelector = Text(Value(config, CFSTR("setupSelector")));
    c.reachabilitySelector = Text(Value(config, CFSTR("reachabilitySelector")));
    c.updateSelector = Text(Value(config, CFSTR("updateSelector")));
    c.supplies = Text(Value(config, CFSTR("Supplies")));
    c.statusParserFamily = Text(Value(config, CFSTR("StatusParserFamily"))).value_or("");
    if (CFDictionaryRef values = Dictionary(Value(config, CFSTR("StatusValues")))) {
        for (const auto& [key, value] : Entries(values)) {
            const std::optional<std::string> text = Text(key);
            const std::optional<long long> code = text ? Code(*text) : std::nullopt;
            CFDictionaryRef entry = Dictionary(value);
            if (!code || !entry)
                continue;
            KLDStatusValue status;
            status.name = Text(Value(entry, CFSTR("name")));
            CFTypeRef alert = Value(entry, CFSTR("alertMsg"));
            // A message that is present but unreadable becomes an empty text rather than none,
            // because its presence alone makes the code critical in the monitor.
            if (alert)
                status.alertMsg = Text(alert).value_or("");
            c.statusValues[*code] = std::move(status);
        }
    }
    if (CFDictionaryRef rules = Dictionary(Value(config, CFSTR("zFieldChecking")))) {
        for (const auto& [key, value] : Entries(rules)) {
            const std::optional<std::string> identifier = Text(key);
            CFDictionaryRef patterns = Dictionary(value);
            if (!identifier || !patterns)
                continue;
            auto& list = c.zFieldRules[*identifier];
            for (const auto& [pattern, code] : Entries(patterns)) {
                const std::optional<std::string> text = Text(pattern);
                const std::optional<long long> number = Number(code);
                if (text && number)
                    list.emplace_back(*text, *number);
            }
            // Matching rules add their status codes in this order, and the monitor treats a
            // different order of codes as a change.
            std::sort(list.begin(), list.end());  // a fixed order, whatever the dictionary's
        }
    }
    return c;
}

}  // namespace kldclassic
