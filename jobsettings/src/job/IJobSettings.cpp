/*
 * Defines the defaulted destructors of six job settings interfaces in one source file, so that
 * headers only declare them and the code of each destructor is emitted once, here.
 */
#include <jobsettings/IJobSettings.h>

#include <jobsettings/IGraphConstructor.h>
#include "settings/ISettingsGateway.h"
#include <jobsettings/SettingsEnumerators.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

IJobSettings::~IJobSettings() = default;
IGraphConstructor::~IGraphConstructor() = default;
ISettingsGateway::~ISettingsGateway() = default;
ISettingsEnumerator::~ISettingsEnumerator() = default;
ISetValueHeuristicsEnumerator::~ISetValueHeuristicsEnumerator() = default;
ISettingsSelector::~ISettingsSelector() = default;

}  // namespace com_trv_cups_disc_printer_util_1_0_0
