/*
 * Keeps the media limits of a paper source: allowed and disallowed sizes and types, three rects,
 * alert texts, a validation flag and a device ID. The same fields leave by two routes,
 * WriteAttributes into a dictionary and Encode into a coder, and each route has its own key names.
 * Decode reads back the keys that Encode writes, while SetAttributes takes the four lists from a
 * dictionary. Lookups by key try this class's own names first and pass unknown ones to
 * AOrdinalValue. Whether custom sizes are supported is worked out from the size rect and not
 * stored.
 */
#include <jobsettings/APaperSource.h>

#include "storage/ISettingValueCoder.h"
#include <jobsettings/ISettingValueDecoder.h>
#include <trvutils/AArray.h>
#include <trvutils/ADictionary.h>

#include "values/NamedFields.h"
#include "values/StoredUserName.h"
#include "values/ValueText.h"

#include <cmath>

namespace com_trv_cups_disc_printer_util_1_0_0 {

using value_text::FromUnits;
using value_text::IsKey;
using value_text::ReadMember;
using value_text::ReadNamed;
using value_text::ToUnitsTruncated;
using value_text::WriteMember;
using value_text::WriteNamed;

namespace {

// Coded keys of one rect, in the order top, left, bottom, right.
using RectKeys = char const* const[4];

// Encode and Decode share this table and the two below, so a changed key moves both directions at
// once, but values stored under the old key are then no longer found. The minimum pair fills top
// and left, the maximum pair bottom and right.
RectKeys kSupportedSizesKeys = {"custom-paper-info minimum Physical-Length", "custom-paper-info minimum Physical-Width",
                                "custom-paper-info maximum Physical-Length",
                                "custom-paper-info maximum Physical-Width"};
// Same edge order as above, which here puts Top-Margin at index 0 and Right-Margin at index 3.
RectKeys kSupportedMarginsKeys = {
    "custom-paper-info margin-information Top-Margin", "custom-paper-info margin-information Left-Margin",
    "custom-paper-info margin-information Bottom-Margin", "custom-paper-info margin-information Right-Margin"};
// These keys lack the "custom-paper-info" prefix, which keeps the paper margins apart from the
// supported margins in the same coder.
RectKeys kPaperMarginsKeys = {"margin-information Top-Margin", "margin-information Left-Margin",
                              "margin-information Bottom-Margin", "margin-information Right-Margin"};

// Stores a rect as four integers, one per key, so the fractional edges pass through
// ToUnitsTruncated on the way out and FromUnits on the way back.
void EncodeRect(ISettingValueCoder* coder, RectKeys const& keys, PMRect const& rect)
{
    // The order must match RectKeys, since keys[i] is paired with edges[i] by index alone.
    double const edges[] = {rect.top, rect.left, rect.bottom, rect.right};
    for (int i = 0; i < 4; ++i) {
        coder->EncodeInteger(AQVString(keys[i]), ToUnitsTruncated(edges[i]));
    }
}

// The rect changes only when all four integers were read.
void DecodeRect(ISettingValueDecoder const* decoder, RectKeys const& keys, PMRect& rect)
{
    // Values are gathered here first: if the third key fails, the two already read are dropped and
    // the caller's rect keeps its old edges.
    int units[4] = {};
    for (int i = 0; i < 4; ++i) {
        if (decoder->DecodeInteger(AQVString(keys[i]), units[i]) != kSettingValueCodeDone) {
            return;
        }
    }
    // The braces fill PMRect in its declared order of top, left, bottom, right, the same order as
    // the keys.
    rect = PMRect{FromUnits(units[0]), FromUnits(units[1]), FromUnits(units[2]), FromUnits(units[3])};
}

// Flattens a rect into four dictionary entries by adding the side to the prefix, so "PaperMargins"
// gives "PaperMarginsLeft", "PaperMarginsRight" and so on. The edges go in as doubles, without the
// integer conversion used for the coder.
void WriteEdges(ADictionary& attributes, char const* prefix, PMRect const& rect)
{
    struct {
        char const* side;
        double value;
    } const edges[] = {{"Left", rect.left}, {"Right", rect.right}, {"Top", rect.top}, {"Bottom", rect.bottom}};
    for (auto const& edge : edges) {
        AQVString key(prefix);
        key.Append(edge.side);
        attributes.SetData(key, edge.value);
    }
}

void WriteList(ADictionary& attributes, char const* key, std::vector<AQVString> const& list)
{
    // An empty list leaves its key out, and ReadList takes a missing key as nothing to add.
    if (list.empty()) {
        return;
    }
    AArray array(static_cast<unsigned long long>(list.size()));
    for (AQVString const& text : list) {
        array.Append(text.GetCFString());
    }
    attributes.SetData(AQVString(key), array);
}

// Appends to the list and does not empty it, so a caller that wants a replacement must clear it
// first.
void ReadList(ADictionary const& attributes, char const* key, std::vector<AQVString>& list)
{
    AQVString const name(key);
    if (!attributes.ContainsKey(name)) {
        return;
    }
    void const* item = nullptr;
    attributes.GetDataAsCFType(name, &item);
    // The null test has to come first because CFGetTypeID needs a real object, and the type test
    // guards the cast below. A value of another type is treated like a missing key.
    if (item == nullptr || CFGetTypeID(item) != CFArrayGetTypeID()) {
        return;
    }
    auto const array = static_cast<CFArrayRef>(item);
    for (CFIndex i = 0, n = CFArrayGetCount(array); i < n; ++i) {
        void const* element = CFArrayGetValueAtIndex(array, i);
        // Elements that are not strings are skipped one by one, so the list can end up shorter
        // than the array.
        if (element != nullptr && CFGetTypeID(element) == CFStringGetTypeID()) {
            list.emplace_back(static_cast<CFStringRef>(element));
        }
    }
}

}  // namespace

struct APaperSource::Fields {
    using Rect = value_text::MemberField<APaperSource, PMRect>;
    // GetRectAttribute and SetRectAttribute both search this table, so a rect added here can be
    // read and written by name. WriteAttributes and the coder methods name their rects separately
    // and need their own entry.
    static constexpr Rect kRects[] = {{"SupportedSizes", &APaperSource::supportedSizes_},
                                      {"SupportedMargins", &APaperSource::supportedMargins_},
                                      {"PaperMargins", &APaperSource::paperMargins_}};
};

APaperSource::~APaperSource() = default;

AQVString APaperSource::GetClassName() const
{
    return AQVString("APaperSource");
}

bool APaperSource::SupportsCustomSizes() const
{
    // A single edge of 0.0001 or more in size is enough, whatever its sign. Edges of 0, 0, 0.00005
    // and 0 count as no custom sizes, while a bottom edge of 500 gives true.
    PMRect const& r = supportedSizes_;
    for (double edge : {r.top, r.left, r.bottom, r.right}) {
        if (std::fabs(edge) >= 0.0001) {
            return true;
        }
    }
    return false;
}

// Replaces the three alert texts together. They can be read by name through GetStringAttribute,
// but this class's SetStringAttribute does not list them.
void APaperSource::SetMediaSizeAlert(AQVString const& title, AQVString const& body, AQVString const& trayPlaceholder)
{
    alertTitle_ = title;
    alertBody_ = body;
    alertTrayPlaceholder_ = trayPlaceholder;
}

bool APaperSource::GetStringAttribute(AQVString const& key, AQVString& out) const
{
    return ReadNamed(key,
                     {{"DeviceID", &deviceID_},
                      {"MediaSizeAlertTitle", &alertTitle_},
                      {"MediaSizeAlertBody", &alertBody_},
                      {"MediaSizeAlertTrayPlaceholder", &alertTrayPlaceholder_}},
                     out) ||
        AOrdinalValue::GetStringAttribute(key, out);
}

bool APaperSource::GetBoolAttribute(AQVString const& key, bool& out) const
{
    // Computed on request, so the answer follows supportedSizes_ as soon as SetRectAttribute or
    // Decode changes it.
    if (IsKey(key, "SupportCustomSizes")) {
        out = SupportsCustomSizes();
        return true;
    }
    return ReadNamed(key, {{"ValidationIgnore", &validationIgnore_}}, out) || AOrdinalValue::GetBoolAttribute(key, out);
}

bool APaperSource::GetRectAttribute(AQVString const& key, PMRect& out) const
{
    return ReadMember(*this, key, Fields::kRects, out) || AOrdinalValue::GetRectAttribute(key, out);
}

// The base class writes first, then this class adds its own keys. DeviceID is written even when
// empty, unlike the lists and alert texts.
void APaperSource::WriteAttributes(ADictionary& attributes) const
{
    AOrdinalValue::WriteAttributes(attributes);
    attributes.SetData(AQVString("DeviceID"), deviceID_);
    WriteEdges(attributes, "SupportedSizes", supportedSizes_);
    WriteEdges(attributes, "SupportedMargins", supportedMargins_);
    WriteEdges(attributes, "PaperMargins", paperMargins_);
    WriteList(attributes, "AllowedTypes", allowedTypes_);
    WriteList(attributes, "DisallowedTypes", disallowedTypes_);
    WriteList(attributes, "AllowedSizes", allowedSizes_);
    WriteList(attributes, "DisallowedSizes", disallowedSizes_);
    attributes.SetData(AQVString("SupportCustomSizes"), SupportsCustomSizes());
    attributes.SetData(AQVString("ValidationIgnore"), validationIgnore_);
    // The struct holds references, so no text is copied; it must not outlive this call or the
    // object.
    struct {
        char const* key;
        AQVString const& value;
    } const alerts[] = {{"MediaSizeAlertTitle", alertTitle_},
                        {"MediaSizeAlertBody", alertBody_},
                        {"MediaSizeAlertTrayPlaceholder", alertTrayPlaceholder_}};
    for (auto const& alert : alerts) {
        if (!alert.value.IsEmpty()) {
            attributes.SetData(AQVString(alert.key), alert.value);
        }
    }
}

// The key strings here have to stay equal to those in Decode. The custom size flag is not coded,
// because it can be worked out again from the decoded size rect.
void APaperSource::Encode(ISettingValueCoder* coder) const
{
    if (coder == nullptr) {
        return;
    }
    AOrdinalValue::Encode(coder);
    coder->EncodeStringList(AQVString("allowed-media-sizes"), allowedSizes_);
    coder->EncodeStringList(AQVString("disallowed-media-sizes"), disallowedSizes_);
    coder->EncodeStringList(AQVString("allowed-media-types"), allowedTypes_);
    coder->EncodeStringList(AQVString("disallowed-media-types"), disallowedTypes_);
    EncodeRect(coder, kSupportedSizesKeys, supportedSizes_);
    EncodeRect(coder, kSupportedMarginsKeys, supportedMargins_);
    EncodeRect(coder, kPaperMarginsKeys, paperMargins_);
    coder->EncodeBool(AQVString("media-sizes-validation-ignore"), validationIgnore_);
    coder->EncodeString(AQVString("media-size-alert-title"), alertTitle_);
    coder->EncodeString(AQVString("media-size-alert-body"), alertBody_);
    coder->EncodeString(AQVString("media-size-alert-tray-placeholder"), alertTrayPlaceholder_);
    // An empty device ID leaves no "ID" key behind.
    if (!deviceID_.IsEmpty()) {
        coder->EncodeString(AQVString("ID"), deviceID_);
    }
}

// DeviceID is the one text this class accepts by name; other keys go to the base class, whose
// result tells the caller whether the key was taken.
bool APaperSource::SetStringAttribute(AQVString const& key, AQVString const& value)
{
    return WriteNamed(key, {{"DeviceID", &deviceID_}}, value) || AOrdinalValue::SetStringAttribute(key, value);
}

bool APaperSource::SetRectAttribute(AQVString const& key, PMRect const& value)
{
    return WriteMember(*this, key, Fields::kRects, value) || AOrdinalValue::SetRectAttribute(key, value);
}

// Reads into the live object, and the results of the list, flag and text calls are not checked. A
// rect with any unreadable edge keeps its former value, whereas APaperType::Decode sets such an
// edge from zero units.
void APaperSource::Decode(ISettingValueDecoder const* decoder)
{
    if (decoder == nullptr) {
        return;
    }
    AOrdinalValue::Decode(decoder);
    DecodeStoredUserName(*this, decoder, AQVString("user-name"));
    decoder->DecodeStringList(AQVString("allowed-media-sizes"), allowedSizes_);
    decoder->DecodeStringList(AQVString("disallowed-media-sizes"), disallowedSizes_);
    decoder->DecodeStringList(AQVString("allowed-media-types"), allowedTypes_);
    decoder->DecodeStringList(AQVString("disallowed-media-types"), disallowedTypes_);
    DecodeRect(decoder, kSupportedSizesKeys, supportedSizes_);
    DecodeRect(decoder, kSupportedMarginsKeys, supportedMargins_);
    DecodeRect(decoder, kPaperMarginsKeys, paperMargins_);
    decoder->DecodeBool(AQVString("media-sizes-validation-ignore"), validationIgnore_);
    decoder->DecodeString(AQVString("media-size-alert-title"), alertTitle_);
    decoder->DecodeString(AQVString("media-size-alert-body"), alertBody_);
    decoder->DecodeString(AQVString("media-size-alert-tray-placeholder"), alertTrayPlaceholder_);
    decoder->DecodeString(AQVString("ID"), deviceID_);
}

void APaperSource::CopyFrom(ISettingValue const* source)
{
    AOrdinalValue::CopyFrom(source);
    // The cast gives null for a null source or another kind of value, and then only the base class
    // call has had its chance to copy. Copying from itself is skipped too. A new member must be
    // added to this list or copies will lose it.
    if (auto const* value = dynamic_cast<APaperSource const*>(source); value != nullptr && value != this) {
        supportedSizes_ = value->supportedSizes_;
        supportedMargins_ = value->supportedMargins_;
        paperMargins_ = value->paperMargins_;
        allowedSizes_ = value->allowedSizes_;
        allowedTypes_ = value->allowedTypes_;
        disallowedSizes_ = value->disallowedSizes_;
        disallowedTypes_ = value->disallowedTypes_;
        validationIgnore_ = value->validationIgnore_;
        alertTitle_ = value->alertTitle_;
        alertBody_ = value->alertBody_;
        alertTrayPlaceholder_ = value->alertTrayPlaceholder_;
        deviceID_ = value->deviceID_;
    }
}

void APaperSource::SetAttributes(ADictionary const& attributes)
{
    // Clearing comes first because ReadList appends and returns early on a missing key. Without
    // it, applying a dictionary with one allowed size twice would list that size twice, and a list
    // absent from the dictionary would keep its old entries.
    allowedSizes_.clear();
    allowedTypes_.clear();
    disallowedSizes_.clear();
    disallowedTypes_.clear();
    ReadList(attributes, "AllowedSizes", allowedSizes_);
    ReadList(attributes, "AllowedTypes", allowedTypes_);
    ReadList(attributes, "DisallowedSizes", disallowedSizes_);
    ReadList(attributes, "DisallowedTypes", disallowedTypes_);
    AOrdinalValue::SetAttributes(attributes);
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
