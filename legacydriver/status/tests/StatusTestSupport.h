// Reading status dictionaries in the older status tests: a dictionary as one
// line of text with its keys sorted ("key=value", arrays in brackets).
#ifndef LEGACYSTATUS_TESTS_STATUSTESTSUPPORT_H
#define LEGACYSTATUS_TESTS_STATUSTESTSUPPORT_H

#include <legacystatus/ClassicDeviceStateParserFactories.h>

#include "DeviceStateTestSupport.h"

#include <trvutils/ADictionary.h>
#include <trvutils/AQVException.h>

#include <CoreFoundation/CoreFoundation.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace classic_test {

// The buffer includes the terminator, so text of more than 255 UTF-8 bytes gives "?" instead of a
// cut string.
inline std::string Text(CFStringRef s)
{
    char buffer[256];
    return CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "?";
}

// Picks the format by the CoreFoundation type and calls itself for nested values. A dictionary
// with b = [1, 2] and a = true becomes "{a=true b=[1,2]}". The value must not be null, which is
// why Field checks first.
inline std::string Flatten(CFTypeRef value)
{
    CFTypeID type = CFGetTypeID(value);
    if (type == CFBooleanGetTypeID())
        return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "true" : "false";
    if (type == CFNumberGetTypeID()) {
        long long number = 0;
        CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberLongLongType, &number);
        return std::to_string(number);
    }
    if (type == CFStringGetTypeID())
        return Text(static_cast<CFStringRef>(value));
    if (type == CFArrayGetTypeID()) {
        auto array = static_cast<CFArrayRef>(value);
        std::string out = "[";
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
            out += (i ? "," : "") + Flatten(CFArrayGetValueAtIndex(array, i));
        return out + "]";
    }
    if (type == CFDictionaryGetTypeID()) {
        auto dictionary = static_cast<CFDictionaryRef>(value);
        CFIndex count = CFDictionaryGetCount(dictionary);
        // The two vectors run in parallel: the value at an index belongs to the key at the same
        // index. Keys are cast to strings unchecked, so other key types are not supported.
        std::vector<void const*> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
        CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
        std::vector<std::pair<std::string, std::string>> entries;
        for (size_t i = 0; i < keys.size(); ++i)
            entries.emplace_back(Text(static_cast<CFStringRef>(keys[i])), Flatten(values[i]));
        // CoreFoundation returns the entries in no particular order; without sorting, comparisons
        // with fixed text would be unreliable.
        std::sort(entries.begin(), entries.end());
        std::string out = "{";
        for (size_t i = 0; i < entries.size(); ++i)
            out += (i ? " " : "") + entries[i].first + "=" + entries[i].second;
        return out + "}";
    }
    // Types without a format of their own, such as data or dates, all look the same here.
    return "?";
}

inline std::string Flatten(trvutils::ADictionary const& d)
{
    // The cast selects the overload for CoreFoundation values.
    return Flatten(static_cast<CFTypeRef>(d.Get()));
}

// The value under `key` flattened, or "-" when absent.
inline std::string Field(trvutils::ADictionary const& d, char const* key)
{
    // The value is borrowed from the dictionary and must not be released.
    CFTypeRef value = CFDictionaryGetValue(d.Get(), trvutils::AQVString(key).GetCFString());
    return value ? Flatten(value) : "-";
}

// Cuts the text from " (code" on, so tests can compare messages without the number. If that part
// is absent, find returns npos and the whole message stays.
inline std::string Message(trvutils::AQVException const& e)
{
    std::string message = e.GetMessage();
    return message.substr(0, message.find(" (code"));
}

// Parses `status` with a new parser of `family`: the failure's message, or ""
// when the parse succeeded. `rest` gets what was left of the text.
inline std::string ParseFamily(char const* family, char const* status, trvutils::ADictionary& result,
                               std::string* rest = nullptr)
{
    // The family is looked up by name, so its factory has to be registered before the parse; this
    // runs on every call.
    classic::RegisterClassicDeviceStateParserFactories();
    return devicestate_test::ParseFamily(family, status, result, rest);
}

}  // namespace classic_test

#endif
