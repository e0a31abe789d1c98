// The base implementation of setting values: code name, user name, the
// derived-user-name flag and the cached code-name hash, with the attribute
// dictionary, coded form and text form of the base keys.
#ifndef JOBSETTINGS_ASETTINGVALUE_H
#define JOBSETTINGS_ASETTINGVALUE_H

#include <jobsettings/ISettingValue.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class ISetting;
class ISettingValueDecoder;

class TRV_EXPORT ASettingValue : public ISettingValue {
public:
    ASettingValue() = default;
    ASettingValue(ASettingValue const&) = delete;
    ASettingValue& operator=(ASettingValue const&) = delete;
    ~ASettingValue() override;

    AQVString GetClassName() const override;
    AQVString GetCodeName() const override;
    AQVString GetUserName() const override;
    ISettingValue* Clone() const override;
    ISettingValue* CloneWithAttributes(ADictionary const& attributes, AQVString const* keys,
                                       unsigned long count) const override;
    bool GetStringAttribute(AQVString const& key, AQVString& out) const override;
    bool GetBoolAttribute(AQVString const& key, bool& out) const override;
    bool GetIntegerAttribute(AQVString const& key, long long& out) const override;
    bool GetDoubleAttribute(AQVString const& key, double& out) const override;
    bool GetRectAttribute(AQVString const& key, PMRect& out) const override;
    bool GetStringValue(AQVString& out) const override;
    bool GetBooleanValue(bool& out) const override;
    bool GetIntegerValue(long long& out) const override;
    bool GetDoubleValue(double& out) const override;
    bool GetRectValue(PMRect& out) const override;
    bool IsEqual(ISettingValue const* other) const override;
    bool IsLessThan(ISettingValue const* other) const override;
    void WriteAttributes(ADictionary& attributes) const override;
    void Encode(ISettingValueCoder* coder) const override;
    AQVString GetStringRepresentation() const override;
    CFDictionaryRef CopyCFRepresentation() const override;
    std::uint64_t GetHash() const override;

    // Initialisation, used once by the factory after creation.
    virtual void InitWithAttributes(ADictionary const& attributes);
    virtual void InitFromStringRepresentation(AQVString const& text, ISetting const* setting, bool allowCustom);
    virtual void InitFromDecoder(ISettingValueDecoder const* decoder);
    virtual void InitFromValue(ISettingValue const* source, ADictionary const& attributes);

    virtual void SetCodeName(AQVString const& codeName);
    virtual void SetUserName(AQVString const& userName);
    virtual bool SetStringAttribute(AQVString const& key, AQVString const& value);
    virtual bool SetBoolAttribute(AQVString const& key, bool const& value);
    virtual bool SetIntegerAttribute(AQVString const& key, long long const& value);
    virtual bool SetDoubleAttribute(AQVString const& key, double const& value);
    virtual bool SetRectAttribute(AQVString const& key, PMRect const& value);
    virtual void Decode(ISettingValueDecoder const* decoder);
    virtual void CopyFrom(ISettingValue const* source);
    virtual void SetAttributes(ADictionary const& attributes);
    // The code name part of a text form: the text before the first "+".
    virtual AQVString ParseCodeName(AQVString const& text) const;
    // The value of a setting that offers values, named by a text form's code
    // name; null when there is none.
    virtual ISettingValue* FindNamedValue(ISetting* setting, AQVString const& name) const;
    virtual void ParseStringRepresentation(AQVString const& text);

    bool IsUserNameDerived() const { return userNameDerived_; }
    void SetUserNameDerived(bool derived) { userNameDerived_ = derived; }

private:
    AQVString codeName_;
    AQVString userName_;
    bool userNameDerived_ = false;
    std::uint64_t hash_ = 0;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
