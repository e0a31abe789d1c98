// A custom ring's diameters are held to the PPD's ranges; zero or missing
// ones are left to the disc clipper.
#include <rasterjob/CustomDiameters.h>

#include <cups/ppd.h>

#include "support/TextPPD.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rasterjob_test::TextPPD;

// The numbers are tenths of a millimetre: inner 150 to 600 is 15.0 to 60.0 mm, outer 600 to 1200
// is 60.0 to 120.0 mm. The ranges meet at 600, so both diameters may have that value.
char const kClippingPPD[] = "*PPD-Adobe: \"4.3\"\n"
                            "*OpenUI *TRVClippingDiameters/Printable Area: PickOne\n"
                            "*DefaultTRVClippingDiameters: defaultDiameters\n"
                            "*TRVClippingDiameters defaultDiameters/Printer Default: \"\"\n"
                            "*CloseUI: *TRVClippingDiameters\n"
                            "*CustomTRVClippingDiameters True: \"pop pop\"\n"
                            "*ParamCustomTRVClippingDiameters inner/Inner Diameter: 1 int 150 600\n"
                            "*ParamCustomTRVClippingDiameters outer/Outer Diameter: 2 int 600 1200\n";

TEST(CustomDiameters, HoldsEachDiameterToItsRange)
{
    TextPPD const ppd(kClippingPPD);
    // A null PPD also gives no result, so without this check the cases that expect nothing would
    // pass for the wrong reason.
    ASSERT_NE(ppd.Get(), nullptr);
    struct Case {
        char const* value;
        char const* held;  // nullptr: left as it is
    };
    // A single Custom number is held as the inner diameter, so 2000 becomes 600. Swapping comes
    // before holding: inner 1300 and outer 100 turn into 100 and 1300, then 150 and 1200. A
    // negative outer one is not swapped: inner 300 with outer -1 keeps 300 and raises the outer to
    // 600.
    Case const cases[] = {
        {"{inner=100 outer=1000}", "{inner=150 outer=1000}"},
        {"{outer=1000 inner=1}", "{inner=150 outer=1000}"},
        {"{inner=100}", "{inner=150}"},
        {"Custom.149", "Custom.150"},
        // Above the range, negative, or past what a number holds.
        {"Custom.2000", "Custom.600"},
        {"Custom.-10", "Custom.150"},
        {"{inner=-5 outer=99999999999}", "{inner=150 outer=1200}"},
        {"{inner=-100 outer=1000}", "{inner=150 outer=1000}"},
        {"{inner=99999999999999999999}", "{inner=600}"},
        {"{inner=400 outer=1300}", "{inner=400 outer=1200}"},
        {"{inner=300 outer=-1}", "{inner=300 outer=600}"},
        // Swapped: the larger is the outer one, then each is held.
        {"{inner=1300 outer=100}", "{inner=150 outer=1200}"},
        {"{inner=1000 outer=400}", "{inner=400 outer=1000}"},
        // Only the PPD's own diameters go on, as numbers.
        {"{inner=100 outer=\"1000 other=5\" other=5}", "{inner=150}"},
        {"{inner=150 outer=1000}", nullptr},
        {"{inner=600 outer=600}", nullptr},
        {"Custom.400", nullptr},
        // Zero or missing: the clipper takes the model's.
        {"{inner=0 outer=1000}", nullptr},
        {"{outer=1000}", nullptr},
        {"Custom.0", nullptr},
        {"Custom.", nullptr},
        {"Custom.-", nullptr},
        {"{inner=1e2 outer=1000}", nullptr},
        {"defaultDiameters", nullptr},
        {"", nullptr},
        {"{", nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.value);
        std::optional<DiametersHeld> const held = HoldCustomDiameters(ppd.Get(), c.value);
        // A value that needs no change gives no result at all, not a copy of itself.
        if (c.held == nullptr) {
            EXPECT_FALSE(held.has_value());
            continue;
        }
        ASSERT_TRUE(held.has_value());
        EXPECT_EQ(held->value, c.held);
        // Each change must come with something to tell the user.
        EXPECT_FALSE(held->messages.empty());
    }
}

TEST(CustomDiameters, TheMessagesNameTheValuesGiven)
{
    TextPPD const ppd(kClippingPPD);
    ASSERT_NE(ppd.Get(), nullptr);
    struct Case {
        char const* value;
        std::vector<std::string> messages;
    };
    // The messages quote the value as given, before it is held: -5 reads -0.5 mm. The digits
    // survive even past 64 bits, as in the case with twenty nines. Swapping 1000 and 400 brings
    // both into range, so only the swap is told.
    Case const cases[] = {
        {"Custom.100",
         {"The inner diameter of the printable area (10.0 mm) is below the least the printer offers (15.0 mm): "
          "15.0 mm is used"}},
        {"Custom.2000",
         {"The inner diameter of the printable area (200.0 mm) is above the most the printer offers (60.0 mm): "
          "60.0 mm is used"}},
        {"Custom.-10",
         {"The inner diameter of the printable area (-1.0 mm) is below the least the printer offers (15.0 mm): "
          "15.0 mm is used"}},
        {"{inner=-5 outer=99999999999}",
         {"The inner diameter of the printable area (-0.5 mm) is below the least the printer offers (15.0 mm): "
          "15.0 mm is used",
          "The outer diameter of the printable area (9999999999.9 mm) is above the most the printer offers "
          "(120.0 mm): 120.0 mm is used"}},
        {"{inner=99999999999999999999}",
         {"The inner diameter of the printable area (9999999999999999999.9 mm) is above the most the printer "
          "offers (60.0 mm): 60.0 mm is used"}},
        {"{inner=1000 outer=400}",
         {"The inner diameter of the printable area (100.0 mm) is larger than the outer one (40.0 mm): the two "
          "are swapped"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.value);
        std::optional<DiametersHeld> const held = HoldCustomDiameters(ppd.Get(), c.value);
        ASSERT_TRUE(held.has_value());
        // The whole list is compared, so an extra message, a missing one or another order fails;
        // the inner diameter's message comes before the outer one's.
        EXPECT_EQ(held->messages, c.messages);
    }
}

TEST(CustomDiameters, AnOuterDiameterPastTheRangeKeepsThePrintersRim)
{
    // The same PPD with a default outer diameter of 1180, below the range's end of 1200. An outer
    // value of 1300 then falls back to 1180, and the message names both the limit and the diameter
    // used.
    TextPPD const ppd(std::string(kClippingPPD) + "*TRVDefaultOuterDiameter: 1180\n");
    ASSERT_NE(ppd.Get(), nullptr);
    std::optional<DiametersHeld> const held = HoldCustomDiameters(ppd.Get(), "{inner=400 outer=1300}");
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->value, "{inner=400 outer=1180}");
    EXPECT_EQ(held->messages,
              std::vector<std::string>{"The outer diameter of the printable area (130.0 mm) is above "
                                       "the most the printer offers (120.0 mm): the printer's own "
                                       "118.0 mm is used"});
    // Within the range, the edge of the disc is printed as asked.
    EXPECT_FALSE(HoldCustomDiameters(ppd.Get(), "{inner=400 outer=1200}").has_value());
}

// A PPD without the custom option, no PPD and no value each give nothing, so callers may pass an
// option lookup's null result straight in.
TEST(CustomDiameters, NothingWithoutTheCustomOption)
{
    TextPPD const plain("*PPD-Adobe: \"4.3\"\n");
    ASSERT_NE(plain.Get(), nullptr);
    EXPECT_FALSE(HoldCustomDiameters(plain.Get(), "{inner=100 outer=1000}").has_value());
    EXPECT_FALSE(HoldCustomDiameters(nullptr, "{inner=100 outer=1000}").has_value());
    // This PPD does have the option, so the missing value alone decides the result.
    TextPPD const ppd(kClippingPPD);
    EXPECT_FALSE(HoldCustomDiameters(ppd.Get(), nullptr).has_value());
}

}  // namespace
