// The row encoders of methods 9, 10 and 2: the published byte examples, a
// round trip through the decoders on random rows, and the output bounds.
#include "raster/AMode2Compressor.h"
#include "raster/AMode9Compression.h"
#include "raster/Mode10Encoder.h"
#include "raster/PixelRuns.h"
#include "raster/RowDecoders.h"

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Repeat(std::size_t n, std::uint8_t b)
{
    return Bytes(n, b);
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Pixels of three bytes; W is white.
struct P {
    std::uint8_t r, g, b;
};
constexpr P W{255, 255, 255};
constexpr P Red{255, 0, 0};

Bytes Pixels(std::initializer_list<P> pixels)
{
    Bytes out;
    for (const P& p : pixels) {
        out.push_back(p.r);
        out.push_back(p.g);
        out.push_back(p.b);
    }
    return out;
}

Bytes PixelRun(std::size_t n, P p)
{
    Bytes out;
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(p.r);
        out.push_back(p.g);
        out.push_back(p.b);
    }
    return out;
}

Bytes Mode9(const Bytes& row, const Bytes& seed)
{
    Bytes out(AMode9Compression::MaxCompressedSize(row.size()));
    AMode9Compression encoder;
    std::uint32_t count = 0;
    const std::uint32_t n = encoder.Compress(row.data(), static_cast<std::uint32_t>(row.size()), count, seed.data(),
                                             seed.size(), out.data(), out.size());
    EXPECT_EQ(n, count);
    out.resize(n);
    return out;
}

Bytes Mode10(const Bytes& row, const Bytes& seed)
{
    Bytes out(Mode10MaxCompressedSize(row.size()));
    out.resize(EncodeMode10Row(row.data(), seed.data(), seed.size(), out.data(), out.size(), row.size()));
    return out;
}

Bytes Mode2(const Bytes& row)
{
    AMode2Compressor encoder;
    const std::uint8_t* result = reinterpret_cast<const std::uint8_t*>(1);
    std::size_t length = 99;
    if (!encoder.Compress(row.data(), row.size(), result, length)) {
        EXPECT_EQ(result, nullptr);
        EXPECT_EQ(length, 0u);
        return {};
    }
    EXPECT_GT(length, 0u);
    return Bytes(result, result + length);
}

struct ByteCase {
    const char* name;
    int method;
    Bytes row;
    Bytes seed;
    Bytes expected;
};

std::vector<ByteCase> ByteCases()
{
    const Bytes z6 = Repeat(6, 0);
    return {
        // Method 9 against a zero seed unless given.
        {"m9 row equals seed", 9, {1, 2, 3}, {1, 2, 3}, {}},
        {"m9 literal after offset 2", 9, {0, 0, 5, 7, 0, 0}, z6, {0x11, 0x05, 0x07}},
        {"m9 run of 40", 9, Repeat(40, 0xFF), Repeat(40, 0), {0x9F, 0x07, 0xFF}},
        {"m9 literal at offset 20", 9, Concat({Repeat(20, 0), {0x09}}), Repeat(21, 0), {0x78, 0x05, 0x09}},
        {"m9 run of exactly 33", 9, Repeat(33, 7), Repeat(33, 0), {0x9F, 0x00, 0x07}},
        {"m9 run at offset exactly 3", 9, {0, 0, 0, 4, 4}, Repeat(5, 0), {0xE0, 0x00, 0x04}},
        {"m9 literal gives back the run's first byte",
         9,
         {0x2A, 0x3B, 0x3B, 0x3B},
         Repeat(4, 0),
         {0x00, 0x2A, 0x81, 0x3B}},
        {"m9 same with high byte values", 9, {0xAA, 0xBB, 0xBB, 0xBB}, Repeat(4, 0), {0x00, 0xAA, 0x81, 0xBB}},
        {"m9 literal, run of two, literal", 9, {5, 6, 6, 7}, Repeat(4, 0), {0x00, 0x05, 0x80, 0x06, 0x00, 0x07}},
        {"m9 literal of two then offset", 9, {1, 2, 0, 0, 3}, Repeat(5, 0), {0x01, 0x01, 0x02, 0x10, 0x03}},
        {"m9 offset extension 255 needs closing 0",
         9,
         Concat({Repeat(270, 0), {1}}),
         Repeat(271, 0),
         {0x78, 0xFF, 0x00, 0x01}},
        {"m9 literal of eight has count extension 0",
         9,
         {1, 2, 3, 4, 5, 6, 7, 8},
         Repeat(8, 0),
         {0x07, 0x00, 1, 2, 3, 4, 5, 6, 7, 8}},
        // Method 2.
        {"m2 only zeros", 2, {0, 0, 0}, {}, {}},
        {"m2 literal, run, literal", 2, {1, 2, 3, 3, 3, 4}, {}, {0x01, 1, 2, 0xFE, 3, 0x00, 4}},
        {"m2 300 bytes as 128+128+44", 2, Repeat(300, 0x41), {}, {0x81, 0x41, 0x81, 0x41, 0xD5, 0x41}},
        {"m2 trailing zeros dropped", 2, {5, 0, 0}, {}, {0x00, 5}},
        {"m2 two equal bytes stay in a literal", 2, {1, 2, 2, 3}, {}, {0x03, 1, 2, 2, 3}},
        {"m2 run of five", 2, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {}, {0xFC, 0xFF}},
        // Method 10 against a white seed unless given.
        {"m10 one new pixel at offset 1", 10, Pixels({W, Red, W, W}), PixelRun(4, W), {0x08, 0x7F, 0x80, 0x00}},
        {"m10 run of four", 10, PixelRun(4, Red), PixelRun(4, W), {0x82, 0x7F, 0x80, 0x00}},
        {"m10 run of forty", 10, PixelRun(40, Red), PixelRun(40, W), {0x87, 0x7F, 0x80, 0x00, 0x1F}},
        {"m10 one delta pixel", 10, Pixels({{250, 250, 250}, W, W, W}), PixelRun(4, W), {0x00, 0xEF, 0x7E}},
        {"m10 literal takes the last pixel in",
         10,
         Pixels({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, W}),
         PixelRun(4, W),
         {0x03, 0x00, 0x81, 0x01, 0x02, 0x02, 0x83, 0x03, 0x84, 0x04, 0x80, 0x00}},
        {"m10 cached colour", 10, Pixels({Red, W, Red, W}), PixelRun(4, W), {0x00, 0x7F, 0x80, 0x00, 0x69, 0x80, 0x00}},
        {"m10 offset extension",
         10,
         Pixels({W, W, W, W, W, Red, W, W}),
         PixelRun(8, W),
         {0x18, 0x02, 0x7F, 0x80, 0x00}},
        {"m10 northeast then cached white",
         10,
         Pixels({W, Red, W, W}),
         Pixels({W, W, Red, W}),
         {0x48, 0x61, 0x80, 0x00}},
        {"m10 west source", 10, Pixels({Red, Red, W, W}), Pixels({Red, W, W, W}), {0x28}},
        {"m10 row equals seed", 10, PixelRun(5, W), PixelRun(5, W), {}},
    };
}

TEST(RowEncoding, PublishedByteExamples)
{
    for (const ByteCase& c : ByteCases()) {
        SCOPED_TRACE(c.name);
        Bytes got;
        if (c.method == 9)
            got = Mode9(c.row, c.seed);
        else if (c.method == 10)
            got = Mode10(c.row, c.seed);
        else
            got = Mode2(c.row);
        EXPECT_EQ(got, c.expected);
    }
}

// Random rows that look like raster data: stretches equal to the seed, runs,
// small changes and noise, of random lengths.
Bytes RandomRow(std::mt19937& rng, const Bytes& seed, int pixelBytes)
{
    Bytes row = seed;
    std::size_t i = 0;
    while (i < row.size()) {
        const std::size_t len = std::min<std::size_t>(row.size() - i, pixelBytes * (1 + rng() % 12));
        switch (rng() % 4) {
        case 0:  // keep the seed
            break;
        case 1: {  // a run of one value
            const std::uint32_t v = rng();
            for (std::size_t k = 0; k < len; ++k)
                row[i + k] = static_cast<std::uint8_t>(v >> (8 * (k % pixelBytes)));
            break;
        }
        case 2:  // small changes of the seed
            for (std::size_t k = 0; k < len; ++k)
                row[i + k] = static_cast<std::uint8_t>(row[i + k] + int(rng() % 9) - 4);
            break;
        default:
            for (std::size_t k = 0; k < len; ++k)
                row[i + k] = static_cast<std::uint8_t>(rng());
            break;
        }
        i += len;
    }
    return row;
}

Bytes RandomBytes(std::mt19937& rng, std::size_t n, unsigned alphabet)
{
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<std::uint8_t>(rng() % alphabet * 0x55);
    return b;
}

TEST(RowEncoding, DecodingGivesTheRowBack)
{
    std::mt19937 rng(20261214);
    std::string error;
    for (int iteration = 0; iteration < 3000; ++iteration) {
        const std::size_t pixels = rng() % 300;
        const unsigned alphabet = 2 + rng() % 4;
        SCOPED_TRACE("iteration " + std::to_string(iteration));

        const Bytes seed9 = RandomBytes(rng, pixels, alphabet);
        const Bytes row9 = RandomRow(rng, seed9, 1);
        Bytes back = seed9;
        const Bytes m9 = Mode9(row9, seed9);
        ASSERT_TRUE(DecodeMode9Row(m9.data(), m9.size(), back, row9.size(), error)) << error;
        ASSERT_EQ(back, row9);

        const Bytes seed10 = RandomBytes(rng, 3 * pixels, alphabet);
        const Bytes row10 = RandomRow(rng, seed10, 3);
        back = seed10;
        const Bytes m10 = Mode10(row10, seed10);
        ASSERT_TRUE(DecodeMode10Row(m10.data(), m10.size(), back, row10.size(), error)) << error;
        ASSERT_EQ(back.size(), row10.size());
        for (std::size_t i = 0; i < row10.size(); ++i) {
            const std::uint8_t mask = i % 3 == 2 ? 0xFE : 0xFF;  // method 10 drops this bit
            ASSERT_EQ(back[i] & mask, row10[i] & mask) << "byte " << i;
        }

        back.assign(row9.size(), 0);
        const Bytes m2 = Mode2(row9);
        ASSERT_TRUE(DecodeMode2Row(m2.data(), m2.size(), back, row9.size(), error)) << error;
        back.resize(row9.size(), 0);
        ASSERT_EQ(back, row9);
    }
}

// Every row of up to 9 bytes over four byte values against a zero seed stays
// within the method-9 bound; so do long rows built from the costliest
// pattern (a one-byte literal before a two-byte run).
TEST(RowEncoding, Mode9StaysWithinItsBound)
{
    for (std::size_t n = 0; n <= 9; ++n) {
        const Bytes seed(n, 0);
        Bytes row(n, 0);
        std::size_t combos = 1;
        for (std::size_t i = 0; i < n; ++i)
            combos *= 4;
        for (std::size_t c = 0; c < combos; ++c) {
            std::size_t v = c;
            for (std::size_t i = 0; i < n; ++i, v /= 4)
                row[i] = static_cast<std::uint8_t>(v % 4);
            ASSERT_LE(Mode9(row, seed).size(), AMode9Compression::MaxCompressedSize(n)) << "n " << n;
        }
    }
    for (std::size_t n : {1u, 2u, 3u, 100u, 709u, 5670u}) {
        Bytes row(n);
        for (std::size_t i = 0; i < n; ++i)
            row[i] = i % 3 == 0 ? 1 : 2;
        const Bytes out = Mode9(row, Bytes(n, 0));
        EXPECT_LE(out.size(), AMode9Compression::MaxCompressedSize(n)) << n;
        EXPECT_GT(out.size(), n) << n;  // the pattern really does cost more than the row
    }
}

TEST(RowEncoding, Mode10StaysWithinItsBound)
{
    // Pixels from three colours against a white seed and against a seed of
    // the same colours: every row of up to 7 pixels.
    const P colours[3] = {W, Red, {0, 0, 0}};
    for (std::size_t n = 0; n <= 7; ++n) {
        std::size_t combos = 1;
        for (std::size_t i = 0; i < n; ++i)
            combos *= 3;
        for (std::size_t c = 0; c < combos; ++c) {
            Bytes row;
            Bytes seed;
            std::size_t v = c;
            for (std::size_t i = 0; i < n; ++i, v /= 3) {
                const P p = colours[v % 3];
                const P s = colours[(v + i) % 3];
                row.insert(row.end(), {p.r, p.g, p.b});
                seed.insert(seed.end(), {s.r, s.g, s.b});
            }
            ASSERT_LE(Mode10(row, seed).size(), Mode10MaxCompressedSize(row.size())) << "n " << n;
            ASSERT_LE(Mode10(row, PixelRun(n, W)).size(), Mode10MaxCompressedSize(row.size())) << "n " << n;
        }
    }
    // Noise in every pixel: each one a new pixel of three bytes.
    std::mt19937 rng(7);
    for (std::size_t n : {1u, 2u, 9u, 2835u, 5670u}) {
        Bytes row(3 * n);
        for (auto& b : row)
            b = static_cast<std::uint8_t>(rng() & 0x7F);
        EXPECT_LE(Mode10(row, PixelRun(n, W)).size(), Mode10MaxCompressedSize(row.size())) << n;
    }
}

// The caller states the bound of its output; a buffer below the bound of
// the real row length is refused before anything is written.
TEST(RowEncoding, EncodersRefuseTooSmallOutputOrSeed)
{
    const Bytes row9 = {1, 2, 1, 2, 1, 2, 1};  // would need more than 1.5 x 1 bytes for its first literal
    Bytes out(AMode9Compression::MaxCompressedSize(row9.size()) + 8, 0xEE);
    AMode9Compression encoder;
    std::uint32_t count = 0;
    EXPECT_THROW(encoder.Compress(row9.data(), 7, count, Bytes(7, 0).data(), 7, out.data(),
                                  AMode9Compression::MaxCompressedSize(7) - 1),
                 trvutils::AQVBadParameterException);
    EXPECT_THROW(encoder.Compress(row9.data(), 7, count, Bytes(6, 0).data(), 6, out.data(), out.size()),
                 trvutils::AQVBadParameterException);
    EXPECT_THROW(
        encoder.Compress(row9.data(), 7, count, trvutils::ABuffer(Bytes(6, 0).data(), 6), out.data(), out.size()),
        trvutils::AQVBadParameterException);
    EXPECT_EQ(out, Bytes(out.size(), 0xEE));
    EXPECT_EQ(encoder.Compress(row9.data(), 7, count, trvutils::ABuffer(Bytes(7, 0).data(), 7), out.data(), out.size()),
              Mode9(row9, Bytes(7, 0)).size());
    std::fill(out.begin(), out.end(), 0xEE);
    // A one-byte row needs two bytes, more than 1.5 x its length.
    const Bytes one = {9};
    EXPECT_EQ(Mode9(one, {0}), (Bytes{0x00, 0x09}));
    EXPECT_GE(AMode9Compression::MaxCompressedSize(1), 2u);

    const Bytes row10 = PixelRun(4, Red);
    const Bytes seed10 = PixelRun(4, W);
    EXPECT_THROW(EncodeMode10Row(row10.data(), seed10.data(), 12, out.data(), Mode10MaxCompressedSize(12) - 1, 12),
                 trvutils::AQVBadParameterException);
    EXPECT_THROW(EncodeMode10Row(row10.data(), seed10.data(), 12, out.data(), out.size(), 12, 4),
                 trvutils::AQVBadParameterException);
    // A seed shorter than the row, even by a byte the pixels do not use.
    EXPECT_THROW(EncodeMode10Row(row10.data(), PixelRun(3, W).data(), 9, out.data(), out.size(), 12),
                 trvutils::AQVBadParameterException);
    EXPECT_THROW(EncodeMode10Row(row10.data(), seed10.data(), 12, out.data(), out.size(), 13),
                 trvutils::AQVBadParameterException);
    EXPECT_EQ(out, Bytes(out.size(), 0xEE));
    EXPECT_EQ(EncodeMode10Row(row10.data(), seed10.data(), 12, out.data(), out.size(), 12),
              Mode10(row10, seed10).size());
}

TEST(RowEncoding, Mode10LeavesItsRowsUnchanged)
{
    const Bytes row = Pixels({{1, 2, 3}, {9, 9, 9}, {9, 9, 9}, {4, 4, 5}});
    const Bytes seed = PixelRun(4, W);
    const Bytes rowCopy = row;
    Mode10(row, seed);
    EXPECT_EQ(row, rowCopy);
}

TEST(RowEncoding, DecodersRejectMalformedInput)
{
    struct Case {
        int method;
        Bytes data;
    } cases[] = {
        {9, {0x07}},                          // literal count extension missing
        {9, {0x02, 0x01}},                    // literal of three with one byte
        {9, {0x80}},                          // run without its byte
        {9, {0x78, 0xFF}},                    // offset extension cut
        {10, {0x00, 0x7F}},                   // new pixel cut
        {10, {0x20}},                         // west pixel at the row start
        {10, {0x87, 0x7F, 0x80, 0x00}},       // run count extension missing
        {2, {0x03, 1, 2}},                    // literal packet short
        {2, {0xFE}},                          // run packet without byte
        {9, {0x9F, 0xFF, 0xFF, 0xFF, 0x01}},  // run far beyond the limit
    };
    for (const Case& c : cases) {
        Bytes row(12, 0);
        std::string error;
        bool ok = c.method == 9 ? DecodeMode9Row(c.data.data(), c.data.size(), row, 64, error)
            : c.method == 10    ? DecodeMode10Row(c.data.data(), c.data.size(), row, 64, error)
                                : DecodeMode2Row(c.data.data(), c.data.size(), row, 64, error);
        EXPECT_FALSE(ok) << "method " << c.method << " first byte " << int(c.data[0]);
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace

// The three ways of counting the bytes equal to the seed give the same
// output at every row and seed alignment, for short rows and label rows.
TEST(RowEncoding, Mode9ScansGiveTheSameBytes)
{
    std::mt19937 rng(355620);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 1; n <= 40; ++n)
        lengths.push_back(n);
    lengths.push_back(355);
    lengths.push_back(620);
    std::string error;
    for (std::size_t n : lengths) {
        for (int kind = 0; kind < 3; ++kind) {  // equal to the seed, sparse changes, random
            Bytes seed(n), row(n);
            for (std::size_t i = 0; i < n; ++i) {
                seed[i] = static_cast<std::uint8_t>(rng() % 4);
                row[i] = kind == 0 ? seed[i]
                    : kind == 1    ? (rng() % 23 == 0 ? static_cast<std::uint8_t>(rng()) : seed[i])
                                   : static_cast<std::uint8_t>(rng() % 4);
            }
            for (std::size_t rowAt = 0; rowAt < 16; ++rowAt) {
                for (std::size_t seedAt = 0; seedAt < 16; ++seedAt) {
                    alignas(16) std::uint8_t rowBuffer[16 + 620], seedBuffer[16 + 620];
                    std::copy(row.begin(), row.end(), rowBuffer + rowAt);
                    std::copy(seed.begin(), seed.end(), seedBuffer + seedAt);
                    Bytes outputs[3];
                    int k = 0;
                    for (auto scan : {AMode9Compression::Scan::kBlocks, AMode9Compression::Scan::kWords,
                                      AMode9Compression::Scan::kBytes}) {
                        Bytes out(AMode9Compression::MaxCompressedSize(n));
                        std::uint32_t count = 0;
                        AMode9Compression(scan).Compress(rowBuffer + rowAt, static_cast<std::uint32_t>(n), count,
                                                         seedBuffer + seedAt, n, out.data(), out.size());
                        out.resize(count);
                        outputs[k++] = out;
                    }
                    ASSERT_EQ(outputs[0], outputs[2]) << n << " kind " << kind << " at " << rowAt << "/" << seedAt;
                    ASSERT_EQ(outputs[1], outputs[2]) << n << " kind " << kind << " at " << rowAt << "/" << seedAt;
                    if (rowAt == 0 && seedAt == 0) {
                        Bytes back = seed;
                        ASSERT_TRUE(DecodeMode9Row(outputs[0].data(), outputs[0].size(), back, n, error)) << error;
                        ASSERT_EQ(back, row);
                        EXPECT_EQ(outputs[0], Mode9(row, seed));
                    }
                }
            }
        }
    }
}

// The method-10 encoder's fast paths (32 bytes at a time where the
// processor has them) give the bytes of its plain path: noise, pixels near
// their seed pixels on both sides of a delta's limits, rows equal to the
// seed but for the dropped bit, single pixels and runs of white and a few
// colours (cached and repeated pixels) and the random rows, at lengths
// around the paths' steps and a literal's count extensions (8 and 8 + 255
// pixels).
TEST(RowEncoding, Mode10PathsGiveTheSameBytes)
{
    std::mt19937 rng(20261218);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 1; n <= 40; ++n)
        lengths.push_back(n);
    for (std::size_t n : {63u, 64u, 65u, 262u, 263u, 264u, 265u, 271u, 520u, 2835u})
        lengths.push_back(n);
    const P palette[8] = {W, Red, {0, 0, 0}, {40, 200, 90}, {41, 200, 90}, {7, 7, 250}, {128, 64, 32}, {0, 255, 0}};
    for (std::size_t n : lengths) {
        for (int kind = 0; kind < 5; ++kind) {
            Bytes seed(3 * n);
            for (auto& b : seed)
                b = static_cast<std::uint8_t>(rng());
            Bytes row = seed;
            if (kind == 0) {
                for (auto& b : row)
                    b = static_cast<std::uint8_t>(rng());
            } else if (kind == 1) {
                for (auto& b : row)
                    b = static_cast<std::uint8_t>(std::clamp(int(b) + int(rng() % 68) - 34, 0, 255));
            } else if (kind == 2) {
                for (std::size_t i = 0; i < n; ++i) {
                    row[3 * i + 2] ^= static_cast<std::uint8_t>(rng() & 1);
                    if (rng() % 29 == 0)
                        row[3 * i] = static_cast<std::uint8_t>(rng());
                }
            } else if (kind == 3) {
                seed = rng() % 2 ? PixelRun(n, W) : seed;
                row.clear();
                while (row.size() < 3 * n) {
                    const P p = palette[rng() % 8];
                    for (std::size_t k = rng() % 3 ? 1 : 1 + rng() % 40; k > 0 && row.size() < 3 * n; --k)
                        row.insert(row.end(), {p.r, p.g, p.b});
                }
            } else {
                row = RandomRow(rng, seed, 3);
            }
            SetPixelCopyPath(PixelCopyPath::kScalar);
            const Bytes plain = Mode10(row, seed);
            SetPixelCopyPath(PixelCopyPath::kAuto);
            ASSERT_EQ(Mode10(row, seed), plain) << n << " pixels, kind " << kind;
        }
    }
}
