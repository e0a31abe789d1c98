/*
 * Answers what value a setting has in a job ticket, for settings whose options may be stored in
 * several forms. RegisterConversions fills a table from code name to an ordered list of
 * conversions, and GetValue tries them until one yields a value. Most settings ask the ticket
 * container over the print settings ticket first, then a reader that interprets the option text;
 * the paper size settings do it the other way round. Calls passed to Target() go to that same
 * ticket container. The conversions hold a pointer to this object, so it must stay at one address
 * while they are in use.
 */
#include <ticketsettings/ATessikSettingsContainer.h>

#include <legacyutility/SettingCodeNames.h>
#include <legacyutility/SettingEnums.h>

#include <trvutils/ASharedObject.h>

#include <CoreFoundation/CFString.h>

#include "CustomSizeText.h"
#include "TicketNumber.h"

#include <string>
#include <string_view>

namespace classic {

namespace {

AQVString CodeName(std::size_t position)
{
    // `position` is an index into kSettingCodeNames, as are the bare numbers in
    // RegisterConversions, so reordering that table changes which settings they mean.
    return AQVString(kSettingCodeNames[position], kQVStringCategoryImmutable);
}

bool Same(AQVString const& a, char const* b)
{
    return a.Compare(b, 0) == kCFCompareEqualTo;
}
bool SameIgnoringCase(AQVString const& a, char const* b)
{
    return a.Compare(b, kCFCompareCaseInsensitive) == kCFCompareEqualTo;
}

// Brings a value to one integer type for printing as decimal text. Unsigned short goes through an
// unsigned type, so 65535 stays 65535; enumerations give their underlying number.
template <class T>
long long Widened(T value)
{
    if constexpr (std::is_same_v<T, short>)
        return static_cast<std::int32_t>(value);
    else if constexpr (std::is_same_v<T, unsigned short>)
        return static_cast<std::uint16_t>(value);
    else
        return static_cast<std::int32_t>(value);
}

}  // namespace

// Orders code names by exact comparison, so names that differ in case are separate keys.
bool ATessikSettingsContainer::CodeNameOrder::operator()(AQVString const& a, AQVString const& b) const
{
    return a.Compare(b, 0) == kCFCompareLessThan;
}

ATessikSettingsContainer::ATessikSettingsContainer(ATamselTicketUnique& jobTicket) : jobTicket_(jobTicket)
{
    // Called for its effect: it creates printSettings_, which the next line dereferences.
    PrintSettingsTicket();
    ticketContainer_ = std::make_unique<ATicketSettingsContainer>(*printSettings_);
    RegisterConversions();
}

ATessikSettingsContainer::~ATessikSettingsContainer()
{
    // The container was built over the print settings ticket, so it goes before the ticket does.
    ticketContainer_.reset();
    printSettings_.reset();
    table_.clear();
}

ATamselTicketUnique const& ATessikSettingsContainer::PrintSettingsTicket() const
{
    // Fetched from the job ticket on first use and then kept. The method is const for its callers,
    // hence the cast to store the result.
    if (!printSettings_) {
        auto* self = const_cast<ATessikSettingsContainer*>(this);
        self->printSettings_ = std::make_unique<ATamselTicketUnique>(jobTicket_.GetPrintSettingsTicket());
    }
    return *printSettings_;
}

// Gives the key under which an option stands in the ticket, which can differ from the setting's
// code name. Positions 74 and 75 share one key, so both settings are read from the same text.
AQVString ATessikSettingsContainer::IndexKey(std::size_t position)
{
    // The pen option's PPD keyword differs from the setting's code name, and
    // so does the borderless option's, which carries both the borderless flag
    // and the overspray amount.
    if (position == kSettingPenConfig)
        return AQVString("TRVPenConfig");
    if (position == 74 || position == 75)
        return AQVString("TRVBorderlessOverspray");
    return CodeName(position);
}

void ATessikSettingsContainer::AddConversion(AQVString const& codeName, Conversion const& conversion)
{
    // Appends, so the order of registration is the order in which GetValue tries the conversions.
    table_[codeName].push_back(conversion);
}

std::vector<AQVString> ATessikSettingsContainer::GetCodeNames() const
{
    std::vector<AQVString> names;
    names.reserve(table_.size());
    for (auto const& entry : table_)
        names.push_back(entry.first);
    return names;
}

std::size_t ATessikSettingsContainer::GetConversionCount(AQVString const& codeName) const
{
    auto const found = table_.find(codeName);
    return found == table_.end() ? 0 : found->second.size();
}

// Gives every listed setting two conversions. The helpers differ in the second one: `own` takes a
// dedicated reader, `code` matches text against the valid values' codes, and `number` matches it
// against their decimal form.
void ATessikSettingsContainer::RegisterConversions()
{
    using Member = bool (ATessikSettingsContainer::*)(ASetting const&, ASettingValue&) const;
    using Keyed = bool (ATessikSettingsContainer::*)(ASetting const&, AQVString const&, ASettingValue&) const;
    auto const bind = [this](Member member) {
        return Conversion([this, member](ASetting const& s, ASettingValue& v) { return (this->*member)(s, v); });
    };
    // The key is captured by copy because the conversion outlives this call.
    auto const bindKey = [this](Keyed member, AQVString key) {
        return Conversion(
            [this, member, key](ASetting const& s, ASettingValue& v) { return (this->*member)(s, key, v); });
    };
    Conversion const fromTicket = bind(&ATessikSettingsContainer::ReadFromTicketContainer);
    auto const row = [&](std::size_t position, Conversion const& first, Conversion const& second) {
        AddConversion(CodeName(position), first);
        AddConversion(CodeName(position), second);
    };
    auto const own = [&](std::size_t position, Member member) { row(position, fromTicket, bind(member)); };
    // A null key means the one IndexKey gives for the position; a literal is for options stored
    // under another name, such as "MediaType" for the paper type.
    auto const code = [&](std::size_t position, char const* key) {
        row(position, fromTicket,
            bindKey(&ATessikSettingsContainer::ReadTicketCodeString,
                    key != nullptr ? AQVString(key) : IndexKey(position)));
    };
    auto const number = [&](std::size_t position, Keyed member) {
        row(position, fromTicket, bindKey(member, IndexKey(position)));
    };

    Conversion const media = bind(&ATessikSettingsContainer::ReadTicketMedia);
    // For these the "media" option is asked before the ticket container, so it wins when both have
    // an answer.
    for (std::size_t const position : {kSettingPaperInfo, kSettingPhysicalPaperSize, kSettingSelectedPhysicalPaperSize})
        row(position, media, fromTicket);
    own(kSettingCutMedia, &ATessikSettingsContainer::ReadCutMediaIsNone);
    own(kSettingDuplex, &ATessikSettingsContainer::ReadDuplexMode);
    own(10, &ATessikSettingsContainer::ReadBindingType);
    own(74, &ATessikSettingsContainer::ReadTicketFlagNotNone);
    own(75, &ATessikSettingsContainer::ReadTicketNumberAfterFlag);
    own(30, &ATessikSettingsContainer::ReadPrintSettingsOrientation);
    own(29, &ATessikSettingsContainer::ReadPageFormatOrientation);
    own(11, &ATessikSettingsContainer::ReadDuplexKind);
    for (std::size_t const position : {54, 94, 95, 102, 105})
        own(position, &ATessikSettingsContainer::ReadTrueFlag);
    code(kSettingPaperType, "MediaType");
    code(kSettingPrintQuality, "OutputMode");
    code(kSettingPaperSource, nullptr);
    code(kSettingOutputBin, "OutputBin");
    code(kSettingColorMode, nullptr);
    number(kSettingOptimization, &ATessikSettingsContainer::ReadTicketNumber<OptimizationOptions>);
    for (std::size_t const position : {kSettingSaturation, kSettingBrightness, kSettingColorTone})
        number(position, &ATessikSettingsContainer::ReadTicketNumber<short>);
    code(kSettingGrayscaleQuality, nullptr);
    code(kSettingPenConfig, nullptr);
    for (std::size_t const position : {37, 38, 39, 40})
        number(position, &ATessikSettingsContainer::ReadTicketNumber<short>);
    for (std::size_t const position : {22, 23, 24, 25, 26, 27})
        code(position, nullptr);
    number(28, &ATessikSettingsContainer::ReadTicketNumber<InkDensityLevel>);
    number(12, &ATessikSettingsContainer::ReadTicketNumber<int>);
    code(79, nullptr);
    code(71, nullptr);
    for (std::size_t const position : {103, 104, 106, 107})
        number(position, &ATessikSettingsContainer::ReadTicketNumber<unsigned short>);
}

// Leaves `value` as it came when the setting is not in the table. Otherwise the first conversion
// that reports success with a non-empty value ends the search.
void ATessikSettingsContainer::GetValue(ASetting const& setting, ASettingValue& value) const
{
    auto const found = table_.find(setting.GetCodeName());
    if (found == table_.end())
        return;
    for (Conversion const& conversion : found->second)
        if (conversion(setting, value) && !value.empty())
            return;
}

trvutils::ISettingValue* ATessikSettingsContainer::GetSettingValue(trvutils::ISetting const& setting) const
{
    // The wrapper takes a non-const setting, though here it is just used for looking up the name
    // and converting values.
    ASetting const front(const_cast<trvutils::ISetting*>(&setting));
    ASettingValue value;
    GetValue(front, value);
    return front.CreateEngineValue(value);
}

trvutils::ISettingsContainer& ATessikSettingsContainer::Target() const
{
    return *ticketContainer_;
}

bool ATessikSettingsContainer::NormalizeBooleanWord(AQVString& text)
{
    // The words are matched in any case and rewritten in one spelling: "TRUE" becomes "True".
    // Other text is left untouched and gives false.
    for (char const* word : {"True", "False"}) {
        if (SameIgnoringCase(text, word)) {
            text = word;
            return true;
        }
    }
    return false;
}

// Changes `text` in place to lower case with hyphens for blanks, as in "Fine Art" to "fine-art".
// With keepBooleanWords, "TRUE" becomes "True" and is not lowercased.
void ATessikSettingsContainer::ToCodeName(AQVString& text, bool keepBooleanWords)
{
    if (keepBooleanWords && NormalizeBooleanWord(text))
        return;
    text.Lowercase();
    text.FindAndReplace(AQVString(" "), AQVString("-"), 0, true, false);
}

bool ATessikSettingsContainer::Text(AQVString const& key, AQVString& text) const
{
    ATamselTicketUnique const& ticket = PrintSettingsTicket();
    return ticket.IsPresent(key) && ticket.Get(key, &text);
}

bool ATessikSettingsContainer::ReadFromTicketContainer(ASetting const& setting, ASettingValue& value) const
{
    try {
        ASharedObjectPtr<trvutils::ISettingValue> const read(
            ticketContainer_->GetSettingValue(*setting.GetEngineSetting()), false);
        if (read)
            value = setting.FromEngineValue(read.Get());
        // Success is judged by `value` itself, so a value that came in filled counts as an answer
        // even if the container read nothing; GetSettingValue starts from an empty one.
        return !value.empty();
    } catch (...) {
        // An exception counts as no answer here, so GetValue goes on to the next conversion.
        return false;
    }
}

// Walks the setting's valid values and takes the first that `matches` accepts for the ticket's
// text. The result is therefore one of the valid values, and `value` is not assigned without a
// match.
template <class Matches>
bool ATessikSettingsContainer::ReadMatchingValue(ASetting const& setting, AQVString const& key, ASettingValue& value,
                                                 Matches matches) const
{
    try {
        AQVString text;
        if (!Text(key, text))
            return false;
        for (auto const& [ref, valid] : setting.GetAllValidValues()) {
            if (matches(text, valid)) {
                value = valid;
                return true;
            }
        }
    } catch (...) {
    }
    return false;
}

bool ATessikSettingsContainer::ReadTicketCodeString(ASetting const& setting, AQVString const& key,
                                                    ASettingValue& value) const
{
    return ReadMatchingValue(setting, key, value, [](AQVString const& text, ASettingValue const& valid) {
        // The valid value's code is tried as it stands and then in its lowercase, hyphenated form.
        // The ticket's text is not changed: for the code "Fine Art", the texts "Fine Art" and
        // "fine-art" match, but "Fine-Art" does not.
        AQVString code = ToCodeString(valid);
        if (code.Compare(text, 0) == kCFCompareEqualTo)
            return true;
        ToCodeName(code, false);
        return code.Compare(text, 0) == kCFCompareEqualTo;
    });
}

template <class T>
bool ATessikSettingsContainer::ReadTicketNumber(ASetting const& setting, AQVString const& key,
                                                ASettingValue& value) const
{
    return ReadMatchingValue(setting, key, value, [](AQVString const& text, ASettingValue const& valid) {
        T const number = variant_cast<T>(valid);  // an empty or other value ends the walk
        // The numbers are compared as text, so the spelling must be the plain decimal one: for 5,
        // "5" matches but "05" and "+5" do not.
        return Same(text, std::to_string(Widened(number)).c_str());
    });
}

template bool ATessikSettingsContainer::ReadTicketNumber<OptimizationOptions>(ASetting const&, AQVString const&,
                                                                              ASettingValue&) const;
template bool ATessikSettingsContainer::ReadTicketNumber<short>(ASetting const&, AQVString const&,
                                                                ASettingValue&) const;
template bool ATessikSettingsContainer::ReadTicketNumber<InkDensityLevel>(ASetting const&, AQVString const&,
                                                                          ASettingValue&) const;
template bool ATessikSettingsContainer::ReadTicketNumber<int>(ASetting const&, AQVString const&, ASettingValue&) const;
template bool ATessikSettingsContainer::ReadTicketNumber<unsigned short>(ASetting const&, AQVString const&,
                                                                         ASettingValue&) const;
template bool ATessikSettingsContainer::ReadTicketNumber<long>(ASetting const&, AQVString const&, ASettingValue&) const;

// Tries the "media" text as the code of a valid paper size first and as a custom size second, so a
// listed size keeps its own identity. A custom size need not be among the valid values.
bool ATessikSettingsContainer::ReadTicketMedia(ASetting const& setting, ASettingValue& value) const
{
    AQVString const key("media");
    if (ReadTicketCodeString(setting, key, value))
        return true;
    AQVString text;
    if (!Text(key, text))
        return false;
    text.Lowercase();
    char const* const bytes = text.GetUTF8String();
    double width = 0;
    double height = 0;
    if (bytes == nullptr || !ParseCustomSize(bytes, width, height))
        return false;
    APaperSizeUnique size = kCustomPaperSize;
    // PMRect runs top, left, bottom, right, so height comes before width: a width of 200 and a
    // height of 300 give {0, 0, 300, 200}. The same rectangle is passed for both arguments.
    PMRect const rect = {0, 0, height, width};
    size.SetRects(rect, rect);
    value = ASettingValue(size);
    return true;
}

bool ATessikSettingsContainer::ReadCutMediaIsNone(ASetting const&, ASettingValue& value) const
{
    AQVString text;
    if (!Text(AQVString("CutMedia"), text))
        return false;
    // True stands for "None", the reverse of ReadTicketFlagNotNone. If the option is absent no
    // value is given, which is not the same as false.
    value = ASettingValue(Same(text, "None"));
    return true;
}

bool ATessikSettingsContainer::ReadTicketFlagNotNone(ASetting const&, ASettingValue& value) const
{
    AQVString text;
    if (!Text(IndexKey(74), text))
        return false;
    // Any text except exactly "None" switches the flag on, including a text that holds a number.
    value = ASettingValue(!Same(text, "None"));
    return true;
}

bool ATessikSettingsContainer::ReadTicketNumberAfterFlag(ASetting const& setting, ASettingValue& value) const
{
    // The flag alone is no number: without a matching valid value the
    // caller's value stays as it came.
    ASettingValue flag = value;
    if (!ReadTicketFlagNotNone(setting, flag))
        return false;
    // The number is read from the same option as the flag. With "None" the flag is read, but no
    // decimal number matches, so the result is false.
    return ReadTicketNumber<long>(setting, IndexKey(74), value);
}

// Gives an orientation in every case, falling back from the page format ticket to the "landscape"
// option and then to portrait.
bool ATessikSettingsContainer::ReadPageFormatOrientation(ASetting const&, ASettingValue& value) const
{
    std::int32_t orientation = 0;
    try {
        ATamselTicketUnique pageFormat;
        AQVString const key("com.apple.print.PageFormat.PMOrientation");
        if (jobTicket_.GetTicket(AQVString("com.apple.print.PageFormatTicket"), 0, &pageFormat) &&
            pageFormat.IsPresent(key))
            orientation = GetTicketNumber<std::int32_t>(pageFormat, key);
    } catch (...) {
        // Zero marks "not found", so an unreadable entry takes the same fallback as a missing one.
        orientation = 0;
    }
    // The presence of "landscape" decides here; its text is not looked at.
    if (orientation == 0)
        orientation = PrintSettingsTicket().IsPresent(AQVString("landscape")) ? 2 : 1;
    else if (orientation < 1 || orientation > 4)
        orientation = 1;  // no orientation the print system knows: portrait
    // The print system counts from 1 and TRVOrientation from 0: an entry of 3 gives 2, while 7 is
    // out of range, becomes 1 and gives 0.
    value = ASettingValue(static_cast<TRVOrientation>(orientation - 1));
    return true;
}

bool ATessikSettingsContainer::ReadTrueFlag(ASetting const& setting, ASettingValue& value) const
{
    AQVString text;
    // The result is not needed: for a missing option the text stays empty, does not equal "True",
    // and the setting becomes false. This reader thus gives an answer for absent options too.
    Text(setting.GetCodeName(), text);
    value = ASettingValue(SameIgnoringCase(text, "True"));
    return true;
}

std::uint16_t ATessikSettingsContainer::GetPrintSettingsOrientation() const
{
    ATamselTicketUnique const& ticket = PrintSettingsTicket();
    AQVString const key("com.apple.print.PrintSettings.PMOrientation");
    if (ticket.IsPresent(key)) {
        std::int32_t const orientation = GetTicketNumber<std::int32_t>(ticket, key);
        // An explicit orientation settles the matter, and number-up is not considered. Values
        // outside 1 to 4 become 1, portrait.
        return orientation >= 1 && orientation <= 4 ? static_cast<std::uint16_t>(orientation) : 1;
    }
    std::uint16_t orientation = ticket.IsPresent(AQVString("landscape")) ? 2 : 1;
    AQVString numberUp;
    // Two or six pages per sheet turn the orientation: portrait with "2" gives 2, landscape with
    // "6" gives 1. Other counts leave it as it is.
    if (Text(AQVString("number-up"), numberUp) && (Same(numberUp, "2") || Same(numberUp, "6")))
        orientation = orientation == 1 ? 2 : 1;
    return orientation;
}

bool ATessikSettingsContainer::ReadPrintSettingsOrientation(ASetting const&, ASettingValue& value) const
{
    value = ASettingValue(static_cast<TRVOrientation>(GetPrintSettingsOrientation() - 1));
    return true;
}

// Sums up the duplex options as one number, 1 for none and 2 or 3 for the two ways of turning the
// sheet, which the three duplex readers share.
std::uint8_t ATessikSettingsContainer::GetDuplexKind() const
{
    AQVString text;
    // The printer's own duplex option takes precedence. Once present, it decides alone: any text
    // other than the two names gives 1, and "sides" is not consulted.
    if (Text(CodeName(kSettingDuplex), text)) {
        if (Same(text, "TRVDuplexTumble"))
            return 3;
        return Same(text, "TRVDuplexNoTumble") ? 2 : 1;
    }
    if (!Text(AQVString("sides"), text))
        return 1;
    std::uint16_t const orientation = GetPrintSettingsOrientation();
    bool const landscape = orientation == 2 || orientation == 4;
    if (Same(text, "two-sided-long-edge"))
        return landscape ? 2 : 3;
    if (Same(text, "two-sided-short-edge"))
        return landscape ? 3 : 2;
    return 1;
}

bool ATessikSettingsContainer::ReadDuplexKind(ASetting const&, ASettingValue& value) const
{
    std::uint8_t const kind = GetDuplexKind();
    // One-sided printing has no kind to report, so the value stays unset and the conversion counts
    // as having no answer.
    if (kind != 2 && kind != 3)
        return false;
    value = ASettingValue(static_cast<short>(kind));
    return true;
}

bool ATessikSettingsContainer::ReadDuplexMode(ASetting const&, ASettingValue& value) const
{
    // Kinds 2 and 3 both give kDuplexNoTumble; the difference between them is reported by
    // ReadBindingType and ReadDuplexKind.
    value = ASettingValue(GetDuplexKind() == 1 ? kDuplexNone : kDuplexNoTumble);
    return true;
}

bool ATessikSettingsContainer::ReadBindingType(ASetting const&, ASettingValue& value) const
{
    std::uint8_t const kind = GetDuplexKind();
    if (kind != 2 && kind != 3)
        return false;
    // Kind 2 binds at the left edge and kind 3 at the top; one-sided jobs have already returned
    // without a binding.
    value = ASettingValue(kind == 2 ? kBindingLeftEdge : kBindingTopEdge);
    return true;
}

}  // namespace classic
