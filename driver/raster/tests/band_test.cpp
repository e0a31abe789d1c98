// Raster bands: geometry, narrowing at bit offsets, painting what is cut
// away, white information and failures.
#include "raster/ARasterBand.h"

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Bit i of a row, bit 0 being the most significant bit of the first byte.
bool Bit(const std::uint8_t* row, std::uint64_t i)
{
    return (row[i / 8] >> (7 - i % 8)) & 1;
}

struct Storage {
    Storage(ARasterBand& band, std::uint8_t value) : bytes(band.GetStorageSize(), value), white(band.GetHeight(), 0) {}
    Bytes bytes;
    Bytes white;
};

// The colour work (the disc ring, grey) takes bands of three or four
// channels of 8 or 16 bits only, with storage.
TEST(RasterBand, ColorChannelBits)
{
    struct Case {
        std::uint64_t width, components, bits;
        bool storage;
        std::uint64_t expected;
    } const cases[] = {
        {4, 3, 8, true, 8},  {4, 4, 8, true, 8},  {4, 3, 16, true, 16}, {4, 4, 16, true, 16},
        {4, 1, 8, true, 0},  {4, 2, 8, true, 0},  {4, 5, 8, true, 0},   {4, 3, 4, true, 0},
        {4, 3, 32, true, 0}, {4, 3, 8, false, 0}, {0, 3, 8, true, 0},
    };
    for (const Case& c : cases) {
        ARasterBand band;
        band.Setup(c.width, 2, c.components, c.bits, 0);
        Bytes bytes(band.GetStorageSize() + 1, 0);
        if (c.storage)
            band.AttachStorage(bytes.data(), 0);
        EXPECT_EQ(band.GetColorChannelBits(), c.expected) << c.width << " " << c.components << "x" << c.bits;
    }
}

TEST(RasterBand, SetupComputesRowBytes)
{
    struct Case {
        std::uint64_t width, components, bits, rowBytes, expected;
    } cases[] = {
        {5, 1, 1, 0, 1}, {9, 1, 1, 0, 2}, {8, 1, 1, 0, 1}, {10, 3, 8, 0, 30}, {3, 1, 2, 0, 1}, {10, 3, 8, 32, 32},
    };
    for (const Case& c : cases) {
        ARasterBand band;
        band.Setup(c.width, 4, c.components, c.bits, c.rowBytes);
        EXPECT_EQ(band.GetRowBytes(), c.expected) << c.width;
        EXPECT_EQ(band.GetBitsPerPixel(), c.components * c.bits);
        EXPECT_EQ(band.GetPosition(), ARasterBand::kOnlyBand);
        EXPECT_EQ(band.GetStorageSize(), 5 * c.expected);
    }
    ARasterBand band;
    try {
        band.Setup(10, 1, 3, 8, 29);
        FAIL() << "row bytes too small were accepted";
    } catch (const trvutils::AQVBadParameterException& e) {
        EXPECT_NE(std::string(e.what()).find("Row bytes does not correspond to other band characteristics"),
                  std::string::npos);
    }
    // A width whose bit count overflows is refused, not wrapped.
    EXPECT_THROW(band.Setup(UINT64_MAX / 2, 1, 3, 8, 0), trvutils::AQVBadParameterException);
}

TEST(RasterBand, DefaultBandDescribesNothing)
{
    ARasterBand band;
    EXPECT_TRUE(band.IsEmpty());
    EXPECT_EQ(band.GetPosition(), ARasterBand::kOnlyBand);
    EXPECT_EQ(band.GetProgress(), 0.0f);
    EXPECT_EQ(band.GetData(), nullptr);
    EXPECT_EQ(band.GetWhiteInfo(), nullptr);
}

TEST(RasterBand, FailuresWithoutStorageOrBeyondHeight)
{
    ARasterBand band;
    band.Setup(8, 2, 1, 8, 0);
    auto expectNotReady = [](auto&& op, const char* text) {
        try {
            op();
            ADD_FAILURE() << "no exception";
        } catch (const trvutils::AQVNotReadyException& e) {
            EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
        }
    };
    expectNotReady([&] { band.SkipRows(1, 0); }, "Storage is not set");
    expectNotReady([&] { band.SkipColumns(1, 0); }, "Storage is not set");
    expectNotReady([&] { band.SetRowCount(1, 0); }, "Storage is not set");
    expectNotReady([&] { band.SetColumnCount(1, 0); }, "Storage is not set");
    expectNotReady([&] { band.GetRow(0); }, "Storage is not set");
    expectNotReady([&] { band.GetWhiteInfoRow(0); }, "White Info Storage is not set");
    band.Discard();  // never raises

    Storage s(band, 0);
    band.AttachStorage(s.bytes.data(), 0);
    band.SetWhiteInfoStorage(s.white.data());
    EXPECT_EQ(band.GetRow(1), s.bytes.data() + 8);
    EXPECT_THROW(band.GetRow(2), trvutils::AQVBadParameterException);
    EXPECT_THROW(band.GetWhiteInfoRow(2), trvutils::AQVBadParameterException);
}

TEST(RasterBand, SkipColumnsMovesByBitOffset)
{
    ARasterBand band;
    band.Setup(40, 2, 1, 1, 0);
    Storage s(band, 0);
    band.AttachStorage(s.bytes.data(), 0);
    EXPECT_EQ(band.SkipColumns(6, 0), 6u);
    EXPECT_EQ(band.GetBitOffset(), 6u);
    EXPECT_EQ(band.GetData(), s.bytes.data());
    EXPECT_EQ(band.SkipColumns(3, 0), 3u);
    EXPECT_EQ(band.GetData(), s.bytes.data() + 1);
    EXPECT_EQ(band.GetBitOffset(), 1u);
    EXPECT_EQ(band.GetWidth(), 31u);
    EXPECT_EQ(band.SkipColumns(-100, 0), 31u);  // limited to the width
    EXPECT_EQ(band.GetWidth(), 0u);
}

TEST(RasterBand, RowOperations)
{
    ARasterBand band;
    band.Setup(4, 5, 1, 8, 0);
    Storage s(band, 0x11);
    band.AttachStorage(s.bytes.data(), 0);
    band.SetWhiteInfoStorage(s.white.data());

    EXPECT_EQ(band.SkipRows(-2, 0xAA), 2u);  // paints, then removes, marking the rows blank
    EXPECT_EQ(band.GetHeight(), 3u);
    EXPECT_EQ(band.GetData(), s.bytes.data() + 8);
    EXPECT_EQ(Bytes(s.bytes.begin(), s.bytes.begin() + 9),
              (Bytes{0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x11}));
    EXPECT_EQ(s.white, (Bytes{0xFF, 0xFF, 0, 0, 0}));
    EXPECT_EQ(band.GetWhiteInfoRow(0), s.white.data() + 2);

    EXPECT_EQ(band.SetRowCount(-1, 0xBB), 1u);  // rows 1 and 2 of the band painted
    EXPECT_EQ(band.GetHeight(), 1u);
    EXPECT_EQ(Bytes(s.bytes.begin() + 8, s.bytes.begin() + 20),
              (Bytes{0x11, 0x11, 0x11, 0x11, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB}));

    EXPECT_EQ(band.SkipRows(7, 0), 1u);  // more than the height: removes the height, paints nothing
    EXPECT_EQ(band.GetHeight(), 0u);
    EXPECT_EQ(s.bytes[8], 0x11);
    EXPECT_EQ(s.white[2], 0xFF);

    ARasterBand other;
    other.Setup(4, 3, 1, 8, 0);
    Storage t(other, 0);
    other.AttachStorage(t.bytes.data(), 0);
    EXPECT_EQ(other.SetRowCount(0, 0), 0u);
    EXPECT_EQ(other.GetHeight(), 0u);
    other.Setup(4, 3, 1, 8, 0);
    other.AttachStorage(t.bytes.data(), 0);
    EXPECT_EQ(other.SetColumnCount(0, 0), 0u);
    EXPECT_EQ(other.GetWidth(), 4u);
    EXPECT_EQ(other.SetColumnCount(9, 0), 4u);
}

TEST(RasterBand, DiscardAndPositions)
{
    ARasterBand band;
    band.Setup(4, 3, 1, 8, 0);
    Storage s(band, 0x42);
    band.AttachStorage(s.bytes.data(), 0);
    band.SetWhiteInfoStorage(s.white.data());
    band.Discard();
    EXPECT_TRUE(band.IsEmpty());
    EXPECT_EQ(s.white, Bytes(3, 0xFF));
    EXPECT_EQ(s.bytes[0], 0x42);  // consumed, not painted

    const std::pair<std::int32_t, std::int32_t> marks[] = {{0, 0}, {1, 0}, {2, 3}, {3, 3}, {7, 7}};
    for (auto [from, to] : marks) {
        band.SetPosition(from);
        band.MarkAsFirstBand();
        EXPECT_EQ(band.GetPosition(), to) << from;
    }

    ARasterBand a;
    a.SetProgress(12.5f);
    ARasterBand b = band;
    a.Swap(b);
    EXPECT_EQ(b.GetProgress(), 12.5f);
    EXPECT_EQ(a.GetWhiteInfo(), band.GetWhiteInfo());
}

// Painting at every bit offset, width and depth: each operation with a
// negative count paints exactly the bits it cuts away (and AttachStorage the
// bits behind each row); every other bit keeps its value.
TEST(RasterBand, PaintingTouchesExactlyTheCutBits)
{
    std::mt19937 rng(42);
    const std::uint64_t depths[] = {1, 2, 8, 24, 32};
    for (int i = 0; i < 1500; ++i) {
        const std::uint64_t bits = depths[rng() % 5];
        const std::uint64_t width = 1 + rng() % 40;
        const std::uint64_t height = 1 + rng() % 3;
        const std::uint64_t rowBytes = (width * bits + 7) / 8 + rng() % 3;
        ARasterBand band;
        band.Setup(width, height, 1, bits, rowBytes);
        Bytes storage(band.GetStorageSize(), 0);
        const std::uint8_t fill = 0xFF;

        // AttachStorage: bits behind the last pixel of each row.
        band.AttachStorage(storage.data(), fill);
        for (std::uint64_t r = 0; r < height; ++r)
            for (std::uint64_t b = 0; b < rowBytes * 8; ++b)
                ASSERT_EQ(Bit(storage.data() + r * rowBytes, b), b >= width * bits) << "attach bit " << b;

        // Move to a random start, then cut from the left or the right.
        std::fill(storage.begin(), storage.end(), 0);
        const std::uint64_t lead = rng() % width;
        band.SkipColumns(static_cast<std::int64_t>(lead), fill);
        const std::uint64_t left = band.GetWidth();
        const std::uint64_t cut = rng() % (left + 1);
        const bool fromLeft = rng() % 2;
        if (fromLeft)
            band.SkipColumns(-static_cast<std::int64_t>(cut), fill);
        else
            band.SetColumnCount(-static_cast<std::int64_t>(left - cut), fill);
        const std::uint64_t begin = lead * bits + (fromLeft ? 0 : (left - cut) * bits);
        const std::uint64_t end = fromLeft ? begin + cut * bits : lead * bits + left * bits;
        const bool painted = fromLeft ? cut > 0 : (left - cut) > 0 && cut > 0;
        for (std::uint64_t r = 0; r < height; ++r)
            for (std::uint64_t b = 0; b < rowBytes * 8; ++b)
                ASSERT_EQ(Bit(storage.data() + r * rowBytes, b), painted && b >= begin && b < end)
                    << "bits " << bits << " width " << width << " lead " << lead << " cut " << cut
                    << (fromLeft ? " left" : " right") << " bit " << b;
    }
}

}  // namespace
