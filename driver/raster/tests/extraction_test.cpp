// Pixel extraction through the output formats: the worked examples of each
// algorithm, blank rows, scaling factors and the alternating black format.
#include "raster/ARasterBand.h"
#include "raster/ARasterFormatFactory.h"
#include "raster/ARasterInfo.h"

#include <trvutils/ASharedObject.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Format = ASharedObjectPtr<IRasterFormat>;

// The tests pass 2 for grey, 8 for RGB24, 0x10 for XRGB32, 0x40 for RGBW pages and XRGB32 output,
// 0x80 for CMYK and 0x100 for RGB48.
Format ByCode(std::uint32_t code)
{
    return Format(ARasterFormatFactory::Instance().CreateRasterFormat(code), false);
}
Format ById(IRasterFormat::RasterDataFormat id)
{
    return Format(ARasterFormatFactory::Instance().CreateRasterFormatById(id), false);
}

// A band over its own storage, filled with `fill`, with white information
// preset to 0x55 (neither blank nor content) so that writes show.
struct Plane {
    // Setup comes first, since the storage size is asked of the band. The fill shows what an
    // extraction wrote; it does not decide what a blank row looks like: a colour plane filled with
    // 0x55 still gets 0xFF in its blank rows. Sources get the 0x55 marks too, and their rows are
    // read as pixels.
    Plane(std::uint64_t width, std::uint64_t rows, std::uint64_t components, std::uint64_t bitsPerComponent,
          std::uint8_t fill, bool white = true)
    {
        band.Setup(width, rows, components, bitsPerComponent, 0);
        storage.assign(band.GetStorageSize(), fill);
        band.AttachStorage(storage.data(), fill);
        if (white) {
            whites.assign(rows, 0x55);
            band.SetWhiteInfoStorage(whites.data());
        }
    }
    // The band points into this object's vectors, so a copy's band would still write to the
    // original's storage.
    Plane(const Plane&) = delete;

    // Rows are found by the band's own row length, because Setup was given 0 for it and the length
    // need not equal the pixels' bytes. The caller says how many bytes to compare.
    Bytes Row(std::uint64_t r, std::uint64_t bytes) const
    {
        const std::uint8_t* p = storage.data() + r * band.GetRowBytes();
        return Bytes(p, p + bytes);
    }
    // The bytes are copied into the existing storage, which must not be reallocated while the band
    // points to it. Nothing checks the length: a shorter row leaves the fill in its tail, a longer
    // one runs on into what follows.
    void SetRow(std::uint64_t r, const Bytes& bytes)
    {
        std::copy(bytes.begin(), bytes.end(), storage.begin() + r * band.GetRowBytes());
    }

    Bytes storage;
    Bytes whites;
    ARasterBand band;
};

// The arguments of one extraction. The bands share the storage of the Plane objects they were made
// from, so results are read from those objects, which must outlive this one.
struct Planes {
    ARasterBand windows[2];
    ARasterBand bands[2];
    ARasterInfo infos[2];

    // A null plane leaves its window and band as default ones, which is how a test asks for black
    // or colour alone. Both planes get the same factors; a horizontal factor of 2 takes source
    // pixels 0, 2, 4 and so on.
    Planes(Plane* black, Plane* colour, std::uint32_t horizontal = 1, std::uint32_t vertical = 1)
    {
        if (black != nullptr)
            windows[kBlackPlane] = bands[kBlackPlane] = black->band;
        if (colour != nullptr)
            windows[kColorPlane] = bands[kColorPlane] = colour->band;
        for (ARasterInfo& info : infos) {
            info.horizontalFactor = horizontal;
            info.verticalFactor = vertical;
        }
    }
    // Extract can change the windows and bands, as the alternating format does when it empties the
    // plane it drops. The result is 2 for a source and planes of two rows at factor 1, and 0 for a
    // pair of formats without an algorithm.
    std::uint64_t Run(IRasterFormat* output, IRasterFormat* input, const Plane& source)
    {
        return output->Extract(input, source.band, windows, bands, infos);
    }
};

// W comes last in each pixel and counts down: 0 is full black, 255 is none.
Bytes RGBW(std::initializer_list<std::array<std::uint8_t, 4>> pixels)
{
    Bytes out;
    for (const auto& p : pixels)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// One format serves both ends but with different byte orders: a source pixel is R, G, B, W, an
// output pixel filler, R, G, B. So output colours start at byte 1. In the second pixel W is 128,
// its black bit stays clear, and 255 - 128 = 127 is taken from each colour: 200 gives 73, while
// 100 and 50 stop at 0.
TEST(Extraction, OneBitBlackAndDarkenedColourFromRGBW)
{
    Format rgbw = ByCode(0x40);  // input and output "RasterFormat_XRGB32_K1"
    Plane source(3, 2, 4, 8, 0);
    source.SetRow(0, RGBW({{10, 20, 30, 0}, {200, 100, 50, 128}, {1, 2, 3, 255}}));
    source.SetRow(1, RGBW({{10, 20, 30, 255}, {200, 100, 50, 255}, {1, 2, 3, 255}}));
    Plane black(3, 2, 1, 1, 0xFF);
    Plane colour(3, 2, 4, 8, 0xFF);
    Planes planes(&black, &colour);
    EXPECT_EQ(planes.Run(rgbw.Get(), rgbw.Get(), source), 2u);

    // Row 0: pure black sets the bit and leaves the colour copy; the grey
    // pixel is darkened by what the black plane cannot print (w = 127).
    EXPECT_EQ(black.Row(0, 1)[0], 0x9F);  // bit 0 set, bits 1-2 clear, bits after the row keep 1
    EXPECT_EQ(black.whites[0], 0);
    const Bytes c0 = colour.Row(0, 12);
    EXPECT_EQ(Bytes(c0.begin() + 1, c0.begin() + 4), (Bytes{10, 20, 30}));
    EXPECT_EQ(Bytes(c0.begin() + 5, c0.begin() + 8), (Bytes{73, 0, 0}));
    EXPECT_EQ(Bytes(c0.begin() + 9, c0.begin() + 12), (Bytes{1, 2, 3}));
    EXPECT_EQ(c0[4], 0);  // the filler is the previous pixel's W
    EXPECT_EQ(colour.whites[0], 0);

    // Row 1: W = 0xFF everywhere: an all-zero black row marked blank.
    EXPECT_EQ(black.Row(1, 1)[0], 0x00);
    // The blank row's byte is cleared whole: bits 3 to 7 lie outside the three pixels and lose
    // their preset 1, whereas row 0, which has content, kept them.
    EXPECT_EQ(black.whites[1], 0xFF);
    EXPECT_EQ(colour.whites[1], 0);  // R, G, B are not all 0xFF: colour content
}

TEST(Extraction, BlackRowKeepsTheBitsOutsideItsPixels)
{
    Format rgbw = ByCode(0x40);
    Plane source(7, 1, 4, 8, 0);
    source.SetRow(
        0,
        RGBW({{0, 0, 0, 0}, {9, 9, 9, 128}, {0, 0, 0, 0}, {9, 9, 9, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}, {9, 9, 9, 128}}));
    Plane black(16, 1, 1, 1, 0xFF);
    Plane colour(7, 1, 4, 8, 0xFF);
    Planes planes(&black, &colour);
    // The black window covers bits 3 to 9 of its row.
    planes.windows[kBlackPlane].SkipColumns(3, 0);
    // Only the window is narrowed, to the source's seven pixels; the entry in bands keeps all 16
    // columns. The run starts and ends inside a byte, so both bytes must be merged with what they
    // held.
    planes.windows[kBlackPlane].SetColumnCount(7, 0);
    planes.Run(rgbw.Get(), rgbw.Get(), source);
    // The pixels give the bits 1 0 1 0 1 1 0. After three kept ones the first byte is 111 10101,
    // or 0xF5; the second takes the last two pixels and keeps six ones, 10 111111, or 0xBF.
    EXPECT_EQ(black.Row(0, 2), (Bytes{0xF5, 0xBF}));
}

// A source row the page found white (its white information 0xFF) is a
// blank plane row without a look at its pixels; a row marked 0 is looked at
// as before. The source rows here hold ink in both rows, so that a row
// looked at shows.
TEST(Extraction, RowsFoundWhiteAreBlankUnread)
{
    struct Case {
        const char* name;
        std::uint32_t code;
        std::uint64_t components;
        bool black;
    } const cases[] = {{"RGB24", 8, 3, false}, {"RGBW32 to XRGB32 and K1", 0x40, 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Format format = ByCode(c.code);
        Plane source(3, 3, c.components, 8, 0);
        const std::uint8_t marks[3] = {0, 0xFF, 0};
        source.whites.assign(marks, marks + 3);
        // The band holds a pointer to the marks, so it is given the pointer again after the vector
        // is refilled.
        source.band.SetWhiteInfoStorage(source.whites.data());
        Plane black(3, 3, 1, 1, 0x55);
        Plane colour(3, 3, c.black ? 4 : 3, 8, 0x55);
        Planes planes(c.black ? &black : nullptr, &colour);
        planes.Run(format.Get(), format.Get(), source);
        EXPECT_EQ(colour.whites, (Bytes{0, 0xFF, 0}));
        EXPECT_EQ(colour.Row(1, 3 * (c.black ? 4 : 3)), Bytes(3 * (c.black ? 4 : 3), 0xFF));
        if (c.black) {
            EXPECT_EQ(black.whites, (Bytes{0, 0xFF, 0}));
            EXPECT_EQ(black.Row(1, 1)[0], 0x00);
            // The mask picks the bits of the three pixels; the five low bits belong to no pixel
            // and are left out of the check.
            EXPECT_EQ(black.Row(0, 1)[0] & 0xE0, 0xE0) << "black pixels of a row looked at";
        }
    }
}

// The component counts here are bytes per pixel, so RGB48 has 6. The widths of both planes follow
// from the row lengths divided by them, so the expected row must be as long as the horizontal
// factor allows: 18 source bytes of RGB24 at factor 2 give 3 pixels, 9 bytes.
struct ColourCase {
    const char* name;
    std::uint32_t input;
    std::uint32_t output;
    std::uint64_t inComponents, outComponents;
    std::uint32_t horizontal;
    Bytes sourceRow;
    Bytes expectedRow;
    std::uint8_t expectedWhite;
};

TEST(Extraction, ColourPlanes)
{
    const Bytes white6(18, 0xFF);
    Bytes nearlyWhite = white6;
    // Byte 7 is the green of the third pixel, so the blank test has to look inside the row and at
    // the middle component.
    nearlyWhite[7] = 0xFE;
    const Bytes six = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    // These runs have no black plane, and W does not darken the colours: 1, 2, 3 with W 4 stays 1,
    // 2, 3. Nor does W count for blankness. In the shifted case the row moves up one byte, so the
    // second filler is the first pixel's W, 4, and the last W, 8, is dropped; at factor 2 the
    // fillers are 0 instead.
    const ColourCase cases[] = {
        {"RGB24 white row is blank", 8, 8, 3, 3, 1, white6, white6, 0xFF},
        {"one 0xFE byte makes content", 8, 8, 3, 3, 1, nearlyWhite, nearlyWhite, 0},
        {"RGB24 copied", 8, 8, 3, 3, 1, six, six, 0},
        {"every second pixel", 8, 8, 3, 3, 2, six, {1, 2, 3, 7, 8, 9, 13, 14, 15}, 0},
        {"RGB24 to XRGB32",
         8,
         0x10,
         3,
         4,
         1,
         six,
         {0, 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0, 13, 14, 15, 0, 16, 17, 18},
         0},
        // The last pixel's filler byte is not written (it keeps the blank 0xFF).
        {"RGB24 to XRGB32, every second pixel", 8, 0x10, 3, 4, 2, six, {0, 1, 2, 3, 0, 7, 8, 9, 0xFF, 13, 14, 15}, 0},
        {"RGBW to RGB24", 0x40, 8, 4, 3, 1, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 5, 6, 7}, 0},
        {"RGBW to RGB24, every second pixel",
         0x40,
         8,
         4,
         3,
         2,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {1, 2, 3, 9, 10, 11},
         0},
        {"RGBW white but W is not",
         0x40,
         8,
         4,
         3,
         1,
         {255, 255, 255, 0, 255, 255, 255, 7},
         {255, 255, 255, 255, 255, 255},
         0xFF},
        {"RGBW to XRGB32 shifted", 0x40, 0x10, 4, 4, 1, {1, 2, 3, 4, 5, 6, 7, 8}, {0xFF, 1, 2, 3, 4, 5, 6, 7}, 0},
        {"RGBW to XRGB32, every second pixel",
         0x40,
         0x10,
         4,
         4,
         2,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {0, 1, 2, 3, 0, 9, 10, 11},
         0},
        {"RGB48 copied",
         0x100,
         0x100,
         6,
         6,
         1,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         0},
        {"RGB48 white", 0x100, 0x100, 6, 6, 1, Bytes(12, 0xFF), Bytes(12, 0xFF), 0xFF},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        Format in = ByCode(c.input);
        Format out = ByCode(c.output);
        const std::uint64_t inPixels = c.sourceRow.size() / c.inComponents;
        const std::uint64_t outPixels = c.expectedRow.size() / c.outComponents;
        const std::uint64_t bpc = c.inComponents == 6 ? 16 : 8;
        // Six bytes per pixel are three components of 16 bits to the band; the other layouts have
        // one byte per component.
        Plane source(inPixels, 1, bpc == 16 ? 3 : c.inComponents, bpc, 0);
        source.SetRow(0, c.sourceRow);
        Plane colour(outPixels, 1, bpc == 16 ? 3 : c.outComponents, bpc, 0xFF);
        std::fill(colour.storage.begin(), colour.storage.end(), 0xFF);
        Planes planes(nullptr, &colour, c.horizontal);
        EXPECT_EQ(planes.Run(out.Get(), in.Get(), source), 1u);
        EXPECT_EQ(colour.Row(0, c.expectedRow.size()), c.expectedRow);
        EXPECT_EQ(colour.whites[0], c.expectedWhite);
    }
}

TEST(Extraction, EightBitBlackPlanes)
{
    Format gray = ByCode(2);
    Plane source(4, 3, 1, 8, 0);
    source.SetRow(0, {0, 0, 0, 0});
    source.SetRow(1, {0, 9, 0, 7});
    source.SetRow(2, {1, 2, 3, 4});
    Plane black(4, 2, 1, 8, 0x33);
    // Source row 1 is passed over, so its 9 and 7 must not appear in the plane.
    Planes planes(&black, nullptr, 1, 2);  // plane rows from source rows 0 and 2
    planes.Run(gray.Get(), gray.Get(), source);
    EXPECT_EQ(black.Row(0, 4), Bytes(4, 0));
    EXPECT_EQ(black.whites[0], 0xFF);
    EXPECT_EQ(black.Row(1, 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(black.whites[1], 0);

    Plane half(2, 1, 1, 8, 0x33);
    Planes halved(&half, nullptr, 2);
    halved.Run(gray.Get(), gray.Get(), source);
    EXPECT_EQ(half.Row(0, 2), Bytes(2, 0));  // row 0 is blank

    // K8 from RGB24: the first byte of each pixel; 0xFF is white.
    Format rgb = ByCode(8);
    // Blank has the opposite value here: a grey row is blank when all 0, a K8 row made from RGB24
    // when all 0xFF. In both cases the mark is 0xFF.
    Format k8 = ById(IRasterFormat::kK8);
    Plane rgbSource(3, 2, 3, 8, 0);
    rgbSource.SetRow(0, {10, 11, 12, 20, 21, 22, 30, 31, 32});
    rgbSource.SetRow(1, Bytes(9, 0xFF));
    Plane k(3, 2, 1, 8, 0x33);
    Planes kPlanes(&k, nullptr);
    kPlanes.Run(k8.Get(), rgb.Get(), rgbSource);
    EXPECT_EQ(k.Row(0, 3), (Bytes{10, 20, 30}));
    EXPECT_EQ(k.Row(1, 3), Bytes(3, 0xFF));
    EXPECT_EQ(k.whites, (Bytes{0, 0xFF}));
}

TEST(Extraction, UnusableFactorsOrFormatPairsConvertNothing)
{
    Format rgb = ByCode(8);
    Plane source(6, 1, 3, 8, 7);
    Plane colour(2, 1, 3, 8, 0xFF);
    // Six source pixels at a factor of 3 would fill the two-pixel plane exactly, so it is the
    // factor itself that is refused, not the sizes. The source's 7s would show in the plane if
    // anything were copied.
    Planes planes(nullptr, &colour, 3);
    planes.Run(rgb.Get(), rgb.Get(), source);
    EXPECT_EQ(colour.Row(0, 6), Bytes(6, 0xFF));
    EXPECT_EQ(colour.whites[0], 0x55);  // no white byte written either

    Format cmyk = ByCode(0x80);  // no algorithm from CMYK pages
    // The colour plane can be used again because the refused run left its 0xFF bytes in place.
    Planes direct(nullptr, &colour);
    EXPECT_EQ(direct.Run(rgb.Get(), cmyk.Get(), source), 0u);
    EXPECT_EQ(colour.Row(0, 6), Bytes(6, 0xFF));
}

// One pixel decides for the whole band: if each is pure black or pure white the black plane is
// made, otherwise the colour plane, as with a single 0, 0, 1 among blacks.
TEST(Extraction, AlternatingFormatConvertsOnePlanePerBand)
{
    Format in = ByCode(8);
    Format alt = ById(IRasterFormat::kRGB24_AltK8);
    struct Case {
        const char* name;
        Bytes row;
        bool blackOnly;
    } cases[] = {
        {"black and white", {0, 0, 0, 255, 255, 255, 0, 0, 0}, true},
        {"one grey pixel", {0, 0, 0, 128, 128, 128, 255, 255, 255}, false},
        {"coloured black", {0, 0, 1, 0, 0, 0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plane source(3, 1, 3, 8, 0);
        source.SetRow(0, c.row);
        Plane black(3, 1, 1, 8, 0x33);
        Plane colour(3, 1, 3, 8, 0x33);
        Planes planes(&black, &colour);
        EXPECT_EQ(alt->IsBlackAndWhite(source.band), c.blackOnly);
        planes.Run(alt.Get(), in.Get(), source);
        // The dropped plane's window and band are emptied, so its pixels and marks are checked
        // through the Plane object, which still owns them.
        const int dropped = c.blackOnly ? kColorPlane : kBlackPlane;
        EXPECT_TRUE(planes.windows[dropped].IsEmpty());
        EXPECT_TRUE(planes.bands[dropped].IsEmpty());
        if (c.blackOnly) {
            EXPECT_EQ(black.Row(0, 3), (Bytes{0, 255, 0}));
            EXPECT_EQ(colour.Row(0, 9), Bytes(9, 0x33));
            // The pixels of a dropped plane keep their old bytes, here 0x33, so its white marks
            // alone tell that the row is blank.
            EXPECT_EQ(colour.whites[0], 0xFF);  // the discarded rows are marked blank
        } else {
            EXPECT_EQ(colour.Row(0, 9), c.row);
            EXPECT_EQ(black.Row(0, 3), Bytes(3, 0x33));
            EXPECT_EQ(black.whites[0], 0xFF);
        }
    }
}

}  // namespace
