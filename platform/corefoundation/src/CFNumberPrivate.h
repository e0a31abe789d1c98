// Private: what the property-list code needs beyond the public number API.
#ifndef TRV_COREFOUNDATION_CFNUMBERPRIVATE_H
#define TRV_COREFOUNDATION_CFNUMBERPRIVATE_H

#include <CoreFoundation/CFNumber.h>

#include <cstdint>

// An integer above the signed 64-bit range, as property lists carry it.
CFNumberRef __CFNumberCreateUInt64(uint64_t value);
// True (and the value) when the number is an integer above INT64_MAX.
bool __CFNumberGetUnsigned64(CFNumberRef number, uint64_t* value);

#endif
