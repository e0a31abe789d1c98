// A key-value store that job settings read their values from and write
// them to (the print job's options, a PPD's installable options).
#ifndef JOBSETTINGS_ISETTINGSCONTAINER_H
#define JOBSETTINGS_ISETTINGSCONTAINER_H

#include <trvutils/TRVExport.h>

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFString.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class ISetting;
class ISettingValue;

class TRV_EXPORT ISettingsContainer {
public:
    virtual bool Contains(CFStringRef key) const = 0;
    // Lent, not retained; null when absent.
    virtual CFTypeRef GetValue(CFStringRef key) const = 0;
    virtual bool SetValue(CFStringRef key, CFTypeRef value) = 0;
    virtual bool RemoveValue(CFStringRef key) = 0;
    virtual bool ContainsSetting(ISetting const& setting) const = 0;
    // A new reference the caller releases, or null.
    virtual ISettingValue* GetSettingValue(ISetting const& setting) const = 0;
    // A null value asks for removal; true when done.
    virtual bool SetSettingValue(ISetting const& setting, ISettingValue const* value) = 0;
    virtual long Retain() = 0;
    virtual long Release() = 0;

    virtual ~ISettingsContainer();
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
