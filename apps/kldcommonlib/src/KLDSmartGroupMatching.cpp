// Whether a device satisfies a rule and a group's rules. Texts are compared
// as the platform's strings; "ignoring case" is their case-insensitive
// search.
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <cctype>
#include <optional>
#include <string>
#include <string_view>

#include "KLDCommonLib/KLDSmartGroup.h"

namespace kld {

namespace {

// Positions count in the units of the text that was searched: UTF-16 units for platform strings,
// bytes for the fallback. They may be compared with each other, but not with the size of the
// std::string.
struct Found {
    CFIndex location = -1;  // -1: not found
    CFIndex end = 0;
    CFIndex textLength = 0;
};

// The first (or, backwards, the last) occurrence of `value` in `text`,
// ignoring case; an empty value is never found.
Found FindIgnoringCase(const std::string& text, const std::string& value, bool backwards)
{
    Found found;
    // So a rule with an empty value fails for "contains", "starts with" and "ends with", and holds
    // for "doesn't contain".
    if (value.empty())
        return found;
    auto make = [](const std::string& s) {
        return TRVCFOwner<CFStringRef>(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(s.data()),
                                                               static_cast<CFIndex>(s.size()), kCFStringEncodingUTF8,
                                                               false));
    };
    const auto cfText = make(text);
    const auto cfValue = make(value);
    // Creation gives null for bytes that are not valid UTF-8. If either text fails, both go
    // through the byte search below, so that the two sides are compared in the same form.
    if (cfText && cfValue) {
        CFStringCompareFlags flags = kCFCompareCaseInsensitive;
        if (backwards)
            flags |= kCFCompareBackwards;
        const CFRange range = CFStringFind(cfText, cfValue, flags);
        found.textLength = CFStringGetLength(cfText);
        if (range.location != kCFNotFound) {
            found.location = range.location;
            // The end comes from the range found, not from the length of the value, as a match
            // ignoring case need not be as long as the value.
            found.end = range.location + range.length;
        }
        return found;
    }
    // Bytes that are not UTF-8: letters of ASCII fold, the rest compare as
    // bytes.
    auto fold = [](std::string s) {
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF, which bytes above 127 can be where char is signed.
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const std::string t = fold(text), v = fold(value);
    const std::size_t at = backwards ? t.rfind(v) : t.find(v);
    found.textLength = static_cast<CFIndex>(t.size());
    if (at != std::string::npos) {
        found.location = static_cast<CFIndex>(at);
        found.end = static_cast<CFIndex>(at + v.size());
    }
    return found;
}

// Expects a device value that is not empty; deviceIsSuitableForRule settles the empty one before
// it calls here.
bool TextRuleHolds(const std::string& deviceValue, const KLDSmartGroupRule& rule)
{
    const std::string& value = rule.value();
    switch (rule.criterion()) {
    case KLDSmartGroupRule::kContains:
        return FindIgnoringCase(deviceValue, value, false).location >= 0;
    case KLDSmartGroupRule::kDoesntContain:
        return FindIgnoringCase(deviceValue, value, false).location < 0;
    case KLDSmartGroupRule::kIs:
        // Unlike the searches, this and "is not" compare byte for byte, so "Abc" is not "abc"
        // although it contains it.
        return deviceValue == value;
    case KLDSmartGroupRule::kIsNot:
        return deviceValue != value;
    case KLDSmartGroupRule::kStartsWith:
        // The forward search gives the first occurrence, so location 0 is found exactly when the
        // text starts with the value.
        return FindIgnoringCase(deviceValue, value, false).location == 0;
    case KLDSmartGroupRule::kEndsWith: {
        // The search must run backwards: in "abab" the last "ab" ends at 4, the text's length,
        // while the first ends at 2 and would wrongly fail the rule.
        const Found last = FindIgnoringCase(deviceValue, value, true);
        return last.location >= 0 && last.end == last.textLength;
    }
    default:
        // An unknown criterion restricts nothing.
        return true;
    }
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    // substr clamps the count, so a text shorter than the prefix simply compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

bool IsOfValueType(const KLDDeviceInfo& device, std::int32_t valueType)
{
    const int type = device.connectionType();
    const std::string uri = device.uri();
    // The connection type alone does not tell Bonjour from IP, as both are network devices; the
    // scheme of the URI does. The comparison respects case.
    const bool bonjour = StartsWith(uri, "mdns://") || StartsWith(uri, "dnssd://");
    switch (valueType) {
    case KLDSmartGroupRule::kUSB:
        return type == KLDDeviceInfo::kUSB;
    case KLDSmartGroupRule::kIP:
        return type == KLDDeviceInfo::kNetwork && !bonjour;
    case KLDSmartGroupRule::kBonjour:
        return type == KLDDeviceInfo::kNetwork && bonjour;
    case KLDSmartGroupRule::kBluetooth:
        return type == KLDDeviceInfo::kBluetooth;
    default:
        // An unknown value type matches no device, so "is" fails and "is not" holds for it.
        return false;
    }
}

}  // namespace

// Fetches the device's text for the rule's property and leaves the comparison to TextRuleHolds;
// the connection type is settled here, from the value type instead of the text.
bool KLDSmartGroup::deviceIsSuitableForRule(const KLDDeviceInfo& device, const KLDSmartGroupRule& rule)
{
    std::string deviceValue;
    switch (rule.property()) {
    case KLDSmartGroupRule::kModel:
        deviceValue = device.model();
        break;
    case KLDSmartGroupRule::kName:
        deviceValue = device.name();
        break;
    case KLDSmartGroupRule::kAddress:
        deviceValue = device.uri();
        break;
    case KLDSmartGroupRule::kConnectionType: {
        // A device of none of the known connection types satisfies every
        // connection rule.
        const int type = device.connectionType();
        if (type != KLDDeviceInfo::kUSB && type != KLDDeviceInfo::kNetwork && type != KLDDeviceInfo::kBluetooth)
            return true;
        if (rule.criterion() == KLDSmartGroupRule::kIs)
            return IsOfValueType(device, rule.valueType());
        if (rule.criterion() == KLDSmartGroupRule::kIsNot)
            return !IsOfValueType(device, rule.valueType());
        // Criteria other than "is" and "is not" have no meaning for a connection and let the
        // device pass.
        return true;
    }
    default:
        return true;
    }
    // A device without the value satisfies the rule.
    if (deviceValue.empty())
        return true;
    return TextRuleHolds(deviceValue, rule);
}

bool KLDSmartGroup::deviceIsSuitableForRules(const KLDDeviceInfo& device, const std::vector<KLDSmartGroupRule>& rules,
                                             std::int32_t matchStyle)
{
    if (matchStyle == kMatchAll) {
        // With no rules the loop is skipped: "match all" then accepts every device, and "match
        // any" accepts none.
        for (const auto& rule : rules)
            if (!deviceIsSuitableForRule(device, rule))
                return false;
        return true;
    }
    if (matchStyle == kMatchAny) {
        for (const auto& rule : rules)
            if (deviceIsSuitableForRule(device, rule))
                return true;
        return false;
    }
    // An unknown match style accepts the device without looking at the rules.
    return true;
}

}  // namespace kld
