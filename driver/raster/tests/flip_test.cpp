// Band flipping: on random bands the mirror equals a plain reversal of the
// run between the margins, twice gives the band back; the three refusals.
#include "raster/AFlipImageProcessor.h"

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Mirrors random two-plane bands in place and compares both planes with a slow reversal that moves
// one bit at a time. A band is mirrored once and checked against reversed copies of its starting
// bytes, then mirrored again, which must restore those bytes. The refusal test hands over layouts
// that must raise an exception with a given message, and also calls the static flip functions
// directly to check their return codes. The generator has a fixed seed, so a failing round can be
// repeated from its trace text.
std::vector<std::uint8_t> Random(std::mt19937& rng, std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(rng());
    return bytes;
}

// The plain mirror: pixel by pixel (bit by bit for the black plane).
std::vector<std::uint8_t> Reversed(std::vector<std::uint8_t> bytes, std::uint64_t rows, std::uint64_t rowBytes,
                                   std::uint64_t unitBits, std::uint64_t first, std::uint64_t count)
{
    // Sources are read from this untouched copy, because a write to the left half would otherwise
    // destroy pixels still needed for the right half.
    const std::vector<std::uint8_t> in = bytes;
    for (std::uint64_t r = 0; r < rows; ++r)
        for (std::uint64_t i = 0; i < count; ++i)
            for (std::uint64_t b = 0; b < unitBits; ++b) {
                // Bits count from the most significant bit of the row's first byte. Pixels swap
                // ends while b keeps its place, so the bytes inside a colour pixel are not
                // reversed. With one-bit units, first 2 and count 3, bit 2 takes bit 4, bit 3
                // stays and bit 4 takes bit 2.
                const std::uint64_t from = r * rowBytes * 8 + (first + count - 1 - i) * unitBits + b;
                const std::uint64_t to = r * rowBytes * 8 + (first + i) * unitBits + b;
                const int bit = in[from / 8] >> (7 - from % 8) & 1;
                bytes[to / 8] =
                    static_cast<std::uint8_t>((bytes[to / 8] & ~(0x80 >> (to % 8))) | (bit << (7 - to % 8)));
            }
    return bytes;
}

TEST(Flip, RandomBandsMirrorAsAPlainReversal)
{
    std::mt19937 rng(7);
    for (const std::uint64_t bpp : {24, 32, 48, 64}) {
        for (int round = 0; round < 40; ++round) {
            const std::uint64_t width = 1 + rng() % 37;
            // A quarter of the rounds draw a left margin, up to the full width. The right margin
            // is then limited to what remains, so the two can meet and leave an empty run but
            // cannot overlap.
            const std::uint64_t left = rng() % 4 == 0 ? rng() % (width + 1) : 0;
            const std::uint64_t right = rng() % 4 == 0 ? rng() % (width - left + 1) : 0;
            const std::uint64_t rows = rng() % 4;
            // Up to two padding bytes follow the pixels. The reference leaves them alone, so a
            // flip that moved them would fail the comparison.
            const std::uint64_t rowBytes = width * bpp / 8 + rng() % 3;
            // The black plane: every bit offset for its run's start.
            const std::uint64_t kWidth = width + 9;
            // Forty rounds take the start through each bit offset five times per depth, with or
            // without a further whole byte. Unlike the colour margins, these can exceed the plane:
            // width 1 gives kWidth 10, while kLeft may be 15.
            const std::uint64_t kLeft = round % 8 + rng() % 2 * 8;
            const std::uint64_t kRight = rng() % 9;
            const std::uint64_t kRowBytes = (kWidth + 7) / 8 + rng() % 2;
            // The extra byte lies outside the plane handed to the band but inside the compared
            // vector, so a write just past the last row shows up.
            std::vector<std::uint8_t> colour = Random(rng, rows * rowBytes + 1);
            std::vector<std::uint8_t> black = Random(rng, rows * kRowBytes + 1);
            if (round % 5 == 0)  // black runs and white runs
                for (auto& b : black)
                    b = b & 1 ? 0xFF : 0x00;
            const auto colourBefore = colour;
            const auto blackBefore = black;

            ARasterBandRef band;
            band.rows = rows;
            band.width = width;
            band.rowBytes = rowBytes;
            band.bitsPerPixel = bpp;
            band.bytes = APlaneBytes(colour.data(), rows * rowBytes);
            band.leftMargin = left;
            band.rightMargin = right;
            band.secondaryRows = rows;
            band.secondaryWidth = kWidth;
            band.secondaryRowBytes = kRowBytes;
            band.secondaryBitsPerPixel = 1;
            band.secondaryBytes = APlaneBytes(black.data(), rows * kRowBytes);
            band.secondaryLeftMargin = kLeft;
            band.secondaryRightMargin = kRight;

            const std::string at = "bpp " + std::to_string(bpp) + " round " + std::to_string(round);
            AFlipImageProcessor().MirrorBand(band);
            // The subtraction is unsigned, so margins that use up the width must be caught first
            // or the run would wrap to a huge count.
            const std::uint64_t run = left + right >= width ? 0 : width - left - right;
            const std::uint64_t kRun = kLeft + kRight >= kWidth ? 0 : kWidth - kLeft - kRight;
            EXPECT_EQ(colour, Reversed(colourBefore, rows, rowBytes, bpp, left, run)) << at;
            EXPECT_EQ(black, Reversed(blackBefore, rows, kRowBytes, 1, kLeft, kRun)) << at;
            AFlipImageProcessor().MirrorBand(band);
            EXPECT_EQ(colour, colourBefore) << at;
            EXPECT_EQ(black, blackBefore) << at;
        }
    }
}

TEST(Flip, Refusals)
{
    // Four pixels need 12 bytes at 24 bits and 32 at 64 bits, so row lengths of 2 and 7 are
    // refused. The last case has a sufficient colour row of 12 bytes, which lets the flip get as
    // far as the black plane and its row length of 0.
    std::vector<std::uint8_t> bytes(64, 1);
    struct Case {
        std::uint64_t bitsPerPixel, rowBytes, secondaryRowBytes;
        const char* message;
    } const cases[] = {
        {8, 8, 0, "Unsupported band format."},
        {16, 8, 0, "Unsupported band format."},
        {1, 8, 0, "Unsupported band format."},
        {24, 2, 0, "EXCEPTION. Flip...RGB... returned an error."},
        {64, 7, 0, "EXCEPTION. Flip...RGB... returned an error."},
        {24, 12, 0, "EXCEPTION. FlipK1 returned an error."},
    };
    for (const Case& c : cases) {
        ARasterBandRef band;
        band.rows = 2;
        band.width = 4;
        band.rowBytes = c.rowBytes;
        band.bitsPerPixel = c.bitsPerPixel;
        band.bytes = APlaneBytes(bytes.data(), 2 * c.rowBytes);
        band.secondaryRows = 2;
        band.secondaryWidth = 4;
        band.secondaryRowBytes = c.secondaryRowBytes;
        band.secondaryBytes = APlaneBytes(bytes.data(), 8);
        try {
            AFlipImageProcessor().MirrorBand(band);
            ADD_FAILURE() << c.message << " not raised";
        } catch (const trvutils::AQVInternalException& e) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test. The text after the opening bracket is left free.
            EXPECT_EQ(std::string(e.what()).rfind(std::string(c.message) + " (", 0), 0U) << e.what();
        }
    }
    // Nothing to move: no rows, a run of one pixel.
    EXPECT_EQ(AFlipImageProcessor::FlipRGB(nullptr, 0, 0, 0, 0, 5, 1, 3, false), 0);
    EXPECT_EQ(AFlipImageProcessor::FlipRGB(bytes.data(), 3, 0, 0, 2, 1, 1, 3, false), 0);
    // Called directly, the static functions report a refusal by returning 1 rather than by
    // throwing.
    EXPECT_EQ(AFlipImageProcessor::FlipRGB(bytes.data(), 6, 0, 0, 2, 2, 3, 3, false), 1);
    EXPECT_EQ(AFlipImageProcessor::FlipK1(bytes.data(), 1, 0, 0, 2, 2, 0), 1);
}

}  // namespace
