// A custom ring's inner diameter below the PPD's range is raised to its
// least; everything else is left to the disc clipper.
#include <rasterjob/CustomInnerDiameter.h>

#include <cups/ppd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

char const kClippingPPD[] =
    "*PPD-Adobe: \"4.3\"\n"
    "*OpenUI *TRVClippingDiameters/Printable Area: PickOne\n"
    "*DefaultTRVClippingDiameters: defaultDiameters\n"
    "*TRVClippingDiameters defaultDiameters/Printer Default: \"\"\n"
    "*CloseUI: *TRVClippingDiameters\n"
    "*CustomTRVClippingDiameters True: \"pop pop\"\n"
    "*ParamCustomTRVClippingDiameters inner/Inner Diameter: 1 int 150 600\n"
    "*ParamCustomTRVClippingDiameters outer/Outer Diameter: 2 int 600 1200\n";

class ClippingPPD {
public:
    explicit ClippingPPD(std::string const& text)
    {
        char name[] = "/tmp/custom-inner-XXXXXX";
        int const fd = ::mkstemp(name);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fd);
        ppd_ = ppdOpenFile(name);
        ::unlink(name);
    }
    ~ClippingPPD() { ppdClose(ppd_); }
    ClippingPPD(ClippingPPD const&) = delete;
    ClippingPPD& operator=(ClippingPPD const&) = delete;
    ppd_file_t* Get() const { return ppd_; }

private:
    ppd_file_t* ppd_ = nullptr;
};

TEST(CustomInnerDiameter, RaisesOnlyAnInnerDiameterBelowTheRange)
{
    ClippingPPD const ppd(kClippingPPD);
    ASSERT_NE(ppd.Get(), nullptr);
    struct Case {
        char const* value;
        char const* raised;  // nullptr: left as it is
    };
    Case const cases[] = {
        {"{inner=100 outer=1000}", "{inner=150 outer=1000}"},
        {"{outer=1000 inner=1}", "{inner=150 outer=1000}"},
        {"{inner=100}", "{inner=150}"},
        {"Custom.149", "Custom.150"},
        // Only the PPD's own diameters go on, as numbers.
        {"{inner=100 outer=\"1000 other=5\" other=5}", "{inner=150}"},
        {"{inner=150 outer=1000}", nullptr},
        {"{inner=700 outer=1000}", nullptr},
        {"Custom.400", nullptr},
        // Zero, negative or missing: the clipper takes the model's.
        {"{inner=0 outer=1000}", nullptr},
        {"{inner=-100 outer=1000}", nullptr},
        {"{outer=1000}", nullptr},
        {"Custom.", nullptr},
        {"{inner=1e2 outer=1000}", nullptr},
        {"{inner=99999999999999999999}", nullptr},
        {"defaultDiameters", nullptr},
        {"", nullptr},
        {"{", nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.value);
        std::optional<InnerDiameterRaise> const raise = RaiseCustomInnerDiameter(ppd.Get(), c.value);
        if (c.raised == nullptr) {
            EXPECT_FALSE(raise.has_value());
            continue;
        }
        ASSERT_TRUE(raise.has_value());
        EXPECT_EQ(raise->value, c.raised);
    }
    std::optional<InnerDiameterRaise> const raise = RaiseCustomInnerDiameter(ppd.Get(), "Custom.100");
    ASSERT_TRUE(raise.has_value());
    EXPECT_EQ(raise->message, "The inner diameter of the printable area (10.0 mm) is below the least the printer "
                              "offers (15.0 mm): 15.0 mm is used");
}

TEST(CustomInnerDiameter, NothingWithoutTheCustomOption)
{
    ClippingPPD const plain("*PPD-Adobe: \"4.3\"\n");
    EXPECT_FALSE(RaiseCustomInnerDiameter(plain.Get(), "{inner=100 outer=1000}").has_value());
    EXPECT_FALSE(RaiseCustomInnerDiameter(nullptr, "{inner=100 outer=1000}").has_value());
    ClippingPPD const ppd(kClippingPPD);
    EXPECT_FALSE(RaiseCustomInnerDiameter(ppd.Get(), nullptr).has_value());
}

}  // namespace
