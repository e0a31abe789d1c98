// AJSGetValueMacOSVersionHeuristic: answers the value of its setting named
// "i" and a version number (i104, i105 ...) for the running system version.
#ifndef JOBSETTINGS_AJSGETVALUEMACOSVERSIONHEURISTIC_H
#define JOBSETTINGS_AJSGETVALUEMACOSVERSIONHEURISTIC_H

#include "heuristics/AJSBaseHeuristic.h"
#include <trvutils/TRVExport.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class TRV_EXPORT AJSGetValueMacOSVersionHeuristic : public AJSGetValueHeuristic {
public:
    // How many version numbers are tried before giving up.
    static constexpr int kMaxSearchSteps = 200;

    void CopyFrom(IJSGVHeuristic const* other) override;
    // Sets the holder to the version's value; leaves it alone when the
    // setting has no value of that form in the search direction.
    void GetValue(ASharedObjectPtr<ISettingValue>& value) override;

private:
    ASharedObjectPtr<ISettingValue> version_;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
