/*
 * Answers the processor-features selector: Gestalt checks its arguments, then sets bit 4 or gives
 * 0 as HasVectorUnit reports. The architecture picks the test at compile time; x86 asks the
 * processor, while 32-bit ARM and PowerPC ask the kernel's capability bits.
 */
#include <CoreServices/Gestalt.h>

#if defined(__aarch64__) || defined(__arm__)
#include <sys/auxv.h>
#endif

namespace {

bool HasVectorUnit() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_cpu_supports("ssse3");
#elif defined(__aarch64__)
  return true;  // Advanced SIMD is part of the architecture.
#elif defined(__arm__) && defined(HWCAP_NEON)
  return (getauxval(AT_HWCAP) & HWCAP_NEON) != 0;
#elif defined(__powerpc__) && defined(PPC_FEATURE_HAS_ALTIVEC)
  return (getauxval(AT_HWCAP) & PPC_FEATURE_HAS_ALTIVEC) != 0;
#else
  return false;
#endif
}

}  // namespace

OSErr Gestalt(OSType selector, SInt32* response) {
  if (response == nullptr) return paramErr;
  // Both error returns leave *response untouched.
  if (selector != gestaltPowerPCProcessorFeatures) return gestaltUndefSelectorErr;
  *response = HasVectorUnit() ? (1 << gestaltPowerPCHasVectorInstructions) : 0;
  return noErr;
}
