// The Script Manager's region code is one process-wide value.
#include <CoreServices/Script.h>

#include <gtest/gtest.h>

TEST(ScriptManager, RegionCodeIsKeptAndOtherSelectorsAreNot) {
  EXPECT_EQ(GetScriptManagerVariable(smRegionCode), 0);
  EXPECT_EQ(SetScriptManagerVariable(smRegionCode, 71), 0);
  EXPECT_EQ(GetScriptManagerVariable(smRegionCode), 71);
  // A refused write to the neighbouring selector must not reach the region code, checked below.
  EXPECT_EQ(SetScriptManagerVariable(41, 5), -1);
  EXPECT_EQ(GetScriptManagerVariable(41), 0);
  EXPECT_EQ(GetScriptManagerVariable(smRegionCode), 71);
  // The value outlives this test, and a repeated run expects 0.
  SetScriptManagerVariable(smRegionCode, 0);
}
