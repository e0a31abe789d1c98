/*
 * Presents a print job's Core Foundation dictionary as a settings container. Raw keys are read,
 * set and removed directly, while settings go through handlers that RegisterHandlers ties to
 * setting names when the object is built and the destructor takes away again. The readers find
 * their answer in whichever of several competing keys the job holds: orientation feeds into the
 * duplex mode, the duplex mode into the binding, and page ranges and page sets into the count of
 * imaged sides. Nothing derived is stored, so each read reflects the dictionary as it is at that
 * moment.
 */
#include <printerdb/AJobDictionarySettingsContainer.h>

#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/SettingCodeNames.h>
#include <jobsettings/SettingValueFactory.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/SystemVersion.h>

#include <CoreFoundation/CFNumber.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace trvutils::codenames;
using trvutils::AQVString;
using trvutils::ISetting;
using trvutils::ISettingValue;

namespace {

char const kTotalSidesImaged[] = "com.apple.print.PrintSettings.PMTotalSidesImaged";
char const kOrientation[] = "com.apple.print.PrintSettings.PMOrientation";
char const kDuplexing[] = "com.apple.print.PrintSettings.PMDuplexing";
char const kLayoutRows[] = "com.apple.print.PrintSettings.PMLayoutRows";
char const kLayoutColumns[] = "com.apple.print.PrintSettings.PMLayoutColumns";
char const kTotalBeginPages[] = "com.apple.print.PrintSettings.PMTotalBeginPages";

// The rows of settings with rules of their own, in registration order.
char const* const kRuleSettings[] = {
    kQVColorSyncProfile, kQVPaperInfo,   kQVPhysicalPaperSize, kQVSelectedPhysicalPaperSize, kQVPaperType,
    kQVPrintQuality,     kQVOutputBin,   kQV_AP_ColorMatching, kQVSystemColorMatching,       kQVTotalSidesImaged,
    kQVDuplex,           kQVBindingMode, kQVTumbleMode,        kQVPrintOrientation,          kQVPageOrientation,
    kQVManualBorderless, kQVMirrorFlip,
};

// CFGetTypeID must not be given null, so an absent key is tested first and counts as "not a
// string". Callers use this check, like IsNumber, to justify their casts.
bool IsString(CFTypeRef item)
{
    return item != nullptr && CFGetTypeID(item) == CFStringGetTypeID();
}

bool IsNumber(CFTypeRef item)
{
    return item != nullptr && CFGetTypeID(item) == CFNumberGetTypeID();
}

// The item must already be known to be a CFNumber. A failed or lossy conversion may leave an
// approximate value behind, hence the reset: 2.5 gives 0, not 2.
std::int32_t NumberValue(CFTypeRef item)
{
    std::int32_t value = 0;
    if (!CFNumberGetValue(static_cast<CFNumberRef>(item), kCFNumberSInt32Type, &value)) {
        value = 0;
    }
    return value;
}

// Reads the integer at the start of the text and gives 0 when there is none, so callers cannot
// tell "0" from a word.
std::int32_t TextValue(CFTypeRef item)
{
    return CFStringGetIntValue(static_cast<CFStringRef>(item));
}

// A value that is found gets an extra reference, which passes to the caller; no match gives null.
// The cast is there because the lookup is called on a non-const setting.
ISettingValue* FindRetained(ISetting const& setting, char const* codeName)
{
    AQVString name(codeName);
    CFStringRef cf = name.GetCFString();
    ISettingValue* value = const_cast<ISetting&>(setting).FindValueByCodeName(cf);
    if (value != nullptr) {
        value->Retain();
    }
    return value;
}

// Decides whether GetDuplexMode looks at "Duplex" and PMDuplexing. When this is false both keys
// are passed over, even if the job has them, and kQVDuplex is next.
bool SystemHasPrintSettingsDuplex()
{
    return trvutils::GetSystemVersion() > 0x105F;
}

// The count of one range ("3", "2-5", "4-65535").
unsigned int CountRange(AQVString range, unsigned int limit)
{
    range.TrimWhitespace();
    // A range with no first page, such as "-5", counts as 0, which the callers take as "no usable
    // count".
    if (range.IsEmpty() || range[0] == '-') {
        return 0;
    }
    long long const dash = range.Find(AQVString("-"), 0ULL, true, false);
    if (dash < 0) {
        return CFStringGetIntValue(range.GetCFString()) > 0 ? 1 : 0;
    }
    // A bound whose low 16 bits are all set stands for the last page. With a limit of 10,
    // "4-65535" becomes 4 to 10, which is 7 pages.
    auto bound = [limit](AQVString const& text) -> long long {
        std::int32_t const value = CFStringGetIntValue(text.GetCFString());
        if ((value & 0xFFFF) == 0xFFFF) {
            return limit;
        }
        return value;
    };
    unsigned long long const split = static_cast<unsigned long long>(dash);
    long long const first = bound(range.GetSubString(0, split));
    long long const second = bound(range.GetSubString(split + 1, range.GetLength() - split - 1));
    // An open range such as "3-" ends here, because its empty second half reads as 0.
    if (first <= 0 || second <= 0) {
        return 0;
    }
    // The absolute difference makes "5-2" count 4 pages, the same as "2-5". Working in 64 bits
    // keeps the subtraction from overflowing for extreme bounds.
    long long const count = std::llabs(second - first) + 1;
    return count > limit ? 0 : static_cast<unsigned int>(count);
}

}  // namespace

// Gives the number of pages a list names, or 0 when it has no usable count. "1-3,5" with a limit
// of 10 gives 3 + 1 = 4. Pieces are added up without comparing them, so overlapping ranges count
// twice: "1-3,2-4" gives 6.
unsigned int CountPageRanges(AQVString const& ranges, unsigned int limit)
{
    if (ranges.Find(AQVString(","), 0ULL, true, false) < 0) {
        unsigned int const count = CountRange(ranges, limit);
        return count > limit ? 0 : count;
    }
    std::vector<AQVString> pieces;
    ranges.ParseDelimitedString(static_cast<unsigned short>(','), pieces);
    unsigned int sum = 0;
    for (AQVString const& piece : pieces) {
        unsigned int const count = CountRange(piece, limit);
        // One unusable piece voids the whole list. A piece that alone reaches the limit does so
        // too, whereas a single range without commas may equal the limit.
        if (count == 0 || count >= limit) {
            return 0;
        }
        sum += count;
    }
    return sum;
}

AJobDictionarySettingsContainer* AJobDictionarySettingsContainer::Create(CFMutableDictionaryRef dictionary) noexcept
{
    if (dictionary == nullptr) {
        return nullptr;
    }
    return ASharedObject<AJobDictionarySettingsContainer>::Create(dictionary);
}

AJobDictionarySettingsContainer::AJobDictionarySettingsContainer(CFMutableDictionaryRef dictionary)
    : dictionary_(dictionary)
{
    // The handlers registered here capture this object's address, so they are valid only as long
    // as the object lives.
    RegisterHandlers();
}

AJobDictionarySettingsContainer::~AJobDictionarySettingsContainer()
{
    UnregisterHandlers();
}

// The result is borrowed from the dictionary: a caller that needs it after the entry is replaced
// or removed must retain it.
CFTypeRef AJobDictionarySettingsContainer::GetValue(CFStringRef key) const
{
    CFDictionaryRef dictionary = dictionary_.Get();
    if (key == nullptr || dictionary == nullptr) {
        return nullptr;
    }
    return CFDictionaryGetValue(dictionary, key);
}

bool AJobDictionarySettingsContainer::SetValue(CFStringRef key, CFTypeRef value)
{
    if (key == nullptr) {
        return false;
    }
    // A null value means removal, so the result then follows RemoveValue and is false when the key
    // was not there.
    if (value == nullptr) {
        return RemoveValue(key);
    }
    CFMutableDictionaryRef dictionary = dictionary_.GetMutable();
    if (dictionary == nullptr) {
        return false;
    }
    CFDictionarySetValue(dictionary, key, value);
    return true;
}

bool AJobDictionarySettingsContainer::RemoveValue(CFStringRef key)
{
    if (key == nullptr || GetValue(key) == nullptr) {
        return false;
    }
    CFDictionaryRemoveValue(dictionary_.GetMutable(), key);
    return true;
}

// The first key present decides, in the order "sides", "Duplex", PMDuplexing, kQVDuplex. If that
// key holds the wrong type the method gives up and does not try the next one. On false, `mode` is
// left untouched; when a text key matches no known word, the mode is 1.
bool AJobDictionarySettingsContainer::GetDuplexMode(int& mode) const
{
    int result = 1;
    auto item = [this](char const* key) { return GetValue(AQVString(key).GetCFString()); };
    auto is = [](CFTypeRef text, char const* literal) {
        return AQVString(static_cast<CFStringRef>(text)) == AQVString(literal);
    };
    if (CFTypeRef sides = item("sides")) {
        if (!IsString(sides)) {
            return false;
        }
        result = is(sides, "two-sided-long-edge") ? 3 : is(sides, "two-sided-short-edge") ? 2 : 1;
    } else if (CFTypeRef duplex = SystemHasPrintSettingsDuplex() ? item("Duplex") : nullptr) {
        if (!IsString(duplex)) {
            return false;
        }
        result = is(duplex, "DuplexTumble") ? 3 : is(duplex, "DuplexNoTumble") ? 2 : 1;
    } else if (CFTypeRef duplexing = SystemHasPrintSettingsDuplex() ? item(kDuplexing) : nullptr) {
        if (!IsNumber(duplexing)) {
            return false;
        }
        // This number is taken over unmapped and may lie outside 1 to 3, which is why ReadBinding
        // tests for 2 and 3 explicitly.
        result = NumberValue(duplexing);
    } else if (CFTypeRef own = item(kQVDuplex)) {
        if (!IsString(own)) {
            return false;
        }
        result = is(own, kQVDuplexOnSide) ? 3 : is(own, kQVDuplexOnTop) ? 2 : 1;
        unsigned int const orientation = GetOrientation();
        // Only this key's values depend on how the page is turned. kQVDuplexOnSide gives 3 on an
        // upright page, but 2 when the orientation is 2 or 4 (landscape or reverse landscape).
        if ((orientation == 2 || orientation == 4) && (result == 2 || result == 3)) {
            result = result == 2 ? 3 : 2;
        }
    } else {
        return false;
    }
    mode = result;
    return true;
}

// `orientation` is input as well as output: the caller sets a starting value, which number-up may
// turn even when no orientation was requested. False means that neither key decided and the caller
// should look elsewhere.
bool AJobDictionarySettingsContainer::GetRequestedOrientation(unsigned int& orientation) const
{
    bool decided = false;
    CFTypeRef requested = GetValue(AQVString("orientation-requested").GetCFString());
    if (IsString(requested)) {
        // The codes do not run parallel to the result, whose numbering is that of the names in
        // ReadOrientationText: 5 becomes 4 (reverse landscape) and 6 becomes 3 (reverse portrait).
        switch (TextValue(requested)) {
        case 3:
            orientation = 1;
            decided = true;
            break;
        case 4:
            orientation = 2;
            decided = true;
            break;
        case 5:
            orientation = 4;
            decided = true;
            break;
        case 6:
            orientation = 3;
            decided = true;
            break;
        default:
            break;
        }
    }
    CFTypeRef numberUp = GetValue(AQVString("number-up").GetCFString());
    if (IsString(numberUp)) {
        std::int32_t const pages = TextValue(numberUp);
        // Two or six pages per side turn the page by swapping 1 with 2 and 3 with 4. A request of
        // "4" gives 2, and number-up "2" then makes it 1. The range test below guards the table
        // index.
        if (pages == 2 || pages == 6) {
            static unsigned int const turned[] = {0, 2, 1, 4, 3};
            if (orientation >= 1 && orientation <= 4) {
                orientation = turned[orientation];
            }
            decided = true;
        }
    }
    return decided;
}

// The requested orientation wins over PMOrientation, which may be stored as a number or as text.
// With no usable entry the result is 1.
unsigned int AJobDictionarySettingsContainer::GetOrientation() const
{
    unsigned int orientation = 1;
    if (GetRequestedOrientation(orientation)) {
        return orientation;
    }
    CFTypeRef item = GetValue(AQVString(kOrientation).GetCFString());
    std::int32_t value = 1;
    if (IsNumber(item)) {
        value = NumberValue(item);
    } else if (IsString(item)) {
        value = TextValue(item);
    }
    // Keeps just the low 16 bits, so a stored -1 comes out as 65535. Callers must be ready for
    // values outside 1 to 4.
    return static_cast<std::uint16_t>(value);
}

// Presence alone decides: if "media" is there, "PageSize" is not tried, whatever "media" holds.
// With none of the three present the name "media" is returned, and a lookup under it finds
// nothing.
AQVString AJobDictionarySettingsContainer::PaperKey() const
{
    for (char const* key : {"media", "PageSize", "PageRegion"}) {
        AQVString const name(key);
        if (GetValue(name.GetCFString()) != nullptr) {
            return name;
        }
    }
    return AQVString("media");
}

void AJobDictionarySettingsContainer::RegisterHandlers()
{
    ASettingsContainerBase::RegisterHandlers();
    // The setting's name and the dictionary key can differ, as with kQVPaperType and "MediaType".
    // Reading and presence are bound to the key, and writes are bound through BindIgnoreWrite.
    auto refused = [this](char const* name, KeyReader reader, char const* key) {
        AQVString const outside(key);
        AddHandlers(AQVString(name), BindReader(reader, outside), BindIgnoreWrite(outside), BindPresence(outside));
    };
    using Self = AJobDictionarySettingsContainer;
    // Converts a reader of this class to the base class's member pointer type. That is valid
    // because the reader is called on this object, which is of the derived class.
    auto own = [](ISettingValue* (Self::*reader)(ISetting const&, AQVString const&) const) {
        return static_cast<KeyReader>(reader);
    };
    refused(kQVColorSyncProfile, &ASettingsContainerBase::ReadColorProfileValue, kQVColorSyncProfile);
    // The paper is the job's "media", else the PPD choice the job names
    // ("PageSize", then "PageRegion"), as lp sends either.
    for (char const* name : {kQVPaperInfo, kQVPhysicalPaperSize, kQVSelectedPhysicalPaperSize}) {
        // PaperKey is called inside the handlers, not once at registration, so a paper key added
        // to or removed from the job later is taken into account.
        AddHandlers(
            AQVString(name), [this](ISetting const& setting) { return ReadValueForKey(setting, PaperKey()); },
            BindIgnoreWrite(AQVString("media")),
            [this](ISetting const& setting) { return HasValueForKey(setting, PaperKey()); });
    }
    refused(kQVPaperType, &ASettingsContainerBase::ReadMediaTypeValue, "MediaType");
    AddKeyHandlers(AQVString(kQVPrintQuality), AQVString("OutputMode"));
    AddKeyHandlers(AQVString(kQVOutputBin), AQVString("OutputBin"));
    refused(kQV_AP_ColorMatching, &ASettingsContainerBase::ReadColorMatchingValue, "AP_ColorMatchingMode");
    refused(kQVSystemColorMatching, &ASettingsContainerBase::ReadColorMatchingValue, "AP_ColorMatchingMode");
    refused(kQVTotalSidesImaged, own(&Self::ReadSidesImaged), kTotalSidesImaged);
    refused(kQVDuplex, &ASettingsContainerBase::ReadDuplexValue, kQVDuplex);
    refused(kQVBindingMode, own(&Self::ReadBinding), kQVBindingMode);
    refused(kQVTumbleMode, &ASettingsContainerBase::ReadDuplexTumbleValue, kQVTumbleMode);
    refused(kQVPrintOrientation, own(&Self::ReadOrientationText), kOrientation);
    refused(kQVPageOrientation, own(&Self::ReadPageOrientation), kOrientation);
    refused(kQVManualBorderless, own(&Self::ReadBorderless), kQVManualBorderless);
    refused(kQVMirrorFlip, &ASettingsContainerBase::ReadMirrorValue, kQVMirrorFlip);
}

// Runs in the reverse order of registration, own rows first and the base class's last. A setting
// added to RegisterHandlers has to be added to kRuleSettings as well, or its handlers stay behind
// here.
void AJobDictionarySettingsContainer::UnregisterHandlers()
{
    for (char const* name : kRuleSettings) {
        RemoveHandlers(AQVString(name));
    }
    ASettingsContainerBase::UnregisterHandlers();
}

ISettingValue* AJobDictionarySettingsContainer::ReadOrientationText(ISetting const& setting, AQVString const&) const
{
    static char const* const names[] = {"", "portrait", "landscape", "reverse-portrait", "reverse-landscape"};
    unsigned int const orientation = GetOrientation();
    // The test keeps the table index in range, since GetOrientation can return anything up to
    // 65535.
    return FindRetained(setting, orientation <= 4 ? names[orientation] : "");
}

// Only the presence of the "landscape" key counts; its value is not looked at. Without the key
// there is no answer, and the other orientation keys are not consulted.
ISettingValue* AJobDictionarySettingsContainer::ReadPageOrientation(ISetting const& setting, AQVString const&) const
{
    if (!Contains(AQVString("landscape").GetCFString())) {
        return nullptr;
    }
    return FindRetained(setting, "landscape");
}

// The setting's own key wins whenever it is present, even if reading it yields no value;
// kQVPrintBorderless is used only in its absence.
ISettingValue* AJobDictionarySettingsContainer::ReadBorderless(ISetting const& setting, AQVString const& key) const
{
    if (Contains(key.GetCFString())) {
        return ReadValueForKey(setting, key);
    }
    return ReadValueForKey(setting, AQVString(kQVPrintBorderless));
}

// Derives the binding from the duplex mode: 2 gives "tablet", 3 gives "booklet", and anything else
// gives null.
ISettingValue* AJobDictionarySettingsContainer::ReadBinding(ISetting const& setting, AQVString const&) const
{
    int mode = 1;
    if (!GetDuplexMode(mode) || (mode != 2 && mode != 3)) {
        return nullptr;
    }
    ISettingValue* value = FindRetained(setting, mode == 2 ? "tablet" : "booklet");
    trvutils::IJobSettings* job = setting.GetJobSettings();
    ISetting* binding = job != nullptr ? job->SettingFromCodeName(AQVString(kQVBindingMode)) : nullptr;
    // This read has a side effect: it sets the weight of the job's binding setting, unless
    // IsSystemDuplexing says otherwise. It is reached only when the mode is 2 or 3.
    if (binding != nullptr && !IsSystemDuplexing()) {
        binding->SetWeight(10000);
    }
    return value;
}

// Corrects the job's total of imaged sides for a page range or page set. Take a total of 30, 20
// pages and 2 pages per side: the range "1-6" needs 3 sides, "odd" leaves 2 of them, and the whole
// document takes 10. The total holds 30 / 10 = 3 passes, so the result is 2 * 3 = 6.
ISettingValue* AJobDictionarySettingsContainer::ReadSidesImaged(ISetting const&, AQVString const& key) const
{
    CFTypeRef total = GetValue(key.GetCFString());
    if (!IsNumber(total)) {
        return nullptr;
    }
    std::int32_t sides = NumberValue(total);
    CFTypeRef pageSet = GetValue(AQVString("page-set").GetCFString());
    CFTypeRef pageRanges = GetValue(AQVString("page-ranges").GetCFString());
    // With no range and no page set there is nothing to correct, and the stored total is returned
    // as it is.
    if (sides == 0 || (pageSet == nullptr && pageRanges == nullptr)) {
        return trvutils::SettingValueFactory::CreateInteger(sides);
    }
    auto number = [this](char const* name) {
        CFTypeRef item = GetValue(AQVString(name).GetCFString());
        return IsNumber(item) ? NumberValue(item) : 0;
    };
    std::int32_t const rows = number(kLayoutRows);
    std::int32_t const columns = number(kLayoutColumns);
    CFTypeRef beginPages = GetValue(AQVString(kTotalBeginPages).GetCFString());
    std::int32_t const pages = number(kTotalBeginPages);
    std::uint32_t const perSheet = static_cast<std::uint32_t>(columns * rows);
    bool valid = IsNumber(beginPages);
    // A missing page count, row count or column count reads as 0. Leaving here keeps perSheet from
    // being a zero divisor below; the uncorrected total is returned only if the page count was a
    // number.
    if (pages == 0 || perSheet == 0) {
        return valid ? trvutils::SettingValueFactory::CreateInteger(sides) : nullptr;
    }
    std::int32_t const allSides = sides;
    if (pageRanges != nullptr) {
        if (IsString(pageRanges)) {
            valid = true;
            std::uint32_t const count =
                CountPageRanges(AQVString(static_cast<CFStringRef>(pageRanges)), static_cast<std::uint32_t>(pages));
            if (count != 0) {
                // Rounds up, because a partly filled side is still imaged: 5 pages at 2 per side
                // give (5 + 1) / 2 = 3.
                sides = static_cast<std::int32_t>((count + perSheet - 1) / perSheet);
            }
        } else {
            valid = false;
        }
    } else {
        // With only a page set given, the start is the whole document, again rounded up: 20 pages
        // at 2 per side give 21 / 2 = 10.
        sides = static_cast<std::int32_t>((static_cast<std::uint32_t>(pages) - 1 + perSheet) / perSheet);
    }
    if (pageSet != nullptr) {
        valid = IsString(pageSet);
        AQVString const set = valid ? AQVString(static_cast<CFStringRef>(pageSet)) : AQVString();
        // Odd sides round up and even sides round down, so 5 sides split into 3 and 2. Letter case
        // does not matter, and other words leave the count as it is.
        if (set.Compare("odd", kCFCompareCaseInsensitive) == kCFCompareEqualTo) {
            sides = sides % 2 + sides / 2;
        } else if (set.Compare("even", kCFCompareCaseInsensitive) == kCFCompareEqualTo) {
            sides = sides / 2;
        }
    }
    // The sheets of the whole document; with negative counts this can come
    // to 0, and then the count cannot be corrected.
    std::uint32_t const documentSheets = (perSheet + static_cast<std::uint32_t>(pages) - 1) / perSheet;
    if (documentSheets == 0) {
        return nullptr;
    }
    // Scales by how many times the total covers the whole document. The division drops any
    // remainder: a total of 25 over 10 gives a factor of 2.
    sides = static_cast<std::int32_t>(static_cast<std::uint32_t>(sides) *
                                      (static_cast<std::uint32_t>(allSides) / documentSheets));
    return valid ? trvutils::SettingValueFactory::CreateInteger(sides) : nullptr;
}
