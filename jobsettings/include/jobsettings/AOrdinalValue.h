// A setting value that carries its position in the printer description.
#ifndef JOBSETTINGS_AORDINALVALUE_H
#define JOBSETTINGS_AORDINALVALUE_H

#include <jobsettings/ASettingValue.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

// Adds one integer to the setting value base and overrides attribute access, coding, copying and
// comparison, so that colour profiles, paper sizes and paper sources can build on them.
class TRV_EXPORT AOrdinalValue : public ASettingValue {
public:
    ~AOrdinalValue() override;

    AQVString GetClassName() const override;
    bool GetIntegerAttribute(AQVString const& key, long long& out) const override;
    // Colour profiles, paper sizes and paper sources declare no override, so a change to this
    // order reaches all three.
    bool IsLessThan(ISettingValue const* other) const override;
    void WriteAttributes(ADictionary& attributes) const override;
    void Encode(ISettingValueCoder* coder) const override;

    bool SetIntegerAttribute(AQVString const& key, long long const& value) override;
    void Decode(ISettingValueDecoder const* decoder) override;
    void CopyFrom(ISettingValue const* source) override;

    long long GetOrdinal() const { return ordinal_; }
    void SetOrdinal(long long ordinal) { ordinal_ = ordinal; }

private:
    // Starts at 0, so an ordinal never set reads the same as one set to 0.
    long long ordinal_ = 0;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
