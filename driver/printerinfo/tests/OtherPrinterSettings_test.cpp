/*
 * Compares the settings of a model that describes them with those of Bare_Model, which has none,
 * to pin down the default of each getter. The fixture makes both objects on one attribute manager.
 * Three outcomes have to stay apart: a value that is read, a missing value that falls back to a
 * default, and a missing or mistyped value that raises an exception. Which of them applies differs
 * from getter to getter.
 */
#include <printerinfo/IPrinterInformation.h>

#include "PrinterInfoTestSupport.h"

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace printerinfo_test;

namespace {

using Flag = bool (IPrinterInformation::*)();

struct FlagCase {
    char const* name;
    Flag flag;
    bool described;  // Test_Disc_Writer
    bool bare;       // Bare_Model: no other-printer-settings at all
};

// The last column holds the defaults, and they are not uniformly false: reverse page order,
// born-on date and cancelling the command stream are true when nothing is described.
FlagCase const kFlags[] = {
    {"IsReversePageOrderDefault", &IPrinterInformation::IsReversePageOrderDefault, false, true},
    {"SupportsSpeedMech", &IPrinterInformation::SupportsSpeedMech, false, false},
    {"SupportsAutoWidthSensor", &IPrinterInformation::SupportsAutoWidthSensor, false, false},
    {"NeedsToSendMargins", &IPrinterInformation::NeedsToSendMargins, false, false},
    {"SupportsBornOnDate", &IPrinterInformation::SupportsBornOnDate, false, true},
    {"HasPersistentDryTime", &IPrinterInformation::HasPersistentDryTime, false, false},
    {"NeedsImageOverBlackFix", &IPrinterInformation::NeedsImageOverBlackFix, false, false},
    {"SupportsResolutionsReporting", &IPrinterInformation::SupportsResolutionsReporting, true, false},
    {"SupportsDynamicCounters", &IPrinterInformation::SupportsDynamicCounters, false, false},
    {"RequiresCDDiskClipping", &IPrinterInformation::RequiresCDDiskClipping, true, false},  // "N" still counts
    {"SupportsDeviceSubtypes", &IPrinterInformation::SupportsDeviceSubtypes, true, false},
    {"IsDigitalPhoto", &IPrinterInformation::IsDigitalPhoto, false, false},
    {"DriverSupportsMultiInkReport", &IPrinterInformation::DriverSupportsMultiInkReport, true, false},
    {"IsCartridgeInReserveModeReported", &IPrinterInformation::IsCartridgeInReserveModeReported, true, false},
    {"CanCancelCommandStream", &IPrinterInformation::CanCancelCommandStream, true, true},
    {"ContinuesOnRecoverableError", &IPrinterInformation::ContinuesOnRecoverableError, false, false},
    {"GetFixedTrueAnswer", &IPrinterInformation::GetFixedTrueAnswer, true, true},
};

class OtherPrinterSettings : public PrinterInfoFixture, public ::testing::Test {
protected:
    // PrinterInfoFixture is the first base, so manager_ is loaded before it is used here, and
    // bare_ is destroyed before the manager. A null result is left for the test to assert, since a
    // constructor cannot use ASSERT macros.
    OtherPrinterSettings() : bare_(IPrinterInformation::Create("Bare_Model", manager_.Get()), false) {}
    Owned<IPrinterInformation> bare_;
};

TEST_F(OtherPrinterSettings, FlagsAndTheirDefaults)
{
    ASSERT_NE(bare_.Get(), nullptr);
    for (FlagCase const& c : kFlags) {
        // The built-in ->* needs a raw pointer, so the owner is dereferenced first and .* applied
        // to the object.
        EXPECT_EQ(((*info_).*c.flag)(), c.described) << c.name;
        EXPECT_EQ(((*bare_).*c.flag)(), c.bare) << c.name;
    }
    // A boolean of another type is an error, not the default.
    EXPECT_THROW(info_->SupportsAutoDuplex(), trvutils::AQVNotReadyException);
    EXPECT_FALSE(bare_->SupportsAutoDuplex());
}

TEST_F(OtherPrinterSettings, DiscDiametersAndOffsets)
{
    // Lengths are whole tenths of a millimetre, so 1180 is 118 mm. An offset may be negative.
    EXPECT_EQ(info_->GetDefaultInnerDiameter(), 240);
    EXPECT_EQ(info_->GetDefaultOuterDiameter(), 1180);
    EXPECT_EQ(info_->GetDefaultTopOffset(), 50);
    EXPECT_EQ(info_->GetDefaultLeftOffset(), -15);
    // 5 mm at 2400 dpi, as the renderer turns it into dots.
    EXPECT_EQ(std::rint(info_->GetDefaultTopOffset() / 10.0 / 25.4f * 2400), 472);
    // No default exists for the disc geometry; a model without it has to raise not-found.
    EXPECT_THROW(bare_->GetDefaultInnerDiameter(), trvutils::AQVNotFoundException);
    EXPECT_THROW(bare_->GetDefaultOuterDiameter(), trvutils::AQVNotFoundException);
    EXPECT_THROW(bare_->GetDefaultTopOffset(), trvutils::AQVNotFoundException);
    EXPECT_THROW(bare_->GetDefaultLeftOffset(), trvutils::AQVNotFoundException);
}

TEST_F(OtherPrinterSettings, TimeOuts)
{
    double seconds = -1;
    EXPECT_TRUE(info_->GetJobCancelingTimeout(&seconds));
    EXPECT_DOUBLE_EQ(seconds, 12.5);
    // The output pointer is optional: with null the call only tells whether the timeout is
    // described.
    EXPECT_TRUE(info_->GetJobCancelingTimeout(nullptr));
    seconds = -1;
    // The -1 set before the call must survive, as a missing timeout leaves the output untouched.
    EXPECT_FALSE(bare_->GetJobCancelingTimeout(&seconds));
    EXPECT_DOUBLE_EQ(seconds, -1);
    // Here a value of the wrong type falls back to 10 just like a missing one, unlike
    // SupportsAutoDuplex, which throws.
    EXPECT_EQ(info_->GetCompleteCancelingSequenceTimeout(), 10);  // not an integer
    EXPECT_EQ(bare_->GetCompleteCancelingSequenceTimeout(), 10);
}

}  // namespace
