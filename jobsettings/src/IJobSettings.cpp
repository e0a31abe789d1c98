/*
 * Keeps the defaulted destructor out of line, in one translation unit.
 */
#include <jobsettings/IJobSettings.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

IJobSettings::~IJobSettings() = default;

}  // namespace com_trv_cups_disc_printer_util_1_0_0
