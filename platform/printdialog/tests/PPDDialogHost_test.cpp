// The dialog's marking of PPD choices on the driver's PPD, whose constraints
// keep the glossy disc from the normal quality.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "PrintDialog/PPDDialogHost.h"
#include "testsupport/TempFolder.h"
#include "testsupport/TreePaths.h"

namespace printdialog {
namespace {

// Returns a copy, which stays valid when later calls change the marks; an empty string means that
// no choice is marked.
std::string Marked(ppd_file_t* ppd, const char* keyword) {
  const ppd_choice_t* choice = ppdFindMarkedChoice(ppd, keyword);
  return choice ? choice->choice : "";
}

TEST(PPDDialogHost, AConflictingChoiceIsRefusedAndTheMarksStay) {
  // Zeroed, so it has no options; the host's copy then takes the destructor's branch that frees
  // the options array itself.
  cups_dest_t printer{};
  printer.name = const_cast<char*>("disc");
  PPDDialogHost host(testsupport::SourcePath("tools/trv-ppd/varnholt-quenby.ppd"), &printer);
  ppd_file_t* ppd = host.ppdFile();
  ASSERT_NE(ppd, nullptr);
  ASSERT_NE(host.PMPrinter(), nullptr);
  EXPECT_STREQ(host.PMPrinter()->name, "disc");
  // The host refuses a choice only when the number of conflicts rises, so starting from 0 ties
  // each refusal below to the choice just asked for.
  ASSERT_EQ(ppdConflicts(ppd), 0);

  // A custom value first, so that the refusal must keep it too.
  ASSERT_TRUE(host.willChangePPDOptionKeyValue("TRVClippingDiameters", "{ inner=400 outer=1100 }"));
  EXPECT_FALSE(host.willChangePPDOptionKeyValue("MediaType", "disc-glossy"));
  EXPECT_EQ(Marked(ppd, "MediaType"), "disc-matte");
  EXPECT_EQ(Marked(ppd, "OutputMode"), "normal");
  EXPECT_EQ(Marked(ppd, "TRVClippingDiameters"), "Custom");
  EXPECT_EQ(ppdConflicts(ppd), 0);

  // The order matters: with the quality at "best" the glossy disc no longer conflicts, while the
  // other way round it was refused above.
  EXPECT_TRUE(host.willChangePPDOptionKeyValue("OutputMode", "best"));
  EXPECT_TRUE(host.willChangePPDOptionKeyValue("MediaType", "disc-glossy"));
  EXPECT_EQ(Marked(ppd, "MediaType"), "disc-glossy");
  EXPECT_FALSE(host.willChangePPDOptionKeyValue("OutputMode", "normal"));
  EXPECT_EQ(Marked(ppd, "OutputMode"), "best");

  ppd_coption_t* custom = ppdFindCustomOption(ppd, "TRVClippingDiameters");
  ASSERT_NE(custom, nullptr);
  // Both refusals ran PutBack, which marks "Custom" by name and restores the parameters
  // separately, so the numbers are checked apart from the mark.
  EXPECT_EQ(ppdFindCustomParam(custom, "inner")->current.custom_int, 400);
  EXPECT_EQ(ppdFindCustomParam(custom, "outer")->current.custom_int, 1100);
}

TEST(PPDDialogHost, ARefusedCustomValueLeavesTheHeldValues) {
  // A copy whose glossy disc excludes a custom printable area.
  std::string text = testsupport::ReadFile(testsupport::SourcePath("tools/trv-ppd/varnholt-quenby.ppd"));
  // A value in braces marks the choice Custom, which is what this constraint names.
  text += "*UIConstraints: *MediaType disc-glossy *TRVClippingDiameters Custom\n";
  testsupport::TempFolder folder;
  testsupport::WriteFile(folder / "constrained.ppd", text);
  PPDDialogHost host(folder / "constrained.ppd", nullptr);
  ppd_file_t* ppd = host.ppdFile();
  ASSERT_NE(ppd, nullptr);
  ppd_coption_t* custom = ppdFindCustomOption(ppd, "TRVClippingDiameters");
  ASSERT_NE(custom, nullptr);
  // Read from the PPD rather than written out, since the test only needs them unchanged
  // afterwards.
  const int inner = ppdFindCustomParam(custom, "inner")->current.custom_int;
  const int outer = ppdFindCustomParam(custom, "outer")->current.custom_int;

  // Without this the next call would be refused over the quality, and the custom value would never
  // meet its constraint.
  ASSERT_TRUE(host.willChangePPDOptionKeyValue("OutputMode", "best"));
  ASSERT_TRUE(host.willChangePPDOptionKeyValue("MediaType", "disc-glossy"));
  // Marking writes 400 and 1100 into the parameters before the conflicts are counted, so putting
  // back the marks alone would leave the new numbers behind.
  EXPECT_FALSE(host.willChangePPDOptionKeyValue("TRVClippingDiameters", "{ inner=400 outer=1100 }"));
  EXPECT_EQ(Marked(ppd, "TRVClippingDiameters"), "defaultDiameters");
  EXPECT_EQ(ppdFindCustomParam(custom, "inner")->current.custom_int, inner);
  EXPECT_EQ(ppdFindCustomParam(custom, "outer")->current.custom_int, outer);
}

TEST(PPDDialogHost, NoPPDMarksNothing) {
  // The PPD can't be opened, so the host holds null and refuses every choice before it calls
  // libcups.
  PPDDialogHost host("/nonexistent.ppd", nullptr);
  EXPECT_EQ(host.ppdFile(), nullptr);
  EXPECT_EQ(host.PMPrinter(), nullptr);
  EXPECT_FALSE(host.willChangePPDOptionKeyValue("MediaType", "disc-glossy"));
}

}  // namespace
}  // namespace printdialog
