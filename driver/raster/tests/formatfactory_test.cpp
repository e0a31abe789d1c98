// The raster format factory: every registered code and id, the filler and
// black-depth variants, and the answers of the formats themselves.
#include "raster/ARasterFormatFactory.h"

#include "raster/ARasterBand.h"

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using F = IRasterFormat;

// Creates raster formats by code and by id, compares what they report with tables of expected
// answers, and then turns formats into variants of themselves. Formats are reference counted: the
// caller owns the one reference it gets from the factory and must release it. A modification works
// on the caller's pointer, either leaving the object in place or putting another in its stead and
// releasing the old one. Formats without a registered layout or variant are covered too, as is the
// exception from a format that cannot tell black and white.
std::string Name(const IRasterFormat* f)
{
    return f->GetName().GetUTF8String();
}

// One row of expected answers. The bits per colour pixel are not stored but derived as
// bitsPerComponent * colorComponents: 8 * 4 = 32 with a filler, and 8 * 0 = 0 for the black-only
// formats, which still report 8 bits per component.
struct Expected {
    const char* name;
    const char* colorSpace;
    std::uint32_t dataFormat;
    F::RasterDataFormat value;
    bool color, black, filler;
    int bitsPerComponent, colorComponents, blackBits;
};

void ExpectFormat(IRasterFormat* f, const Expected& e)
{
    // A fatal assertion leaves only this helper, not the test that called it. That is why callers
    // check the pointer again before releasing it.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Name(f), e.name);
    trvutils::AQVString space;
    f->GetColorSpace(space);
    EXPECT_STREQ(space.GetUTF8String(), e.colorSpace);
    EXPECT_EQ(f->GetDataFormat(), e.dataFormat);
    EXPECT_EQ(f->GetRasterDataFormat(), e.value);
    EXPECT_EQ(f->HasColor(), e.color);
    EXPECT_EQ(f->HasBlack(), e.black);
    EXPECT_EQ(f->HasFiller(), e.filler);
    EXPECT_EQ(f->HasAnyPlane(), e.color || e.black);
    EXPECT_EQ(f->GetBitsPerComponent(), e.bitsPerComponent);
    EXPECT_EQ(f->GetColorComponents(), e.colorComponents);
    EXPECT_EQ(f->GetColorBitsPerPixel(), e.bitsPerComponent * e.colorComponents);
    EXPECT_EQ(f->GetBlackBitsPerPixel(), e.blackBits);
    EXPECT_EQ(f->GetColorBlankValue(), e.color ? 0xFF : 0);
    // The black plane's blank value is 0 except in the alternating format, where it is 0xFF like
    // the colour planes.
    EXPECT_EQ(f->GetBlackBlankValue(), e.value == F::kRGB24_AltK8 ? 0xFF : 0);
    // Both checks turn on the reported data format, not on the layout id. Code 0x200 shares the id
    // kXRGB32_K1 with code 0x40, yet only the latter is expected to fail them.
    EXPECT_EQ(f->CheckDataFormatA(), e.dataFormat != 0x40);
    EXPECT_EQ(f->CheckDataFormatB(), e.dataFormat != 0x40);
}

// These descriptions are shared by the tests by code, by id and, for some, by variant, so a change
// here affects several tests. The three RGB24 and XRGB32 formats with a black plane of their own
// report 0x40, whichever way they were made.
const Expected kRGB24{"RasterFormat_RGB24", "RGB", 8, F::kRGB24, true, false, false, 8, 3, 0};
const Expected kXRGB32{"RasterFormat_XRGB32", "RGB", 0x10, F::kXRGB32, true, false, true, 8, 4, 0};
const Expected kRGBW{"RasterFormat_XRGB32_K1", "RGBW", 0x40, F::kXRGB32_K1, true, true, true, 8, 4, 1};
const Expected kRGB24K8{"RasterFormat_RGB24_K8", "RGBW", 0x40, F::kRGB24_K8, true, true, false, 8, 3, 8};
const Expected kRGB24K1{"RasterFormat_RGB24_K1", "RGBW", 0x40, F::kRGB24_K1, true, true, false, 8, 3, 1};
const Expected kK8{"RasterFormat_K8", "Gray", 2, F::kK8, false, true, false, 8, 0, 8};
const Expected kAltK8{"RasterFormat_RGB24_alt_K8", "RGB", 8, F::kRGB24_AltK8, true, true, false, 8, 3, 8};
const Expected kK2{"RasterFormat_K2", "Gray", 2, F::kK2, false, true, false, 8, 0, 2};
// Made by id, this format reports data format 2, while code 0x1 makes one of the same name and id
// that reports 1. The two expectations must therefore stay separate.
const Expected kK1ById{"RasterFormat_K1", "Gray", 2, F::kK1, false, true, false, 8, 0, 1};

TEST(RasterFormatFactory, FormatsByCode)
{
    // A format made by code reports that same code as its data format. Names and ids are less
    // distinct: 0x4 and 0x8 are both RGB24, 0x10 and 0x20 share the id kXRGB32, and 0x80 has
    // colour and black planes but the id kNone.
    const std::pair<std::uint32_t, Expected> cases[] = {
        {0x1, {"RasterFormat_K1", "Gray", 1, F::kK1, false, true, false, 8, 0, 1}},
        {0x2, kK8},
        {0x4, {"RasterFormat_RGB24", "RGB", 4, F::kRGB24, true, false, false, 8, 3, 0}},
        {0x8, kRGB24},
        // 16 and 32 are the filler layouts, not RGB24 and XRGB32.
        {0x10, kXRGB32},
        {0x20, {"RasterFormat_RGBX32", "RGB", 0x20, F::kXRGB32, true, false, true, 8, 4, 0}},
        {0x40, kRGBW},
        {0x80, {"RasterFormat_CMYK32", "RGB", 0x80, F::kNone, true, true, false, 8, 3, 8}},
        {0x100, {"RasterFormat_RGB48", "RGB48", 0x100, F::kRGB48, true, false, false, 16, 3, 0}},
        {0x200, {"RasterFormat_XRGB32_K1", "RGBW64", 0x200, F::kXRGB32_K1, true, true, true, 16, 4, 1}},
    };
    for (const auto& [code, expected] : cases) {
        SCOPED_TRACE(code);
        IRasterFormat* f = ARasterFormatFactory::Instance().CreateRasterFormat(code);
        ExpectFormat(f, expected);
        if (f != nullptr) {
            // Release returns the references left. Zero shows that the caller held the only one.
            EXPECT_EQ(f->Release(), 0);
        }
    }
    // Codes that name no layout, 0xFF00 included, make nothing.
    for (std::uint32_t code : {0u, 3u, 12u, 0x300u, 0xFF00u})
        EXPECT_EQ(ARasterFormatFactory::Instance().CreateRasterFormat(code), nullptr) << code;
}

TEST(RasterFormatFactory, FormatsById)
{
    const std::pair<F::RasterDataFormat, Expected> cases[] = {
        {F::kRGB24_K8, kRGB24K8},  {F::kRGB24_K1, kRGB24K1},
        {F::kXRGB32_K1, kRGBW},    {F::kK8, kK8},
        {F::kRGB24_AltK8, kAltK8}, {F::kK2, kK2},
        {F::kK1, kK1ById},         {F::kRGB24, kRGB24},
        {F::kXRGB32, kXRGB32},
    };
    for (const auto& [id, expected] : cases) {
        SCOPED_TRACE(id);
        IRasterFormat* f = ARasterFormatFactory::Instance().CreateRasterFormatById(id);
        ExpectFormat(f, expected);
        if (f != nullptr)
            f->Release();
    }
    // This layout can be had by code 0x100 but not by its id, so the two ways of creating a format
    // do not cover the same set.
    EXPECT_EQ(ARasterFormatFactory::Instance().CreateRasterFormatById(F::kRGB48), nullptr);
    EXPECT_EQ(ARasterFormatFactory::Instance().CreateRasterFormatById(F::kNone), nullptr);
}

// (starting format, modification, black bits) -> resulting name, or null for
// "the same object stays".
TEST(RasterFormatFactory, Variants)
{
    // The largest code used here is 0x100, so values from 0xFF00 up are free to carry an id in the
    // same field.
    struct Case {
        std::uint32_t code;  // by code, or 0xFF00 + id
        std::int32_t modification;
        // The sign chooses between two formats with eight black bits: 8 asks for the plain K8
        // plane, -8 for the alternating one. A depth of 0 drops the black plane.
        std::int64_t blackBits;
        const char* result;
    } cases[] = {
        // Filler component.
        {0x40, kRemoveFillerComponent, 0, "RasterFormat_RGB24_K1"},
        {0x40, kAddFillerComponent, 0, nullptr},
        {0xFF00 + F::kRGB24_K1, kAddFillerComponent, 0, "RasterFormat_XRGB32_K1"},
        {0xFF00 + F::kRGB24_K1, kRemoveFillerComponent, 0, nullptr},
        {0x8, kAddFillerComponent, 0, "RasterFormat_RGBX32"},
        {0x8, kRemoveFillerComponent, 0, nullptr},
        {0x10, kRemoveFillerComponent, 0, "RasterFormat_RGB24"},
        {0x20, kRemoveFillerComponent, 0, "RasterFormat_RGB24"},
        {0x100, kRemoveFillerComponent, 0, nullptr},
        {0x2, kRemoveFillerComponent, 0, nullptr},  // not registered
        // Black depth.
        {0xFF00 + F::kRGB24_K1, kChangeBlackDepth, -8, "RasterFormat_RGB24_alt_K8"},
        {0xFF00 + F::kRGB24_K1, kChangeBlackDepth, 8, "RasterFormat_RGB24_K8"},
        {0xFF00 + F::kRGB24_K1, kChangeBlackDepth, 1, nullptr},
        {0xFF00 + F::kRGB24_K1, kChangeBlackDepth, 0, "RasterFormat_RGB24"},
        {0xFF00 + F::kRGB24_K1, kChangeBlackDepth, 2, nullptr},  // blank cell
        {0xFF00 + F::kRGB24_K8, kChangeBlackDepth, -8, "RasterFormat_RGB24_alt_K8"},
        {0xFF00 + F::kRGB24_K8, kChangeBlackDepth, 8, nullptr},
        {0xFF00 + F::kRGB24_K8, kChangeBlackDepth, 1, "RasterFormat_RGB24_K1"},
        {0xFF00 + F::kRGB24_K8, kChangeBlackDepth, 0, "RasterFormat_RGB24"},
        {0x8, kChangeBlackDepth, -8, "RasterFormat_RGB24_alt_K8"},
        {0x8, kChangeBlackDepth, 8, "RasterFormat_RGB24_K8"},
        {0x8, kChangeBlackDepth, 1, "RasterFormat_RGB24_K1"},
        {0x8, kChangeBlackDepth, 0, nullptr},
        {0x40, kChangeBlackDepth, 1, nullptr},
        {0x40, kChangeBlackDepth, 0, "RasterFormat_XRGB32"},
        {0x40, kChangeBlackDepth, 8, nullptr},  // blank cell
        {0x10, kChangeBlackDepth, 1, "RasterFormat_XRGB32_K1"},
        {0x10, kChangeBlackDepth, 0, nullptr},
        {0x2, kChangeBlackDepth, 8, nullptr},
        {0x2, kChangeBlackDepth, 2, "RasterFormat_K2"},
        {0x2, kChangeBlackDepth, 1, "RasterFormat_K1"},
        {0xFF00 + F::kK2, kChangeBlackDepth, 8, "RasterFormat_K8"},
        {0xFF00 + F::kK2, kChangeBlackDepth, 2, nullptr},
        {0xFF00 + F::kK2, kChangeBlackDepth, 1, "RasterFormat_K1"},
        {0x1, kChangeBlackDepth, 8, "RasterFormat_K8"},
        {0x1, kChangeBlackDepth, 2, "RasterFormat_K2"},
        {0x1, kChangeBlackDepth, 1, nullptr},
    };
    ARasterFormatFactory& factory = ARasterFormatFactory::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " modification " + std::to_string(c.modification) + " bits " +
                     std::to_string(c.blackBits));
        IRasterFormat* f = c.code >= 0xFF00
            ? factory.CreateRasterFormatById(static_cast<F::RasterDataFormat>(c.code - 0xFF00))
            : factory.CreateRasterFormat(c.code);
        ASSERT_NE(f, nullptr);
        // Kept to compare addresses. A name alone could not tell an unchanged object from a fresh
        // one of the same kind.
        IRasterFormat* const before = f;
        // The pointer is passed by reference and may name another object afterwards, so f must be
        // read again and the old address must not be released.
        factory.ModifyRasterFormat(f, c.modification, c.blackBits);
        ASSERT_NE(f, nullptr);
        if (c.result == nullptr) {
            EXPECT_EQ(f, before);
        } else {
            EXPECT_EQ(Name(f), c.result);
        }
        EXPECT_EQ(f->Release(), 0);  // the old format was released, the new one has one reference
    }
    // The variants carry the full description of their format.
    IRasterFormat* f = factory.CreateRasterFormat(0x40);
    // The depth argument can be left out for filler changes. Dropping the filler takes the
    // components from 4 to 3 and keeps the one-bit black plane, and the result still reports 0x40.
    factory.ModifyRasterFormat(f, kRemoveFillerComponent);
    ExpectFormat(f, kRGB24K1);
    f->Release();
    f = factory.CreateRasterFormat(0x8);
    factory.ModifyRasterFormat(f, kChangeBlackDepth, -8);
    ExpectFormat(f, kAltK8);
    f->Release();

    // A null format must stay null: the call neither fails nor creates a format.
    IRasterFormat* none = nullptr;
    factory.ModifyRasterFormat(none, kRemoveFillerComponent);
    EXPECT_EQ(none, nullptr);
}

TEST(RasterFormatFactory, OnlyTheAlternatingFormatTellsBlackAndWhite)
{
    IRasterFormat* plain = ARasterFormatFactory::Instance().CreateRasterFormat(8);
    ARasterBand band;
    try {
        // The call is expected to throw before it returns an answer. Both the failure and the
        // expected exception lead on to the release below.
        plain->IsBlackAndWhite(band);
        ADD_FAILURE() << "no exception";
    } catch (const trvutils::AQVBadParameterException& e) {
        EXPECT_NE(std::string(e.what()).find("Unsupported input raster format for B&W detection"), std::string::npos);
    }
    plain->Release();
    IRasterFormat* alt = ARasterFormatFactory::Instance().CreateRasterFormatById(F::kRGB24_AltK8);
    EXPECT_FALSE(alt->IsBlackAndWhite(band));  // an empty band
    alt->Release();
}

}  // namespace
