// One valid-values rule of a setting: the combinations of other settings'
// values under which it holds, and the valid refs and default it gives.
#ifndef JOBSETTINGS_VALIDVALUESRULE_H
#define JOBSETTINGS_VALIDVALUESRULE_H

#include <jobsettings/ValuePick.h>
#include <jobsettings/ValueRefMap.h>

#include <utility>

namespace com_trv_cups_disc_printer_util_1_0_0 {

using ValidValuesRule = std::pair<ValueRefMap, ValuePick<unsigned int>>;

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
