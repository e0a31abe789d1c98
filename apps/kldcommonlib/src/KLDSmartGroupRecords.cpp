/*
 * Turns smart groups and their rules into property-list records and back. Writing nests rule
 * dictionaries in an array inside each group's dictionary, and the groups in an outer array;
 * reading walks the same shape and checks the kind of each value before using it. A missing key
 * falls back to a default, whereas a value of the wrong kind discards the rule or group that holds
 * it, and its neighbours in the array are still read.
 */
#include "KLDCommonLib/KLDSmartGroupRecords.h"

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <cstdint>
#include <string>

#include "CFStringText.h"

namespace kld {

namespace {

// These strings are the stored format: changing one makes records written earlier read as if the
// key were missing.
constexpr const char* kName = "SmartGroupName";
constexpr const char* kRules = "SmartGroupRules";
constexpr const char* kMatchStyle = "SmartGroupRulesMatchStyle";
constexpr const char* kProperty = "SmartGroupRuleProperty";
constexpr const char* kCriterion = "SmartGroupRuleCriterion";
constexpr const char* kValueType = "SmartGroupRuleValueType";
constexpr const char* kValue = "SmartGroupRuleValue";

// Null when the bytes are not valid UTF-8; Set then leaves the key out of the record.
TRVCFOwner<CFStringRef> Text(const std::string& text)
{
    return TRVCFOwner<CFStringRef>(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                                           static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8,
                                                           false));
}

TRVCFOwner<CFStringRef> Key(const char* key)
{
    return TRVCFOwner<CFStringRef>(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
}

TRVCFOwner<CFNumberRef> Number(std::int32_t value)
{
    return TRVCFOwner<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberSInt32Type, &value));
}

// The type callbacks make the dictionary retain what it holds and compare keys by content. That is
// why a key string created anew for each lookup finds its value.
TRVCFOwner<CFMutableDictionaryRef> NewDictionary()
{
    return TRVCFOwner<CFMutableDictionaryRef>(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
}

// The dictionary keeps its own reference to the key and the value, so callers may pass temporaries
// that are released at the end of the statement. A null value is skipped, because the dictionary
// cannot hold one.
void Set(CFMutableDictionaryRef dictionary, const char* key, CFTypeRef value)
{
    if (value)
        CFDictionarySetValue(dictionary, Key(key).get(), value);
}

// What a record holds under a key: nothing, a value of the wanted kind, or
// a value of another kind (which spoils the record).
enum class Read { Missing, Taken, Wrong };

// Writes `out` only when it returns Taken, so the caller's default survives a missing key.
Read ReadInteger(CFDictionaryRef record, const char* key, std::int32_t& out)
{
    const void* value = CFDictionaryGetValue(record, Key(key).get());
    if (!value)
        return Read::Missing;
    if (CFGetTypeID(value) != CFNumberGetTypeID())
        return Read::Wrong;
    const auto number = static_cast<CFNumberRef>(value);
    long long wide = 0;
    // The number is read as 64 bits first and then checked against the 32-bit range: 2147483648 is
    // refused here instead of being wrapped to a negative number. Numbers stored as floating point
    // are refused too, even whole ones such as 1.0.
    if (CFNumberIsFloatType(number) || !CFNumberGetValue(number, kCFNumberLongLongType, &wide) || wide < INT32_MIN ||
        wide > INT32_MAX)
        return Read::Wrong;
    out = static_cast<std::int32_t>(wide);
    return Read::Taken;
}

Read ReadText(CFDictionaryRef record, const char* key, std::string& out)
{
    const void* value = CFDictionaryGetValue(record, Key(key).get());
    if (!value)
        return Read::Missing;
    if (CFGetTypeID(value) != CFStringGetTypeID() || !cftext::UTF8(static_cast<CFStringRef>(value), out))
        return Read::Wrong;
    return Read::Taken;
}

// The null test must come first, as CFGetTypeID cannot take null.
CFDictionaryRef AsDictionary(CFTypeRef record)
{
    return record && CFGetTypeID(record) == CFDictionaryGetTypeID() ? static_cast<CFDictionaryRef>(record) : nullptr;
}

}  // namespace

// The caller owns the record and must release it; this holds for the other two Create functions as
// well.
CFDictionaryRef KLDCreateSmartGroupRuleRecord(const KLDSmartGroupRule& rule)
{
    auto record = NewDictionary();
    Set(record, kProperty, Number(rule.property()));
    Set(record, kCriterion, Number(rule.criterion()));
    Set(record, kValueType, Number(rule.valueType()));
    Set(record, kValue, Text(rule.value()));
    return record.release();
}

CFDictionaryRef KLDCreateSmartGroupRecord(const KLDSmartGroup& group)
{
    TRVCFOwner<CFMutableArrayRef> rules(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (const auto& rule : group.rules()) {
        // The array retains the record when it is appended, and this owner drops the reference
        // that came from creation.
        TRVCFOwner<CFDictionaryRef> ruleRecord(KLDCreateSmartGroupRuleRecord(rule));
        CFArrayAppendValue(rules, ruleRecord.get());
    }
    auto record = NewDictionary();
    // name() supplies the fallback for an unnamed group, so such a group is stored with that text
    // and reads back as a named one.
    Set(record, kName, Text(group.name()));
    Set(record, kRules, rules.get());
    Set(record, kMatchStyle, Number(group.matchStyle()));
    return record.release();
}

CFArrayRef KLDCreateSmartGroupsRecord(const std::vector<KLDSmartGroupRef>& groups)
{
    TRVCFOwner<CFMutableArrayRef> array(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (const auto& group : groups) {
        // Null entries leave no gap, so the position in the record can be lower than the one in
        // the vector.
        if (!group)
            continue;
        TRVCFOwner<CFDictionaryRef> record(KLDCreateSmartGroupRecord(*group));
        CFArrayAppendValue(array, record.get());
    }
    return array.release();
}

std::optional<KLDSmartGroupRule> KLDSmartGroupRuleFromRecord(CFTypeRef anyRecord)
{
    const CFDictionaryRef record = AsDictionary(anyRecord);
    if (!record)
        return std::nullopt;
    // These defaults stand for missing keys: an empty dictionary gives a rule with property
    // kModel, criterion kContains and value type kUSB.
    std::int32_t property = KLDSmartGroupRule::kModel;
    std::int32_t criterion = KLDSmartGroupRule::kContains;
    std::int32_t valueType = KLDSmartGroupRule::kUSB;
    std::string value;
    if (ReadInteger(record, kProperty, property) == Read::Wrong ||
        ReadInteger(record, kCriterion, criterion) == Read::Wrong ||
        ReadInteger(record, kValueType, valueType) == Read::Wrong || ReadText(record, kValue, value) == Read::Wrong)
        return std::nullopt;
    // The value type chooses the factory. The text goes into the rule only for kText; for other
    // types, including a missing one that became kUSB, it is checked for its kind and then
    // dropped.
    if (valueType == KLDSmartGroupRule::kText)
        return KLDSmartGroupRule::withValue(property, criterion, std::move(value));
    return KLDSmartGroupRule::withValueType(property, criterion, valueType);
}

KLDSmartGroupRef KLDSmartGroupFromRecord(CFTypeRef anyRecord)
{
    const CFDictionaryRef record = AsDictionary(anyRecord);
    if (!record)
        return nullptr;
    std::string name;
    std::int32_t matchStyle = KLDSmartGroup::kMatchAll;
    // The result is kept because a missing name and a stored empty one differ: the first gives a
    // group without a name, the second a group named "".
    const Read nameRead = ReadText(record, kName, name);
    if (nameRead == Read::Wrong || ReadInteger(record, kMatchStyle, matchStyle) == Read::Wrong)
        return nullptr;
    std::vector<KLDSmartGroupRule> rules;
    // A missing rules key gives a group with no rules, but a value that is not an array rejects
    // the group.
    if (const void* ruleRecords = CFDictionaryGetValue(record, Key(kRules).get())) {
        if (CFGetTypeID(ruleRecords) != CFArrayGetTypeID())
            return nullptr;
        const auto array = static_cast<CFArrayRef>(ruleRecords);
        // An unreadable rule is left out and the others keep their order: of three with a bad
        // second one, the first and third remain.
        for (CFIndex i = 0, n = CFArrayGetCount(array); i < n; ++i)
            if (auto rule = KLDSmartGroupRuleFromRecord(CFArrayGetValueAtIndex(array, i)))
                rules.push_back(std::move(*rule));
    }
    return std::make_shared<KLDSmartGroup>(nameRead == Read::Taken ? std::optional<std::string>(std::move(name))
                                                                   : std::nullopt,
                                           std::move(rules), matchStyle);
}

// Null or anything but an array gives an empty list, which is also what a first start with nothing
// stored produces.
std::vector<KLDSmartGroupRef> KLDSmartGroupsFromRecord(CFTypeRef record)
{
    std::vector<KLDSmartGroupRef> groups;
    if (!record || CFGetTypeID(record) != CFArrayGetTypeID())
        return groups;
    const auto array = static_cast<CFArrayRef>(record);
    for (CFIndex i = 0, n = CFArrayGetCount(array); i < n; ++i)
        if (auto group = KLDSmartGroupFromRecord(CFArrayGetValueAtIndex(array, i)))
            groups.push_back(std::move(group));
    return groups;
}

}  // namespace kld
