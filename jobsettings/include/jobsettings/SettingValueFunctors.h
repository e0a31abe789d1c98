// Function objects and operators on setting values: retain, release,
// equality (by code name) and ordering, each safe with null values.
#ifndef JOBSETTINGS_SETTINGVALUEFUNCTORS_H
#define JOBSETTINGS_SETTINGVALUEFUNCTORS_H

#include <trvutils/ASharedObject.h>
#include <trvutils/TRVExport.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class ISettingValue;

struct TRV_EXPORT ASettingValueRetain {
    void operator()(ISettingValue* value) const;
};

struct TRV_EXPORT ASettingValueRelease {
    void operator()(ISettingValue* value) const;
};

// The same pointer is equal (also two nulls); one null is not.
struct TRV_EXPORT ASettingValueEqual {
    bool operator()(ISettingValue const* a, ISettingValue const* b) const;
};

// Null orders before every value; two nulls are not ordered.
struct TRV_EXPORT ASettingValueLessThan {
    bool operator()(ISettingValue const* a, ISettingValue const* b) const;
};

TRV_EXPORT bool operator==(ASharedObjectPtr<ISettingValue> const& a, ASharedObjectPtr<ISettingValue> const& b);
TRV_EXPORT bool operator!=(ASharedObjectPtr<ISettingValue> const& a, ASharedObjectPtr<ISettingValue> const& b);
TRV_EXPORT bool operator<(ASharedObjectPtr<ISettingValue> const& a, ASharedObjectPtr<ISettingValue> const& b);

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
