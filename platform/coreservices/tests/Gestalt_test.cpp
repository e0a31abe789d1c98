/*
 * Checks that Gestalt answers its one selector with bit 4 or nothing, and refuses others.
 */
#include <CoreServices/Gestalt.h>

#include <gtest/gtest.h>

TEST(Gestalt, ProcessorFeaturesOnly) {
  // Starts with all bits set, so the mask check fails if nothing is written.
  SInt32 response = -1;
  ASSERT_EQ(Gestalt(gestaltPowerPCProcessorFeatures, &response), 0);
  EXPECT_EQ(response & ~(1 << gestaltPowerPCHasVectorInstructions), 0);
#if defined(__x86_64__)
  EXPECT_EQ(response != 0, __builtin_cpu_supports("ssse3") != 0);
#elif defined(__aarch64__)
  EXPECT_NE(response, 0);
#endif
  EXPECT_EQ(Gestalt(0x73797376 /* 'sysv' */, &response), gestaltUndefSelectorErr);
  EXPECT_EQ(Gestalt(gestaltPowerPCProcessorFeatures, nullptr), paramErr);
}
