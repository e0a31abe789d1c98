/*
 * Core Services subset: Gestalt, the system's answers to four-character
 * selectors. This system answers one: the processor-features selector, whose
 * bit 4 says that the processor has the 128-bit vector unit the pixel paths
 * use (16-byte compares and byte shuffles: x86-64 with SSSE3, or arm64).
 */
#ifndef TRV_CORESERVICES_GESTALT_H
#define TRV_CORESERVICES_GESTALT_H

#include <CoreServices/CoreServices.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  gestaltPowerPCProcessorFeatures = 0x70706366, /* 'ppcf' */
  gestaltPowerPCHasVectorInstructions = 4,
  gestaltUndefSelectorErr = -5551,
};

/* noErr and the answer, or gestaltUndefSelectorErr for another selector;
 * paramErr for a null response. */
CF_EXPORT OSErr Gestalt(OSType selector, SInt32* response);

#ifdef __cplusplus
}
#endif

#endif
