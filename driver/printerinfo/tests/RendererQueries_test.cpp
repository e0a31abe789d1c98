/*
 * Checks what the renderer asks of a printer information object: band parameters, codes for
 * products and media, PDL command bytes, Ossel values, raster formats and dyes. Values come from
 * the described model, with Bare_Model showing the defaults. The raster format tests follow one
 * path: a format is chosen for media, quality and colour mode, and may then be widened to 32 bits
 * or have its filler dropped, depending on the class. Formats are handed to the caller to release,
 * while the dye registry stays with the printer information.
 */
#include <printerinfo/APrinterInformation.h>

#include "PrinterInfoTestSupport.h"

#include <io/IDye.h>

#include <raster/IRasterFormat.h>

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

using namespace printerinfo_test;
using trvutils::AQVString;

namespace {

class RendererQueries : public PrinterInfoFixture, public ::testing::Test {
protected:
    // The data-format code of the job's converter format, 0 for none.
    std::uint32_t FormatCode(IPrinterInformation* info, char const* media, char const* quality, char const* colorMode,
                             bool brightwake)
    {
        // GetConverterRasterFormat is called on the concrete class, so the object has to derive
        // from APrinterInformation; the QLM variant passes through here as well.
        auto* concrete = dynamic_cast<APrinterInformation*>(info);
        Owned<IRasterFormat> format(concrete->GetConverterRasterFormat(media, quality, "", colorMode, brightwake),
                                    false);
        // A null format turns into 0, so a missing format shows up as a wrong code and not as a
        // crash.
        return format ? format->GetDataFormat() : 0;
    }
};

TEST_F(RendererQueries, BandParametersAndTheirDefaults)
{
    EXPECT_EQ(info_->GetBandHeight(), 96);
    EXPECT_EQ(info_->GetBandHeightMultiple(), 1);  // wrong type
    EXPECT_EQ(info_->GetUnpaddingMultiplier(), 1);
    EXPECT_FLOAT_EQ(info_->GetExtraWidthFactor(), 1.25f);
    EXPECT_TRUE(info_->CanSkipWhiteSpace());
    EXPECT_FALSE(info_->RequiresSendingSeparatedWhiteBands());
    EXPECT_EQ(info_->GetRasterFlushBufferSize(), 32768);

    Owned<IPrinterInformation> bare(IPrinterInformation::Create("Bare_Model", manager_.Get()), false);
    ASSERT_NE(bare.Get(), nullptr);
    EXPECT_EQ(bare->GetBandHeight(), 75);
    EXPECT_FLOAT_EQ(bare->GetExtraWidthFactor(), 1.03f);
    // The flush buffer size has no default, unlike the band height and the width factor above, so
    // a model without it throws.
    EXPECT_THROW(bare->GetRasterFlushBufferSize(), trvutils::AQVNotFoundException);
    EXPECT_EQ(Text(bare->GetCSLResourceRepository()), "");
}

TEST_F(RendererQueries, CodesThroughTheMaps)
{
    EXPECT_EQ(info_->GetProductType(), 29);
    EXPECT_EQ(info_->GetRenderModeProduct(), 15);
    // The same media has separate codes for separate users: "matte" is 26 here but 300 as QLM
    // driver media ID. The getters are not interchangeable.
    EXPECT_EQ(info_->GetMediaTypeEnum("matte"), 26);
    EXPECT_EQ(info_->GetRenderModeMedia("glossy"), 7);
    EXPECT_EQ(info_->GetPaperSizePCLCode("disc-80"), 99);
    EXPECT_EQ(Text(info_->GetPaperSizePCLXLName("disc-120")), "Disc120mm");
    EXPECT_EQ(Text(info_->GetPaperTypePCLXLMediaType("glossy")), "DiscGlossy");
    EXPECT_EQ(info_->GetQLMDriverMediaID("matte"), 300);
    EXPECT_EQ(info_->GetPaperSourcePCLXLMediaSource("disc-tray"), 7);
    EXPECT_THROW(info_->GetPaperSizePCLCode(""), trvutils::AQVBadParameterException);
}

TEST_F(RendererQueries, PDLCommandIsThePickedBytes)
{
    // Two lookups in a row: the quality gives the name "pdl-quality-normal", and that name gives
    // the bytes. The first byte is the escape character that starts a PCL sequence.
    trvutils::ABuffer command = info_->GetPDLCommand(info_->GetPDLQualityCommand("normal"));
    ASSERT_EQ(command.size(), 5u);
    EXPECT_EQ(command[0], 0x1B);
    EXPECT_EQ(command[3], '0');
    EXPECT_THROW(info_->GetPDLCommand("pdl-job-name"), trvutils::AQVNotReadyException);
    EXPECT_THROW(info_->GetPDLCommand("pdl-missing"), trvutils::AQVNotFoundException);
}

TEST_F(RendererQueries, OsselValuesByTypeThenNumberThenDefault)
{
    struct Case {
        char const* media;
        char const* key;
        std::int64_t slope, intercept;
    } const cases[] = {
        {"glossy", "normal", 5, 100},  // by code name
        {"matte", "normal", 4, 96},    // by "Default"
        {"matte", "best", 6, 128},     // by PCL media-type number
        {"glossy", "best", 0, 0},      // none of the three: 0
        {"matte", "highest", 0, 0},    // no table
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.media) + " " + c.key);
        // Slope and intercept must come from the same entry. "matte" with "normal" has no entry of
        // its own, so both fall to "Default", 4 and 96. Zero is the answer when nothing matches,
        // so callers cannot tell it from a stored zero.
        EXPECT_EQ(info_->GetOsselSlope(c.media, c.key), c.slope);
        EXPECT_EQ(info_->GetOsselIntercept(c.media, c.key), c.intercept);
    }
}

TEST_F(RendererQueries, ConverterFormatOfAJob)
{
    struct Case {
        char const* media;
        char const* quality;
        char const* colorMode;
        bool brightwake;
        std::uint32_t code;
    } const cases[] = {
        {"matte", "normal", "grayscale", false, kDataFormatGray8},  // the colour mode's own format
        {"matte", "normal", "color", true, kDataFormatRGB24},       // generic format, brightening on
        {"matte", "normal", "color", false, kDataFormatXRGB32},     // 24-bit RGB widened
        {"matte", "best", "color", false, kDataFormatRGBW32},
        {"matte", "draft", "color", false, kDataFormatRGBW32},  // through the mapping
        {"glossy", "best", "grayscale", false, kDataFormatRGBW32},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.media) + " " + c.quality + " " + c.colorMode);
        // For "matte", "normal", "color" there is no format for the colour mode, so the generic
        // 24-bit RGB is taken; it is widened to XRGB32 only with the last flag off. "draft" is
        // mapped to "best" first and therefore gives RGBW32.
        EXPECT_EQ(FormatCode(info_.Get(), c.media, c.quality, c.colorMode, c.brightwake), c.code);
    }
    EXPECT_THROW(FormatCode(info_.Get(), "glossy", "normal", "color", false), trvutils::AQVNotFoundException);
}

TEST_F(RendererQueries, QLMVariantDropsTheFiller)
{
    // Built by class name, since Create would pick the class from the model. Such an object has no
    // node until Init is called.
    Owned<IPrinterInformation> qlm(CreateRegisteredPrinterInformation("AQLMPrinterInformation"), false);
    ASSERT_NE(qlm.Get(), nullptr);
    qlm->Init("Test_Disc_Writer", manager_.Get());
    EXPECT_TRUE(qlm->IsQLMPrinter());
    // XRGB32 without its filler is 24-bit RGB.
    EXPECT_EQ(FormatCode(qlm.Get(), "matte", "normal", "color", false), kDataFormatRGB24);
}

TEST_F(RendererQueries, RasterFormatsOfTheModel)
{
    // Each format in the set carries a reference for the caller, hence the Release in the loop.
    // After it the pointers may only be counted, not followed.
    std::set<IRasterFormat*> formats = info_->GetRasterFormats(nullptr);
    std::set<std::uint32_t> codes;
    for (IRasterFormat* f : formats) {
        codes.insert(f->GetDataFormat());
        f->Release();
    }
    // matte normal: the grayscale format, and the generic one since "color"
    // has none; best: "color" and (for grayscale) the generic one.
    EXPECT_EQ(codes, (std::set<std::uint32_t>{kDataFormatGray8, kDataFormatRGB24, kDataFormatRGBW32}));
    // Equal sizes mean that no data format was returned twice as separate objects. The set holds
    // RGB24 and not XRGB32, so the widening done for a job does not apply here.
    EXPECT_EQ(formats.size(), codes.size());
}

TEST_F(RendererQueries, DyeRegistryIsBuiltOnce)
{
    IDyeRegistry* dyes = info_->GetDyeRegistry();
    ASSERT_NE(dyes, nullptr);
    // The same pointer on the second call: the registry is kept by the printer information and is
    // not released here.
    EXPECT_EQ(info_->GetDyeRegistry(), dyes);
    ASSERT_NE(dyes->FindByName("ink-black"), nullptr);
    EXPECT_TRUE(dyes->FindByName("ink-black")->IsBlack());
    EXPECT_FALSE(dyes->FindByName("ink-cyan")->IsBlack());
    // An unknown dye name gives null, not an exception.
    EXPECT_EQ(dyes->FindByName("ink-white"), nullptr);
}

}  // namespace
