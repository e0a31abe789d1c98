// The result codes of the exported functions.
#ifndef TRV_USBACCESS_SIRESULTS_H
#define TRV_USBACCESS_SIRESULTS_H

#include <cstdint>

namespace si {

// Addresses, devices and connections (16-bit inside, widened with sign).
using Status = std::int16_t;
inline constexpr Status kOK = 0;
inline constexpr Status kNoCandidate = -1;
inline constexpr Status kNoMemory = -3;
inline constexpr Status kBadArgument = -12;
inline constexpr Status kTimeout = -14;
inline constexpr Status kIOError = -21;
inline constexpr Status kNoSuchService = -23;
inline constexpr Status kNotOpen = -25;
inline constexpr Status kNoPipe = -26;
inline constexpr Status kNotSupported = -27;
inline constexpr Status kBadAddress = -32;

}  // namespace si

#endif
