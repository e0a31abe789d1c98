// A paper (media) type, possibly a custom one made from a text form.
#ifndef JOBSETTINGS_APAPERTYPE_H
#define JOBSETTINGS_APAPERTYPE_H

#include <jobsettings/AOrdinalValue.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class TRV_EXPORT APaperType : public AOrdinalValue {
public:
    ~APaperType() override;

    AQVString GetClassName() const override;
    bool GetStringAttribute(AQVString const& key, AQVString& out) const override;
    bool GetBoolAttribute(AQVString const& key, bool& out) const override;
    bool GetIntegerAttribute(AQVString const& key, long long& out) const override;
    bool GetRectAttribute(AQVString const& key, PMRect& out) const override;
    void WriteAttributes(ADictionary& attributes) const override;
    void Encode(ISettingValueCoder* coder) const override;

    bool SetStringAttribute(AQVString const& key, AQVString const& value) override;
    bool SetBoolAttribute(AQVString const& key, bool const& value) override;
    bool SetIntegerAttribute(AQVString const& key, long long const& value) override;
    bool SetRectAttribute(AQVString const& key, PMRect const& value) override;
    void Decode(ISettingValueDecoder const* decoder) override;
    void CopyFrom(ISettingValue const* source) override;
    // The whole text is the code name.
    AQVString ParseCodeName(AQVString const& text) const override;
    // "<name>+<device ID>+<dummy media name>[+<original media name>]" makes
    // a custom paper type.
    void ParseStringRepresentation(AQVString const& text) override;

    virtual AQVString GetDeviceID() const;

    bool IsCustom() const { return isCustom_; }
    bool IsAutoDuplex() const { return autoDuplex_; }
    bool UsesBlackInk() const { return blackInk_; }
    AQVString GetCategory() const { return category_; }
    AQVString GetVendor() const { return vendor_; }
    PMRect GetMarginLimitation() const { return marginLimitation_; }
    long long GetGlossEnhancer() const { return glossEnhancer_; }
    AQVString GetDummyMediaName() const { return dummyMediaName_; }
    AQVString GetOriginalMediaName() const { return originalMediaName_; }

private:
    // The attributes kept as plain fields, by name: one table per type that
    // the getter and the setter share.
    struct Fields;

    bool autoDuplex_ = false;
    bool blackInk_ = false;
    AQVString category_;
    AQVString vendor_;
    PMRect marginLimitation_{0, 0, 0, 0};
    AQVString deviceID_;
    long long glossEnhancer_ = 0;
    bool isCustom_ = false;
    AQVString dummyMediaName_;
    AQVString originalMediaName_;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
