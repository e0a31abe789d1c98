// The result of a resolution: code name to the value the setting is to take
// (the value belongs to its setting).
#ifndef JOBSETTINGS_SETTINGCHANGES_H
#define JOBSETTINGS_SETTINGCHANGES_H

#include <trvutils/AQVString.h>

#include <map>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class ISettingValue;

using SettingChanges = std::map<AQVString, ISettingValue*>;

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
