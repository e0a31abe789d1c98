/*
 * Gives the class its defaulted destructor, defined out of line here.
 */
#include <jobsettings/ISetting.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

ISetting::~ISetting() = default;

}  // namespace com_trv_cups_disc_printer_util_1_0_0
