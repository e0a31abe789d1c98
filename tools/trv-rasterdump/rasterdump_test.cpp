// trv-rasterdump's reader: rows encoded by the driver's encoders come back
// with their lengths and checksums; malformed streams give one error.
#include "RasterDump.h"

#include "raster/AMode9Compression.h"
#include "raster/Mode10Encoder.h"
#include "raster/RowDecoders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void Append(Bytes& stream, const std::string& text) { stream.insert(stream.end(), text.begin(), text.end()); }

std::string Fnv(const Bytes& b)
{
    std::uint32_t h = 2166136261u;
    for (std::uint8_t x : b)
        h = (h ^ x) * 16777619u;
    char text[16];
    std::snprintf(text, sizeof text, "%08x", h);
    return text;
}

TEST(RasterDump, DecodesRowsAgainstTheirSeeds)
{
    // Two planes per row: a black plane with method 9 and a colour plane
    // with method 10, each row against the previous row of its plane.
    std::mt19937 rng(3);
    const std::size_t blackBytes = 40;
    const std::size_t colourBytes = 3 * 60;
    Bytes blackSeed(blackBytes, 0);
    Bytes colourSeed(colourBytes, 0xFF);
    Bytes stream;
    Append(stream, "\x1b%-12345X@PJL JOB\r\n\x1b" "E\x1b*r1A");
    std::string expected;
    AMode9Compression mode9;
    // The reader learns a plane's length from its rows: the first row
    // reaches the last byte of both planes.
    Bytes colourBack;
    for (int r = 0; r < 6; ++r) {
        Bytes black = blackSeed;
        Bytes colour = colourSeed;
        if (r == 0) {
            black.back() = 0xAB;
            colour.back() = 0x30;
        }
        for (int k = 0; k < 5; ++k) {
            black[rng() % blackBytes] = static_cast<std::uint8_t>(rng());
            colour[rng() % colourBytes] = static_cast<std::uint8_t>(rng());
        }
        Bytes out9(AMode9Compression::MaxCompressedSize(blackBytes));
        std::uint32_t n9 = 0;
        mode9.Compress(black.data(), blackBytes, n9, blackSeed.data(), blackSeed.size(), out9.data(), out9.size());
        Bytes out10(Mode10MaxCompressedSize(colourBytes));
        const std::size_t n10 =
            EncodeMode10Row(colour.data(), colourSeed.data(), colourSeed.size(), out10.data(), out10.size(), colourBytes);
        Append(stream, "\x1b*b9m" + std::to_string(n9) + "V");
        stream.insert(stream.end(), out9.begin(), out9.begin() + n9);
        Append(stream, "\x1b*b10m" + std::to_string(n10) + "W");
        stream.insert(stream.end(), out10.begin(), out10.begin() + n10);
        // Method 10 drops the lowest bit of each pixel's third byte, so the
        // colour rows to expect are the decoder's.
        std::string why;
        ASSERT_TRUE(DecodeMode10Row(out10.data(), n10, colourBack, colourBytes, why)) << why;
        blackSeed = black;
        colourSeed = colour;
        expected += "row " + std::to_string(r) + ": plane 0 m9 len 40 fnv1a " + Fnv(black) +
                    ", plane 1 m10 len 180 fnv1a " + Fnv(colourBack) + "\n";
    }
    Append(stream, "\x1b*b3Y\x1b*rC\x1b" "E");

    std::ostringstream out;
    std::string error;
    ASSERT_TRUE(DumpRasterRows(stream.data(), stream.size(), out, error)) << error;
    EXPECT_EQ(out.str(), expected + "skip 3\n");
}

TEST(RasterDump, MalformedStreamsGiveOneError)
{
    struct Case {
        const char* name;
        std::string stream;
        const char* reason;
    } cases[] = {
        {"data cut short", std::string("\x1b*b9m5W\x01\x02", 9), "cut short"},
        {"bad method-9 row", std::string("\x1b*b9m1W\x07", 8), "row 0 plane 0"},
        {"unknown method", std::string("\x1b*b3m1W\x07", 8), "unsupported compression method 3"},
        {"escape at the end", std::string("\x1b", 1), "end of the stream"},
        {"bad terminator", std::string("\x1b*b9\x01", 5), "terminator"},
        {"negative length", std::string("\x1b*b-4W", 6), "negative"},
        {"huge number", std::string("\x1b*b99999999999999999999W", 24), "too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        std::string error;
        EXPECT_FALSE(DumpRasterRows(reinterpret_cast<const std::uint8_t*>(c.stream.data()), c.stream.size(), out,
                                    error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

}  // namespace
