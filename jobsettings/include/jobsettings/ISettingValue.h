// One value a job setting can take. A value is identified by its code name
// (unique among the values of one setting), carries a user name for display
// and, in the concrete classes, typed fields that are read and set by key.
#ifndef JOBSETTINGS_ISETTINGVALUE_H
#define JOBSETTINGS_ISETTINGVALUE_H

#include <trvutils/AQVString.h>
#include <trvutils/TRVExport.h>

#include <CoreFoundation/CFDictionary.h>
#include <PrintCore/PMDefinitions.h>

#include <cstdint>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class ADictionary;
class ISettingValueCoder;

class TRV_EXPORT ISettingValue {
public:
    virtual long Retain() = 0;
    virtual long Release() = 0;

    virtual AQVString GetClassName() const = 0;
    virtual AQVString GetCodeName() const = 0;
    virtual AQVString GetUserName() const = 0;

    // New values the caller owns, or null when the copy has no code name.
    virtual ISettingValue* Clone() const = 0;
    virtual ISettingValue* CloneWithAttributes(ADictionary const& attributes, AQVString const* keys,
                                               unsigned long count) const = 0;

    // Typed access by key; each answers whether the value knew the key.
    virtual bool GetStringAttribute(AQVString const& key, AQVString& out) const = 0;
    virtual bool GetBoolAttribute(AQVString const& key, bool& out) const = 0;
    virtual bool GetIntegerAttribute(AQVString const& key, long long& out) const = 0;
    virtual bool GetDoubleAttribute(AQVString const& key, double& out) const = 0;
    virtual bool GetRectAttribute(AQVString const& key, PMRect& out) const = 0;

    // The value itself, answered only by the class that holds that type.
    virtual bool GetStringValue(AQVString& out) const = 0;
    virtual bool GetBooleanValue(bool& out) const = 0;
    virtual bool GetIntegerValue(long long& out) const = 0;
    virtual bool GetDoubleValue(double& out) const = 0;
    virtual bool GetRectValue(PMRect& out) const = 0;

    // Equality is by code name in every class.
    virtual bool IsEqual(ISettingValue const* other) const = 0;
    virtual bool IsLessThan(ISettingValue const* other) const = 0;

    virtual void WriteAttributes(ADictionary& attributes) const = 0;
    virtual void Encode(ISettingValueCoder* coder) const = 0;
    virtual AQVString GetStringRepresentation() const = 0;
    // A new dictionary holding the coded form; the caller releases it.
    virtual CFDictionaryRef CopyCFRepresentation() const = 0;
    virtual std::uint64_t GetHash() const = 0;

    virtual ~ISettingValue();
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
