#include <PrintCore/PrintCore.h>

#include <gtest/gtest.h>

#include <cstdlib>

// A queue's PPD through a running scheduler is tested by the driver's
// auto-setup test (driver/platterline/tests/scheduler); here the refusals.
TEST(PrintCore, RefusesWhatNamesNoPPD) {
  EXPECT_EQ(PMPrinterCreateFromPrinterID(nullptr), nullptr);
  EXPECT_EQ(PMPrinterCreateFromPrinterID(CFSTR("")), nullptr);

  // A scheduler nobody listens for.
  ::setenv("CUPS_SERVER", "127.0.0.1:9", 1);
  PMPrinter printer = PMPrinterCreateFromPrinterID(CFSTR("queue"));
  ASSERT_NE(printer, nullptr);
  CFURLRef url = reinterpret_cast<CFURLRef>(1);
  EXPECT_EQ(PMPrinterCopyDescriptionURL(printer, CFSTR("PMOtherDescriptionType"), &url), kPMInvalidParameter);
  EXPECT_EQ(url, nullptr);
  EXPECT_EQ(PMPrinterCopyDescriptionURL(printer, kPMPPDDescriptionType, nullptr), kPMInvalidParameter);
  EXPECT_EQ(PMPrinterCopyDescriptionURL(printer, kPMPPDDescriptionType, &url), kPMNoSuchEntry);
  EXPECT_EQ(url, nullptr);
  EXPECT_EQ(PMRelease(printer), kPMNoError);
  EXPECT_EQ(PMRelease(nullptr), kPMInvalidParameter);
}
