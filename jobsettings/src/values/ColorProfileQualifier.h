// The version-2 qualifier text of a colour profile ID and its hash.
#ifndef JOBSETTINGS_SRC_COLORPROFILEQUALIFIER_H
#define JOBSETTINGS_SRC_COLORPROFILEQUALIFIER_H

#include <trvutils/AQVString.h>

#include <cstdint>

namespace com_trv_cups_disc_printer_util_1_0_0 {

// An ID outside the codec's range raises AQVBadParameterException.
AQVString ProfileQualifier(long long profileID);
std::uint32_t ProfileQualifierHash(long long profileID);

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
