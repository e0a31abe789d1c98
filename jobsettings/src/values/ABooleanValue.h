// A boolean setting value: code name "true"/"false", user name "On"/"Off".
#ifndef JOBSETTINGS_ABOOLEANVALUE_H
#define JOBSETTINGS_ABOOLEANVALUE_H

#include <jobsettings/ASettingValue.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class TRV_EXPORT ABooleanValue : public ASettingValue {
public:
    ~ABooleanValue() override;

    AQVString GetClassName() const override;
    bool GetBoolAttribute(AQVString const& key, bool& out) const override;
    bool GetBooleanValue(bool& out) const override;
    bool IsLessThan(ISettingValue const* other) const override;
    void WriteAttributes(ADictionary& attributes) const override;
    void Encode(ISettingValueCoder* coder) const override;

    void Decode(ISettingValueDecoder const* decoder) override;
    void CopyFrom(ISettingValue const* source) override;
    void SetAttributes(ADictionary const& attributes) override;
    AQVString ParseCodeName(AQVString const& text) const override;

    bool GetValue() const { return value_; }
    // Sets the value and both names; the user name counts as derived.
    void SetValue(bool value);

private:
    bool value_ = false;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
