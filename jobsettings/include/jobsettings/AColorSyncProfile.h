// A colour profile setting value: the profile's URL and numeric ID, whether
// the ID was given by the user, and the ID's qualifier text.
#ifndef JOBSETTINGS_ACOLORSYNCPROFILE_H
#define JOBSETTINGS_ACOLORSYNCPROFILE_H

#include <jobsettings/AOrdinalValue.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class TRV_EXPORT AColorSyncProfile : public AOrdinalValue {
public:
    ~AColorSyncProfile() override;

    AQVString GetClassName() const override;
    bool GetStringAttribute(AQVString const& key, AQVString& out) const override;
    bool GetBoolAttribute(AQVString const& key, bool& out) const override;
    bool GetIntegerAttribute(AQVString const& key, long long& out) const override;
    void WriteAttributes(ADictionary& attributes) const override;
    void Encode(ISettingValueCoder* coder) const override;
    // The code name, followed by "+<ID>" when the ID was given by the user.
    AQVString GetStringRepresentation() const override;

    bool SetStringAttribute(AQVString const& key, AQVString const& value) override;
    bool SetIntegerAttribute(AQVString const& key, long long const& value) override;
    void Decode(ISettingValueDecoder const* decoder) override;
    void CopyFrom(ISettingValue const* source) override;
    void ParseStringRepresentation(AQVString const& text) override;

    virtual AQVString GetURL() const;
    virtual void SetURL(AQVString const& url);
    virtual long long GetProfileID() const;
    // Also forgets the cached qualifier.
    virtual void SetProfileID(long long profileID);
    // Whether the code name is "custom-profile".
    virtual bool IsCustom() const;

    bool HasCustomID() const { return customID_; }

private:
    AQVString GetQualifier() const;

    AQVString url_;
    long long profileID_ = 0;
    bool customID_ = false;
    mutable AQVString qualifierCache_;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
