// Grey bands: colour pixels become their luminance, the black plane's
// component and other layouts stay.
#include "render/GrayBand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Runs MakeBandGray over one-row bands and compares the row left behind with the expected bytes.
// Band owns the bytes that its raster band is attached to, so the conversion happens in place and
// Row reads the result from the same storage.
struct Band {
    Band(std::uint64_t components, std::uint64_t bits, std::vector<std::uint8_t> bytes) : storage(std::move(bytes))
    {
        // Twelve bytes of three 8-bit components make 12 * 8 / 24 = 4 pixels.
        const std::uint64_t width = storage.size() * 8 / (components * bits);
        // Must come after the width, which counts only the given bytes, and before AttachStorage,
        // since growing the vector can move them.
        storage.resize(storage.size() * 2);  // the spare row the band wants
        band.Setup(width, 1, components, bits, 0);
        band.AttachStorage(storage.data(), 0);
    }
    std::vector<std::uint8_t> Row() const
    {
        return {storage.begin(), storage.begin() + static_cast<long>(band.GetRowBytes())};
    }
    std::vector<std::uint8_t> storage;
    ARasterBand band;
};

TEST(GrayBand, ColourBecomesItsLuminance)
{
    struct Case {
        const char* what;
        std::uint64_t components, bits;
        std::vector<std::uint8_t> before, after;
    } const cases[] = {
        {"RGB",
         3,
         8,
         {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255},
         {77, 77, 77, 149, 149, 149, 29, 29, 29, 255, 255, 255}},
        {"RGBW keeps its fourth", 4, 8, {255, 0, 0, 0, 10, 20, 30, 255}, {77, 77, 77, 0, 18, 18, 18, 255}},
        {"16 bits", 3, 16, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"grey plane unchanged", 1, 8, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Band b(c.components, c.bits, c.before);
        MakeBandGray(b.band);
        EXPECT_EQ(b.Row(), c.after);
    }
}

}  // namespace
