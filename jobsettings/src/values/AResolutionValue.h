// A print resolution setting value in dots per inch.
#ifndef JOBSETTINGS_ARESOLUTIONVALUE_H
#define JOBSETTINGS_ARESOLUTIONVALUE_H

#include <jobsettings/ASettingValue.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class TRV_EXPORT AResolutionValue : public ASettingValue {
public:
    ~AResolutionValue() override;

    AQVString GetClassName() const override;
    bool GetDoubleAttribute(AQVString const& key, double& out) const override;
    // Resolutions order by vertical, then horizontal resolution: a value
    // with both axes no higher and one lower orders first, and two values
    // each higher on one axis still order one way only.
    bool IsLessThan(ISettingValue const* other) const override;
    void WriteAttributes(ADictionary& attributes) const override;
    void Encode(ISettingValueCoder* coder) const override;

    bool SetDoubleAttribute(AQVString const& key, double const& value) override;
    void Decode(ISettingValueDecoder const* decoder) override;
    void CopyFrom(ISettingValue const* source) override;
    void SetAttributes(ADictionary const& attributes) override;
    void ParseStringRepresentation(AQVString const& text) override;

    PMResolution GetValue() const { return resolution_; }
    // Sets the resolution, code name "i<h>x<v>" and user name "<h>x<v>".
    void SetValue(PMResolution const& resolution);

private:
    PMResolution resolution_{0.0, 0.0};
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
