/*
 * Describes a colour profile as an ordinal value with a URL, a profile ID and a qualifier worked
 * out from that ID. The qualifier is computed on first request and cached, so code that changes
 * the ID must drop the cache, as SetProfileID and CopyFrom do. The string form can carry the ID
 * after a plus sign, and ParseStringRepresentation takes it from there.
 */
#include <jobsettings/AColorSyncProfile.h>

#include "storage/ISettingValueCoder.h"
#include <jobsettings/ISettingValueDecoder.h>
#include <trvutils/ADictionary.h>

#include "values/ColorProfileQualifier.h"
#include "values/NamedFields.h"
#include "values/StoredUserName.h"
#include "values/ValueText.h"

namespace com_trv_cups_disc_printer_util_1_0_0 {

using value_text::IsKey;
using value_text::Lower32;
using value_text::ReadNamed;

AColorSyncProfile::~AColorSyncProfile() = default;

AQVString AColorSyncProfile::GetClassName() const
{
    return AQVString("AColorSyncProfile");
}

AQVString AColorSyncProfile::GetQualifier() const
{
    // An empty cache means "not computed yet", which is why clearing it is enough to force a new
    // computation.
    if (qualifierCache_.IsEmpty()) {
        qualifierCache_ = ProfileQualifier(profileID_);
    }
    return qualifierCache_;
}

bool AColorSyncProfile::GetStringAttribute(AQVString const& key, AQVString& out) const
{
    if (IsKey(key, "Qualifier")) {
        out = GetQualifier();
        return true;
    }
    return ReadNamed(key, {{"URL", &url_}, {"OriginalURL", &url_}}, out) || AOrdinalValue::GetStringAttribute(key, out);
}

bool AColorSyncProfile::GetBoolAttribute(AQVString const& key, bool& out) const
{
    if (IsKey(key, "IsCustom")) {
        out = IsCustom();
        return true;
    }
    return AOrdinalValue::GetBoolAttribute(key, out);
}

bool AColorSyncProfile::GetIntegerAttribute(AQVString const& key, long long& out) const
{
    // Both keys read the same field; they differ only on writing, where OriginalID also sets
    // customID_.
    if (IsKey(key, "ID") || IsKey(key, "OriginalID")) {
        out = profileID_;
        return true;
    }
    if (IsKey(key, "CMID")) {
        // Given out as an int, the same form that WriteAttributes stores under CMID.
        out = static_cast<int>(ProfileQualifierHash(profileID_));
        return true;
    }
    return AOrdinalValue::GetIntegerAttribute(key, out);
}

void AColorSyncProfile::WriteAttributes(ADictionary& attributes) const
{
    AOrdinalValue::WriteAttributes(attributes);
    attributes.SetData(AQVString("URL"), url_);
    attributes.SetData(AQVString("ID"), Lower32(profileID_));
    attributes.SetData(AQVString("CMID"), static_cast<int>(ProfileQualifierHash(profileID_)));
    attributes.SetData(AQVString("IsCustom"), IsCustom());
}

void AColorSyncProfile::Encode(ISettingValueCoder* coder) const
{
    if (coder == nullptr) {
        return;
    }
    AOrdinalValue::Encode(coder);
    coder->EncodeURLText(AQVString("Profile-URL"), url_);
    coder->EncodeInteger(AQVString("Profile-ID"), Lower32(profileID_));
}

AQVString AColorSyncProfile::GetStringRepresentation() const
{
    AQVString text = GetCodeName();
    // With code name "custom-profile", ID 12 and customID_ set, the text is "custom-profile+12";
    // without the flag it is the code name alone.
    if (customID_) {
        text.Append(value_text::Format("+%d", Lower32(profileID_)));
    }
    return text;
}

bool AColorSyncProfile::SetStringAttribute(AQVString const& key, AQVString const& value)
{
    if (IsKey(key, "URL") || IsKey(key, "OriginalURL")) {
        SetURL(value);
        return true;
    }
    return AOrdinalValue::SetStringAttribute(key, value);
}

bool AColorSyncProfile::SetIntegerAttribute(AQVString const& key, long long const& value)
{
    if (IsKey(key, "ID")) {
        SetProfileID(value);
        return true;
    }
    if (IsKey(key, "OriginalID")) {
        SetProfileID(value);
        // Makes GetStringRepresentation append the ID from now on, which setting the plain ID key
        // does not do.
        customID_ = true;
        return true;
    }
    return AOrdinalValue::SetIntegerAttribute(key, value);
}

void AColorSyncProfile::Decode(ISettingValueDecoder const* decoder)
{
    if (decoder == nullptr) {
        return;
    }
    AOrdinalValue::Decode(decoder);
    int id = 0;
    // A missing or failed ID counts as 0 and replaces the ID held before.
    if (decoder->DecodeInteger(AQVString("Profile-ID"), id) != kSettingValueCodeDone) {
        id = 0;
    }
    SetProfileID(id);
    // Replaces the ordinal that the base has just decoded, so AOrdinalValue::IsLessThan orders
    // decoded profiles by their ID. It must therefore stay after the base call.
    SetOrdinal(id);
    DecodeStoredUserName(*this, decoder, AQVString("Profile-Name"), NameTaken::WhenPresent);
    decoder->DecodeURLText(AQVString("Profile-URL"), url_);
}

void AColorSyncProfile::CopyFrom(ISettingValue const* source)
{
    AOrdinalValue::CopyFrom(source);
    // Copying onto itself or from another class leaves the profile fields and the cache alone.
    if (auto const* value = dynamic_cast<AColorSyncProfile const*>(source); value != nullptr && value != this) {
        url_ = value->url_;
        profileID_ = value->profileID_;
        customID_ = value->customID_;
        // The cached text belongs to the former ID, and the ID was assigned here without
        // SetProfileID.
        qualifierCache_.Clear();
    }
}

void AColorSyncProfile::ParseStringRepresentation(AQVString const& text)
{
    // Text without a plus sign names no ID, so the present one is kept; "custom-profile+12" sets
    // it to 12.
    if (!value_text::Contains(text, "+")) {
        return;
    }
    std::vector<AQVString> const parts = value_text::SplitAtPlus(text);
    if (parts.size() >= 2) {
        SetProfileID(value_text::LeadingInteger(parts[1]));
    }
}

AQVString AColorSyncProfile::GetURL() const
{
    return url_;
}

void AColorSyncProfile::SetURL(AQVString const& url)
{
    url_ = url;
}

long long AColorSyncProfile::GetProfileID() const
{
    return profileID_;
}

void AColorSyncProfile::SetProfileID(long long profileID)
{
    profileID_ = profileID;
    // Without this GetQualifier would go on answering for the former ID.
    qualifierCache_.Clear();
}

bool AColorSyncProfile::IsCustom() const
{
    // Decided by the code name alone; customID_ plays no part in it.
    return GetCodeName() == AQVString("custom-profile");
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
