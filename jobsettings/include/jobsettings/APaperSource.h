// A paper source (tray): the custom sizes and margins it supports, the
// media it allows or refuses, and the alert shown for a wrong size.
#ifndef JOBSETTINGS_APAPERSOURCE_H
#define JOBSETTINGS_APAPERSOURCE_H

#include <jobsettings/AOrdinalValue.h>

#include <vector>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class TRV_EXPORT APaperSource : public AOrdinalValue {
public:
    ~APaperSource() override;

    AQVString GetClassName() const override;
    bool GetStringAttribute(AQVString const& key, AQVString& out) const override;
    bool GetBoolAttribute(AQVString const& key, bool& out) const override;
    bool GetRectAttribute(AQVString const& key, PMRect& out) const override;
    void WriteAttributes(ADictionary& attributes) const override;
    void Encode(ISettingValueCoder* coder) const override;

    bool SetStringAttribute(AQVString const& key, AQVString const& value) override;
    bool SetRectAttribute(AQVString const& key, PMRect const& value) override;
    void Decode(ISettingValueDecoder const* decoder) override;
    void CopyFrom(ISettingValue const* source) override;
    void SetAttributes(ADictionary const& attributes) override;

    // {minimum length, minimum width, maximum length, maximum width}.
    PMRect GetSupportedSizes() const { return supportedSizes_; }
    void SetSupportedSizes(PMRect const& rect) { supportedSizes_ = rect; }
    PMRect GetSupportedMargins() const { return supportedMargins_; }
    void SetSupportedMargins(PMRect const& rect) { supportedMargins_ = rect; }
    PMRect GetPaperMargins() const { return paperMargins_; }
    void SetPaperMargins(PMRect const& rect) { paperMargins_ = rect; }
    std::vector<AQVString> const& GetAllowedSizes() const { return allowedSizes_; }
    std::vector<AQVString> const& GetAllowedTypes() const { return allowedTypes_; }
    std::vector<AQVString> const& GetDisallowedSizes() const { return disallowedSizes_; }
    std::vector<AQVString> const& GetDisallowedTypes() const { return disallowedTypes_; }
    void SetAllowedSizes(std::vector<AQVString> const& list) { allowedSizes_ = list; }
    void SetAllowedTypes(std::vector<AQVString> const& list) { allowedTypes_ = list; }
    void SetDisallowedSizes(std::vector<AQVString> const& list) { disallowedSizes_ = list; }
    void SetDisallowedTypes(std::vector<AQVString> const& list) { disallowedTypes_ = list; }
    bool GetValidationIgnore() const { return validationIgnore_; }
    void SetValidationIgnore(bool ignore) { validationIgnore_ = ignore; }
    // True when any edge of the supported sizes is 0.0001 or more in magnitude.
    bool SupportsCustomSizes() const;
    AQVString GetDeviceID() const { return deviceID_; }
    void SetDeviceID(AQVString const& deviceID) { deviceID_ = deviceID; }
    AQVString GetMediaSizeAlertTitle() const { return alertTitle_; }
    AQVString GetMediaSizeAlertBody() const { return alertBody_; }
    AQVString GetMediaSizeAlertTrayPlaceholder() const { return alertTrayPlaceholder_; }
    void SetMediaSizeAlert(AQVString const& title, AQVString const& body, AQVString const& trayPlaceholder);

private:
    // The attributes kept as plain fields, by name: one table per type that
    // the getter and the setter share.
    struct Fields;

    PMRect supportedSizes_{0, 0, 0, 0};
    PMRect supportedMargins_{0, 0, 0, 0};
    PMRect paperMargins_{0, 0, 0, 0};
    std::vector<AQVString> allowedSizes_;
    std::vector<AQVString> allowedTypes_;
    std::vector<AQVString> disallowedSizes_;
    std::vector<AQVString> disallowedTypes_;
    bool validationIgnore_ = false;
    AQVString alertTitle_;
    AQVString alertBody_;
    AQVString alertTrayPlaceholder_;
    AQVString deviceID_;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
