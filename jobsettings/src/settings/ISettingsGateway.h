// How settings and heuristics reach back into their job settings while
// values change.
#ifndef JOBSETTINGS_ISETTINGSGATEWAY_H
#define JOBSETTINGS_ISETTINGSGATEWAY_H

#include <trvutils/AQVString.h>
#include <trvutils/TRVExport.h>

#include <vector>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class ISetting;
class ISettingValue;
class IValidationObserver;

// Shared by reference count through Retain and Release. Apart from the destructor everything is
// pure virtual, so an implementation must supply all of it.
class TRV_EXPORT ISettingsGateway {
public:
    virtual long Retain() = 0;
    virtual long Release() = 0;

    virtual bool IsMutable() const = 0;
    virtual void RunSetValueHeuristics(AQVString const& sourceSettingName, ISettingValue const* previous,
                                       ISettingValue const* value) = 0;
    // The two queries look in opposite directions: what the setting depends on, and what depends
    // on it. Both hand out plain pointers.
    virtual void GetDependencies(ISetting* setting, std::vector<ISetting*>& out) = 0;
    virtual void GetDependents(ISetting* setting, std::vector<ISetting*>& out) = 0;
    virtual void SetObserver(IValidationObserver* observer) = 0;
    virtual IValidationObserver* GetObserver() const = 0;
    virtual void AddDependency(AQVString const& from, AQVString const& to) = 0;

    // Only declared here, so a definition must be linked in for any implementation.
    virtual ~ISettingsGateway();
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
