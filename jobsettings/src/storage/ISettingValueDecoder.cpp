/*
 * Gives the decoder interface's defaulted destructor a single out-of-line definition.
 */
#include <jobsettings/ISettingValueDecoder.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

ISettingValueDecoder::~ISettingValueDecoder() = default;

}  // namespace com_trv_cups_disc_printer_util_1_0_0
