/*
 * Keeps the properties of a paper type: text fields, flags, a gloss number and margin limits.
 * Lookups by name go through member tables or short inline lists, and keys not found there go to
 * AOrdinalValue. Encode leaves out several empty or zero values, and Decode turns a missing gloss
 * number or margin back into zero, so the two must change together. ParseStringRepresentation is a
 * separate way in, which fills the custom media fields from text split at plus signs.
 */
#include "values/APaperType.h"

#include "storage/ISettingValueCoder.h"
#include <jobsettings/ISettingValueDecoder.h>
#include <trvutils/ADictionary.h>

#include "values/NamedFields.h"
#include "values/StoredUserName.h"
#include "values/ValueText.h"

namespace com_trv_cups_disc_printer_util_1_0_0 {

using value_text::FromUnits;
using value_text::Lower32;
using value_text::ReadMember;
using value_text::ReadNamed;
using value_text::ToUnitsTruncated;
using value_text::WriteMember;
using value_text::WriteNamed;

namespace {

// Ties a coded key to one edge of a rect through a member pointer, so that Encode and Decode can
// run the same loop for reading and writing.
struct MarginKey {
    char const* coded;
    double PMRect::*edge;
};

// Each edge has its own key here, so the order of the rows does not affect which value lands
// where.
MarginKey const kMargins[] = {
    {"data margin-limitation Left-Margin", &PMRect::left},
    {"data margin-limitation Right-Margin", &PMRect::right},
    {"data margin-limitation Top-Margin", &PMRect::top},
    {"data margin-limitation Bottom-Margin", &PMRect::bottom},
};

}  // namespace

// Being nested, this struct may name the private members of APaperType. A row added to a table
// becomes both readable and writable by name, but WriteAttributes, Encode, Decode and CopyFrom
// list their fields themselves.
struct APaperType::Fields {
    using Text = value_text::MemberField<APaperType, AQVString>;
    using Flag = value_text::MemberField<APaperType, bool>;
    static constexpr Text kTexts[] = {{"DeviceID", &APaperType::deviceID_},
                                      {"Category", &APaperType::category_},
                                      {"Vendor", &APaperType::vendor_},
                                      {"DummyMediaName", &APaperType::dummyMediaName_},
                                      {"OriginalMediaName", &APaperType::originalMediaName_}};
    static constexpr Flag kFlags[] = {{"IsCustom", &APaperType::isCustom_},
                                      {"AutoDuplex", &APaperType::autoDuplex_},
                                      {"BlackInk", &APaperType::blackInk_}};
};

APaperType::~APaperType() = default;

AQVString APaperType::GetClassName() const
{
    return AQVString("APaperType");
}

AQVString APaperType::GetDeviceID() const
{
    return deviceID_;
}

bool APaperType::GetStringAttribute(AQVString const& key, AQVString& out) const
{
    return ReadMember(*this, key, Fields::kTexts, out) || AOrdinalValue::GetStringAttribute(key, out);
}

bool APaperType::GetBoolAttribute(AQVString const& key, bool& out) const
{
    return ReadMember(*this, key, Fields::kFlags, out) || AOrdinalValue::GetBoolAttribute(key, out);
}

bool APaperType::GetIntegerAttribute(AQVString const& key, long long& out) const
{
    // Gives the full long long, while WriteAttributes and Encode pass the number through Lower32
    // first.
    return ReadNamed(key, {{"GlossEnhancer", &glossEnhancer_}}, out) || AOrdinalValue::GetIntegerAttribute(key, out);
}

bool APaperType::GetRectAttribute(AQVString const& key, PMRect& out) const
{
    // The key must be spelled exactly as in SetRectAttribute, since callers reach the field by
    // this text and a change on one side would split reading from writing.
    return ReadNamed(key, {{"MarginLimitaion", &marginLimitation_}}, out) || AOrdinalValue::GetRectAttribute(key, out);
}

void APaperType::WriteAttributes(ADictionary& attributes) const
{
    AOrdinalValue::WriteAttributes(attributes);
    attributes.SetData(AQVString("Category"), category_);
    attributes.SetData(AQVString("AutoDuplex"), autoDuplex_);
    attributes.SetData(AQVString("Vendor"), vendor_);
    attributes.SetData(AQVString("DeviceID"), deviceID_);
    attributes.SetData(AQVString("GlossEnhancer"), Lower32(glossEnhancer_));
    attributes.SetData(AQVString("IsCustom"), isCustom_);
    attributes.SetData(AQVString("BlackInk"), blackInk_);
    // The two media names appear only when set, so a reader of the dictionary must expect these
    // keys to be absent. Category, Vendor and DeviceID are written even when empty.
    if (!dummyMediaName_.IsEmpty()) {
        attributes.SetData(AQVString("DummyMediaName"), dummyMediaName_);
    }
    if (!originalMediaName_.IsEmpty()) {
        attributes.SetData(AQVString("OriginalMediaName"), originalMediaName_);
    }
}

// The flags and the category are coded every time; vendor, device ID, gloss number and margins
// only when they hold something.
void APaperType::Encode(ISettingValueCoder* coder) const
{
    if (coder == nullptr) {
        return;
    }
    AOrdinalValue::Encode(coder);
    coder->EncodeBool(AQVString("data Automatic-Duplex"), autoDuplex_);
    coder->EncodeBool(AQVString("data Black-Ink"), blackInk_);
    coder->EncodeString(AQVString("data Paper-Category"), category_);
    if (!vendor_.IsEmpty()) {
        coder->EncodeString(AQVString("data Vendor"), vendor_);
    }
    if (!deviceID_.IsEmpty()) {
        coder->EncodeString(AQVString("data ID"), deviceID_);
    }
    // Zero can be left out because Decode takes a missing key as 0.
    if (glossEnhancer_ != 0) {
        coder->EncodeInteger(AQVString("data GlossEnhancer"), Lower32(glossEnhancer_));
    }
    for (MarginKey const& margin : kMargins) {
        double const edge = marginLimitation_.*margin.edge;
        // Edges are judged one at a time. With margins of left 10 and the rest 0, only the
        // Left-Margin key is written, and Decode fills the other three from zero units.
        if (edge != 0.0) {
            coder->EncodeInteger(AQVString(margin.coded), ToUnitsTruncated(edge));
        }
    }
}

bool APaperType::SetStringAttribute(AQVString const& key, AQVString const& value)
{
    return WriteMember(*this, key, Fields::kTexts, value) || AOrdinalValue::SetStringAttribute(key, value);
}

bool APaperType::SetBoolAttribute(AQVString const& key, bool const& value)
{
    return WriteMember(*this, key, Fields::kFlags, value) || AOrdinalValue::SetBoolAttribute(key, value);
}

bool APaperType::SetIntegerAttribute(AQVString const& key, long long const& value)
{
    return WriteNamed(key, {{"GlossEnhancer", &glossEnhancer_}}, value) ||
        AOrdinalValue::SetIntegerAttribute(key, value);
}

bool APaperType::SetRectAttribute(AQVString const& key, PMRect const& value)
{
    return WriteNamed(key, {{"MarginLimitaion", &marginLimitation_}}, value) ||
        AOrdinalValue::SetRectAttribute(key, value);
}

// The base class decodes first, then the stored user name is looked up under "data Media-Name", a
// different key from the "user-name" used by APaperSource.
void APaperType::Decode(ISettingValueDecoder const* decoder)
{
    if (decoder == nullptr) {
        return;
    }
    AOrdinalValue::Decode(decoder);
    DecodeStoredUserName(*this, decoder, AQVString("data Media-Name"));
    decoder->DecodeBool(AQVString("data Automatic-Duplex"), autoDuplex_);
    decoder->DecodeBool(AQVString("data Black-Ink"), blackInk_);
    decoder->DecodeString(AQVString("data Paper-Category"), category_);
    decoder->DecodeString(AQVString("data Vendor"), vendor_);
    decoder->DecodeString(AQVString("data ID"), deviceID_);
    // The decoder delivers an int, so it is read into a local and then widened. A failed read
    // gives 0 and does not keep the number from an earlier decode.
    int gloss = 0;
    glossEnhancer_ =
        decoder->DecodeInteger(AQVString("data GlossEnhancer"), gloss) == kSettingValueCodeDone ? gloss : 0;
    for (MarginKey const& margin : kMargins) {
        int units = 0;
        if (decoder->DecodeInteger(AQVString(margin.coded), units) != kSettingValueCodeDone) {
            // Set again so that the result does not depend on what a failed call may have left in
            // units. The edge is then overwritten in either case, which clears old margins when an
            // object is decoded a second time.
            units = 0;
        }
        marginLimitation_.*margin.edge = FromUnits(units);
    }
}

void APaperType::CopyFrom(ISettingValue const* source)
{
    AOrdinalValue::CopyFrom(source);
    // A null source, another kind of value or the object itself ends here, after the base class
    // has handled it. Members are copied by name, so a new one needs its own line.
    if (auto const* value = dynamic_cast<APaperType const*>(source); value != nullptr && value != this) {
        autoDuplex_ = value->autoDuplex_;
        blackInk_ = value->blackInk_;
        category_ = value->category_;
        vendor_ = value->vendor_;
        marginLimitation_ = value->marginLimitation_;
        deviceID_ = value->deviceID_;
        glossEnhancer_ = value->glossEnhancer_;
        isCustom_ = value->isCustom_;
        dummyMediaName_ = value->dummyMediaName_;
        originalMediaName_ = value->originalMediaName_;
    }
}

// Nothing is cut at a plus sign, which agrees with ParseStringRepresentation storing the whole
// text as code name.
AQVString APaperType::ParseCodeName(AQVString const& text) const
{
    return text;
}

// Text without a plus sign sets the code name and leaves the other fields of this class alone.
// "Matte+ID7+Dummy" keeps all of that text as code name, marks the type custom, and sets device ID
// "ID7" and dummy name "Dummy"; with no fourth part, the original name stays as it was.
void APaperType::ParseStringRepresentation(AQVString const& text)
{
    SetCodeName(text);
    if (!value_text::Contains(text, "+")) {
        return;
    }
    std::vector<AQVString> const parts = value_text::SplitAtPlus(text);
    isCustom_ = true;
    category_ = AQVString("CustomMedia-category");
    vendor_ = AQVString("custom");
    // The size is tested before each index because the later parts may be missing. The first part
    // is not stored by itself, as it is already in the code name.
    if (parts.size() > 1) {
        deviceID_ = parts[1];
    }
    if (parts.size() > 2) {
        dummyMediaName_ = parts[2];
    }
    if (parts.size() > 3) {
        originalMediaName_ = parts[3];
    }
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
