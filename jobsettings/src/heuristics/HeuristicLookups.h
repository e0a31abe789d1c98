// What every heuristic asks of the job settings it works on: a setting by its
// code name, and the code name of a value as text for comparing with the
// names in SettingCodeNames.h.
#ifndef JOBSETTINGS_SRC_HEURISTICLOOKUPS_H
#define JOBSETTINGS_SRC_HEURISTICLOOKUPS_H

#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingValue.h>
#include <trvutils/UTF8Text.h>

#include <string>

namespace com_trv_cups_disc_printer_util_1_0_0::heuristics {

// The setting named `name`; null for null job settings or an unknown name.
inline ISetting* Find(IJobSettings* jobSettings, AQVString const& name)
{
    return jobSettings != nullptr ? jobSettings->SettingFromCodeName(name) : nullptr;
}

// The value's code name; empty for no value.
inline std::string CodeName(ISettingValue const* value)
{
    return value != nullptr ? UTF8Text(value->GetCodeName()) : std::string();
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0::heuristics

#endif
