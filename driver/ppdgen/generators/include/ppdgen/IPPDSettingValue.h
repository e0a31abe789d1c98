// One value a generator writes as a choice: a job-settings value wrapped, or
// a colour model, resolution or ICC profile made from the printer
// description. Without a held value the texts are empty and the attribute
// queries answer false.
#ifndef PPDGEN_IPPDSETTINGVALUE_H
#define PPDGEN_IPPDSETTINGVALUE_H

#include <trvutils/AQVString.h>

#include <PrintCore/PMDefinitions.h>

#include <cstdint>

namespace com_trv_cups_disc_printer_util_1_0_0 {
class ADictionary;
class ISettingValue;
}  // namespace com_trv_cups_disc_printer_util_1_0_0

namespace PPDGeneration {

using trvutils::AQVString;

class IPPDSettingValue {
public:
    virtual AQVString GetCodeName() = 0;
    virtual AQVString GetUserName() = 0;
    virtual void WriteAttributes(trvutils::ADictionary* attributes) = 0;
    virtual bool GetStringAttribute(AQVString const& key, AQVString& out) = 0;
    virtual bool GetBoolAttribute(AQVString const& key, bool& out) = 0;
    virtual bool GetIntAttribute(AQVString const& key, std::int64_t& out) = 0;
    virtual bool GetFloatAttribute(AQVString const& key, double& out) = 0;
    virtual bool GetRectAttribute(AQVString const& key, PMRect& out) = 0;
    virtual long Retain() = 0;
    virtual long Release() = 0;
    virtual ~IPPDSettingValue() = default;
    // Releases the held value and holds (retains) the new one.
    virtual void SetSettingValue(trvutils::ISettingValue* value) = 0;
};

}  // namespace PPDGeneration

#endif
