// Decoding the status field with a device-state family, then reading the
// family's records as supplies (data/README.md, "The utility's supply
// fields").
#include "UtilityClassic/KLDDeviceIdStatusParser.h"

#include <CoreFoundation/CoreFoundation.h>
#include <devicestate/DeviceStateKeys.h>
#include <devicestate/IDeviceStateParserFactory.h>
#include <trvutils/ADictionary.h>
#include <trvutils/AQVString.h>

#include "KLDCommonLib/KLDFunctions.h"

#include <exception>

namespace kldclassic {
namespace {

// Turns the status field of a printer's device ID into supplies, features and named values.
// parseDeviceIdString() clears the previous result, lets the parser of the configured family fill
// a dictionary, and reads pens, inks and features from it by index, so their lists must keep the
// same order. The helpers read that dictionary without owning what they find in it, and treat a
// missing key as zero or empty. The accessors then answer from the stored results and need no
// dictionary.
CFTypeRef KeyValue(CFDictionaryRef dictionary, const char* key)
{
    CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
    CFTypeRef value = name && dictionary ? CFDictionaryGetValue(dictionary, name) : nullptr;
    if (name)
        CFRelease(name);
    return value;
}

// Reads a number or a boolean; a missing key, a null dictionary or another type gives 0, so
// HasKey() is needed where zero and absent differ.
long long KeyNumber(CFDictionaryRef dictionary, const char* key)
{
    CFTypeRef value = KeyValue(dictionary, key);
    long long number = 0;
    if (value && CFGetTypeID(value) == CFNumberGetTypeID())
        CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberLongLongType, &number);
    else if (value && CFGetTypeID(value) == CFBooleanGetTypeID())
        number = CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? 1 : 0;
    return number;
}

bool HasKey(CFDictionaryRef dictionary, const char* key)
{
    return KeyValue(dictionary, key) != nullptr;
}

std::vector<CFDictionaryRef> Records(CFDictionaryRef dictionary, const char* key)
{
    std::vector<CFDictionaryRef> records;
    CFTypeRef value = KeyValue(dictionary, key);
    if (!value || CFGetTypeID(value) != CFArrayGetTypeID())
        return records;
    CFArrayRef array = static_cast<CFArrayRef>(value);
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
        CFTypeRef item = CFArrayGetValueAtIndex(array, i);
        // A null stands in for an item that is not a dictionary, so later items keep the index by
        // which pens, inks and features are matched.
        records.push_back(item && CFGetTypeID(item) == CFDictionaryGetTypeID() ? static_cast<CFDictionaryRef>(item)
                                                                               : nullptr);
    }
    return records;
}

// The two hex digits at `at`; none when they are not there.
std::optional<std::uint8_t> HexByte(std::string_view text, std::size_t at)
{
    if (at + 2 > text.size())
        return std::nullopt;
    const int high = kld::HexDigitValue(text[at]), low = kld::HexDigitValue(text[at + 1]);
    if (high < 0 || low < 0)
        return std::nullopt;
    return static_cast<std::uint8_t>(high << 4 | low);
}

// The family's ink level as the evaluation's level trigger: low (1), out
// (2), out and past it (3).
int LevelTrigger(long long level)
{
    switch (level) {
    case 2:
    case 3:
        return 1;
    case 4:
        return 2;
    case 5:
        return 3;
    // Levels 0 and 1, anything above 5, and a level that is missing raise no trigger.
    default:
        return 0;
    }
}

std::string ValueText(CFTypeRef value)
{
    if (CFGetTypeID(value) == CFBooleanGetTypeID())
        return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "1" : "0";
    if (CFGetTypeID(value) == CFNumberGetTypeID()) {
        long long number = 0;
        CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberLongLongType, &number);
        return std::to_string(number);
    }
    if (CFGetTypeID(value) == CFStringGetTypeID()) {
        // The terminator takes one byte, so a string of 1024 or more UTF-8 bytes does not fit and
        // gives empty text.
        char buffer[1024];
        if (CFStringGetCString(static_cast<CFStringRef>(value), buffer, sizeof buffer, kCFStringEncodingUTF8))
            return buffer;
    }
    return {};
}

}  // namespace

KLDDeviceIdStatusParser::KLDDeviceIdStatusParser(std::string family) : family_(std::move(family)) {}

bool KLDDeviceIdStatusParser::parseDeviceIdString(std::string_view deviceID)
{
    // Cleared first, so a failed parse cannot leave the previous printer's supplies behind.
    status_.reset();
    deviceState_ = 0;
    supplies_.clear();
    features_ = KLDSecondaryFeatures();
    values_.clear();

    if (deviceID.size() > kMaxDeviceIDBytes)
        return false;
    const std::size_t field = deviceID.find(";S:");
    if (field == std::string::npos)
        return false;
    // The digits follow the three characters of the marker: ;S:0312 gives version 3 and flags
    // 0x12, which is 18.
    const std::optional<std::uint8_t> version = HexByte(deviceID, field + 3);
    const std::optional<std::uint8_t> flags = HexByte(deviceID, field + 5);
    if (!version || !flags)
        return false;

    // Declared outside the try because d below borrows its dictionary to the end of the method.
    trvutils::ADictionary decoded;
    try {
        IDeviceStateParserFactory* factory = IDeviceStateParserFactory::Create(trvutils::AQVString(family_.c_str()));
        auto parser = factory->CreateParser();
        factory->Release();
        trvutils::AQVString text(std::string(deviceID).c_str());
        parser->Parse(text, decoded);
    } catch (const std::exception&) {
        return false;  // an unknown family or a status field it cannot read
    }
    CFDictionaryRef d = decoded.Get();

    KLDDeviceIdStatus status;
    status.version = *version;
    status.flags = *flags;
    deviceState_ = static_cast<int>(KeyNumber(d, kPrinterStateAttr));

    // The supplies: the pen records, then the ink-supply records when the
    // family reports them apart from the pens; a family whose ink records
    // repeat the pens lends their levels to the pens of the same index.
    const std::vector<CFDictionaryRef> pens = Records(d, kPenInfoAttr);
    const std::vector<CFDictionaryRef> inks = Records(d, kInkSupplyInfoAttr);
    const bool separate = KeyNumber(d, kPenSupplySeparatedAttr) != 0;
    // With two pens and three separate inks there are five records, pens at 0 and 1, inks at 2 to
    // 4. When the inks repeat the pens there are two, and their levels are looked up by index.
    std::vector<CFDictionaryRef> records = pens;
    if (separate)
        records.insert(records.end(), inks.begin(), inks.end());
    std::vector<CFDictionaryRef> featureRecords = Records(d, "printhead-smart-printing-info");
    if (separate) {
        const std::vector<CFDictionaryRef> inkFeatures = Records(d, "ink-smart-printing-info");
        featureRecords.insert(featureRecords.end(), inkFeatures.begin(), inkFeatures.end());
    }
    features_.present = HasKey(d, "printhead-smart-printing-info") || HasKey(d, "ink-smart-printing-info");
    for (std::size_t i = 0; i < records.size(); ++i) {
        CFDictionaryRef record = records[i];
        // A record's own level comes first. Lending is off for separate inks, whose positions
        // follow the pens and would pair the wrong entries.
        CFDictionaryRef levels = record && HasKey(record, kInkSupplyLevelAttr) ? record
            : !separate && i < inks.size()                                     ? inks[i]
                                                                               : nullptr;
        Supply supply;
        // A null record reads as zeros but still adds a supply, so the numbering holds.
        supply.type = static_cast<int>(KeyNumber(record, "type"));
        supply.penId = static_cast<int>(KeyNumber(record, "id"));
        supply.health = static_cast<int>(KeyNumber(record, "state"));
        supply.levelTrigger = LevelTrigger(KeyNumber(levels, kInkSupplyLevelAttr));
        supplies_.push_back(supply);
        // The presence test matters, since a missing percentage would also read as 0 and mark the
        // supply depleted.
        const bool depleted =
            levels && HasKey(levels, kInkSupplyPercentAttr) && KeyNumber(levels, kInkSupplyPercentAttr) == 0;
        status.supplyWords.push_back(depleted ? 1u : 0u);

        std::array<std::uint8_t, 3> entry{};
        CFDictionaryRef features = i < featureRecords.size() ? featureRecords[i] : nullptr;
        if (features && KeyNumber(features, kIsNonQVInkAttr) != 0)
            entry[0] |= 0x04;
        if (features && KeyNumber(features, kPenSubStateAttr) == 3)
            entry[2] |= 0x30;
        // Added even without features, as zeros, so entry i belongs to supply i.
        features_.entries.push_back(entry);
    }

    const CFIndex count = CFDictionaryGetCount(d);
    std::vector<const void*> keys(static_cast<std::size_t>(count)), values(static_cast<std::size_t>(count));
    CFDictionaryGetKeysAndValues(d, keys.data(), values.data());
    for (CFIndex i = 0; i < count; ++i) {
        std::string text = ValueText(static_cast<CFTypeRef>(values[static_cast<std::size_t>(i)]));
        char key[256];
        // Arrays are left out, as are keys of 256 bytes or more. Values of types ValueText()
        // cannot render are kept with empty text.
        if (CFGetTypeID(keys[static_cast<std::size_t>(i)]) == CFStringGetTypeID() &&
            CFStringGetCString(static_cast<CFStringRef>(keys[static_cast<std::size_t>(i)]), key, sizeof key,
                               kCFStringEncodingUTF8) &&
            CFGetTypeID(values[static_cast<std::size_t>(i)]) != CFArrayGetTypeID())
            values_.emplace(key, std::move(text));
    }
    // Set last, so status_ is filled only after a complete parse.
    status_ = std::move(status);
    return true;
}

// Out of range gives null, which the four readers below turn into 0, the same as a value the
// family did not report.
const KLDDeviceIdStatusParser::Supply* KLDDeviceIdStatusParser::supply(std::size_t index) const
{
    return index < supplies_.size() ? &supplies_[index] : nullptr;
}

int KLDDeviceIdStatusParser::typeCodeForSupplyAtIndex(std::size_t index) const
{
    return supply(index) ? supply(index)->type : 0;
}

int KLDDeviceIdStatusParser::penIdForSupplyAtIndex(std::size_t index) const
{
    return supply(index) ? supply(index)->penId : 0;
}

int KLDDeviceIdStatusParser::healthCodeForSupplyAtIndex(std::size_t index) const
{
    return supply(index) ? supply(index)->health : 0;
}

int KLDDeviceIdStatusParser::inkLevelTriggerForSupplyAtIndex(std::size_t index) const
{
    return supply(index) ? supply(index)->levelTrigger : 0;
}

// Nothing means the key was absent; an empty string can mean it was there with a value not
// readable as text.
std::optional<std::string> KLDDeviceIdStatusParser::secondaryFeatureValueForEnum(std::string_view identifier) const
{
    const auto found = values_.find(identifier);
    return found == values_.end() ? std::nullopt : std::optional<std::string>(found->second);
}

}  // namespace kldclassic
