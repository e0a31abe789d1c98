// Private: data objects made from bytes the caller hands over.
#ifndef TRV_COREFOUNDATION_CFDATAPRIVATE_H
#define TRV_COREFOUNDATION_CFDATAPRIVATE_H

#include <CoreFoundation/CFData.h>

#include <vector>

// An immutable data object owning `bytes` (moved in, not copied), as
// CFDataCreate would make it from a copy.
CFDataRef __CFDataCreateTakingBytes(std::vector<UInt8>&& bytes);

#endif
