// An integer setting value (also the enabled states of settings), with an
// optional device ID.
#ifndef JOBSETTINGS_AINTEGERVALUE_H
#define JOBSETTINGS_AINTEGERVALUE_H

#include <jobsettings/ASettingValue.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

// A number with an optional device ID, kept apart from the names that the base class holds. Call
// SetValue when names must match the number; the IntValue attribute writes the number alone.
class TRV_EXPORT AIntegerValue : public ASettingValue {
public:
    ~AIntegerValue() override;

    AQVString GetClassName() const override;
    bool GetStringAttribute(AQVString const& key, AQVString& out) const override;
    bool GetIntegerAttribute(AQVString const& key, long long& out) const override;
    // Returns true for every number, zero included: the result tells that the value is an integer,
    // not that it is nonzero.
    bool GetIntegerValue(long long& out) const override;
    bool IsLessThan(ISettingValue const* other) const override;
    void WriteAttributes(ADictionary& attributes) const override;
    void Encode(ISettingValueCoder* coder) const override;

    bool SetStringAttribute(AQVString const& key, AQVString const& value) override;
    bool SetIntegerAttribute(AQVString const& key, long long const& value) override;
    void Decode(ISettingValueDecoder const* decoder) override;
    void CopyFrom(ISettingValue const* source) override;
    void SetAttributes(ADictionary const& attributes) override;
    // Accepts the "i12" form of the code name and goes through SetValue, so the names follow.
    void ParseStringRepresentation(AQVString const& text) override;

    long long GetValue() const { return value_; }
    // Sets the value, code name "i<n>" and user name "<n>" (derived).
    void SetValue(long long value);
    AQVString GetDeviceID() const { return deviceID_; }
    void SetDeviceID(AQVString const& deviceID) { deviceID_ = deviceID; }

private:
    // Wider than the int form used in coding.
    long long value_ = 0;
    // Empty means that there is no device ID.
    AQVString deviceID_;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
