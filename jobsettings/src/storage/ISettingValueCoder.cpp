/*
 * Defines the coder interface's destructor, its one non-pure virtual member.
 */
#include "storage/ISettingValueCoder.h"

namespace com_trv_cups_disc_printer_util_1_0_0 {

ISettingValueCoder::~ISettingValueCoder() = default;

}  // namespace com_trv_cups_disc_printer_util_1_0_0
