/*
 * Gives the setting value interface its destructor, defined outside the header.
 */
#include <jobsettings/ISettingValue.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

ISettingValue::~ISettingValue() = default;

}  // namespace com_trv_cups_disc_printer_util_1_0_0
