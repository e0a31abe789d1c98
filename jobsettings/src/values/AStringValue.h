// A text setting value; code name, user name and value are the same text.
#ifndef JOBSETTINGS_ASTRINGVALUE_H
#define JOBSETTINGS_ASTRINGVALUE_H

#include <jobsettings/ASettingValue.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

// Holds the text beside the names of the base class, which are separate copies and agree only as
// long as changes go through SetValue. Setting "StrValue" as an attribute changes the text alone.
// Values order by this text, while equality still comes from the base and compares code names.
class TRV_EXPORT AStringValue : public ASettingValue {
public:
    ~AStringValue() override;

    AQVString GetClassName() const override;
    bool GetStringAttribute(AQVString const& key, AQVString& out) const override;
    bool GetStringValue(AQVString& out) const override;
    bool IsLessThan(ISettingValue const* other) const override;
    void WriteAttributes(ADictionary& attributes) const override;
    void Encode(ISettingValueCoder* coder) const override;

    bool SetStringAttribute(AQVString const& key, AQVString const& value) override;
    void Decode(ISettingValueDecoder const* decoder) override;
    void CopyFrom(ISettingValue const* source) override;
    void SetAttributes(ADictionary const& attributes) override;
    void ParseStringRepresentation(AQVString const& text) override;

    AQVString GetValue() const { return value_; }
    // Changes the code name as well, and with it the hash and what IsEqual compares.
    void SetValue(AQVString const& value);

private:
    AQVString value_;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
