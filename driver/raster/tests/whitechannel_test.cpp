// The W channel made from RGB: each row is a colour and the RGBW pixel the
// system's rasterizer writes for it when asked for RGBW (read from its
// output), so a page asked for as RGB and given W here prints as before.
#include <raster/PixelRuns.h>
#include <raster/WhiteChannel.h>

#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

TEST(WhiteChannel, AsTheRasterizerMakesIt)
{
    struct Case {
        std::array<std::uint8_t, 3> rgb;
        std::array<std::uint8_t, 4> rgbw;
    } const cases[] = {
        {{0, 0, 0}, {255, 255, 255, 0}},          // black: all black ink
        {{255, 255, 255}, {255, 255, 255, 255}},  // white: nothing
        {{128, 128, 128}, {255, 255, 255, 128}},  // grey: black alone
        {{25, 25, 25}, {255, 255, 255, 25}},
        {{51, 153, 102}, {76, 178, 127, 230}},  // 102^3 / 204^2 = 25.5: truncated
        {{255, 0, 0}, {255, 0, 0, 255}},        // a primary: no black
        {{0, 255, 0}, {0, 255, 0, 255}},
        {{0, 0, 255}, {0, 0, 255, 255}},
        {{13, 25, 204}, {15, 27, 206, 253}},
        {{229, 204, 178}, {231, 206, 180, 253}},
        {{76, 76, 25}, {184, 184, 133, 147}},   // two equal components
        {{178, 51, 229}, {178, 51, 229, 255}},  // k^3 / max^2 below 1
    };
    // All at once: each pixel is converted on its own, in place in a row.
    std::array<std::uint8_t, 3 * std::size(cases)> row{};
    for (std::size_t i = 0; i < std::size(cases); ++i)
        for (std::size_t c = 0; c < 3; ++c)
            row[3 * i + c] = cases[i].rgb[c];
    std::array<std::uint8_t, 4 * std::size(cases) + 1> out{};
    out.back() = 0xA5;
    AddWhiteChannel(row.data(), out.data(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::array<std::uint8_t, 4> const got{out[4 * i], out[4 * i + 1], out[4 * i + 2], out[4 * i + 3]};
        EXPECT_EQ(got, cases[i].rgbw) << "RGB " << int(cases[i].rgb[0]) << "," << int(cases[i].rgb[1]) << ","
                                      << int(cases[i].rgb[2]);
    }
    EXPECT_EQ(out.back(), 0xA5) << "written past the last pixel";
}

// Every pair of least and greatest complement, against the black generation's
// own arithmetic: R = G = r and B = b give the pair (255 - max, 255 - min).
TEST(WhiteChannel, EveryPairOfComplements)
{
    std::vector<std::uint8_t> rgb;
    for (int r = 0; r < 256; ++r)
        for (int b = 0; b < 256; ++b)
            rgb.insert(rgb.end(), {std::uint8_t(r), std::uint8_t(r), std::uint8_t(b)});
    std::vector<std::uint8_t> rgbw(rgb.size() / 3 * 4);
    AddWhiteChannel(rgb.data(), rgbw.data(), rgb.size() / 3);
    for (std::size_t i = 0; i < rgb.size() / 3; ++i) {
        int const least = 255 - std::max(rgb[3 * i], rgb[3 * i + 2]);
        int const most = 255 - std::min(rgb[3 * i], rgb[3 * i + 2]);
        int const k = most > least ? least * least * least / (most * most) : least;
        ASSERT_EQ(rgbw[4 * i + 3], 255 - k)
            << "RGB " << int(rgb[3 * i]) << "," << int(rgb[3 * i]) << "," << int(rgb[3 * i + 2]);
        ASSERT_EQ(rgbw[4 * i + 2], rgb[3 * i + 2] + k);
    }
}

// Rows of white with colour at every place of a run of white pixels, of
// several lengths: each pixel as it is on its own.
TEST(WhiteChannel, WhiteRunsAndInkAtEveryPlace)
{
    std::array<std::uint8_t, 3> const inks[] = {{0, 0, 0}, {254, 255, 255}, {255, 255, 254}, {51, 153, 102}};
    for (std::size_t pixels : {std::size_t{15}, std::size_t{16}, std::size_t{33}, std::size_t{70}}) {
        for (std::array<std::uint8_t, 3> const& ink : inks) {
            for (std::size_t at = 0; at <= pixels; ++at) {  // `pixels`: a row with no ink
                std::vector<std::uint8_t> rgb(3 * pixels, 0xFF);
                if (at < pixels)
                    std::copy(ink.begin(), ink.end(), rgb.begin() + static_cast<std::ptrdiff_t>(3 * at));
                std::vector<std::uint8_t> rgbw(4 * pixels + 1, 0xA5), alone(4 * pixels + 1, 0xA5);
                AddWhiteChannel(rgb.data(), rgbw.data(), pixels);
                for (std::size_t i = 0; i < pixels; ++i)
                    AddWhiteChannel(rgb.data() + 3 * i, alone.data() + 4 * i, 1);
                ASSERT_EQ(rgbw, alone) << pixels << " pixels, ink " << int(ink[0]) << "," << int(ink[1]) << ","
                                       << int(ink[2]) << " at " << at;
                // Widened in place, the RGB row at the end of the RGBW row's
                // room, with and without black.
                for (auto const add : {AddWhiteChannel, AddWhiteChannelWithoutBlack}) {
                    std::vector<std::uint8_t> room(4 * pixels + 1, 0xA5), apart(4 * pixels + 1, 0xA5);
                    std::copy(rgb.begin(), rgb.end(), room.begin() + static_cast<std::ptrdiff_t>(pixels));
                    add(room.data() + pixels, room.data(), pixels);
                    add(rgb.data(), apart.data(), pixels);
                    ASSERT_EQ(room, apart) << "in place: " << pixels << " pixels, ink " << int(ink[0]) << ","
                                           << int(ink[1]) << "," << int(ink[2]) << " at " << at;
                }
            }
        }
    }
}

// The deferred W channel against a plain pixel-by-pixel reference, on both
// the vector and the scalar path: rows of white, black, near-black, photo
// and text, of every width to 70 and a wide one, starting at every byte
// offset of a 16-byte block, apart and widened in place.
TEST(WhiteChannel, DeferredRowsAsPlainPixels)
{
    struct PathGuard {
        ~PathGuard() { SetPixelCopyPath(PixelCopyPath::kAuto); }
    } guard;
    const auto reference = [](std::vector<std::uint8_t> const& rgb, std::size_t pixels) {
        std::vector<std::uint8_t> rgbw(4 * pixels);
        for (std::size_t i = 0; i < pixels; ++i) {
            bool const black = rgb[3 * i] == 0 && rgb[3 * i + 1] == 0 && rgb[3 * i + 2] == 0;
            for (std::size_t c = 0; c < 3; ++c)
                rgbw[4 * i + c] = black ? 0xFF : rgb[3 * i + c];
            rgbw[4 * i + 3] = black ? 0 : 0xFF;
        }
        return rgbw;
    };
    std::mt19937 rng(11);
    const auto row = [&](int kind, std::size_t pixels) {
        std::vector<std::uint8_t> rgb(3 * pixels, 0xFF);
        for (std::size_t i = 0; i < pixels; ++i) {
            std::uint8_t* p = rgb.data() + 3 * i;
            switch (kind) {
            case 0:  // white
                break;
            case 1:  // black
                p[0] = p[1] = p[2] = 0;
                break;
            case 2:  // one component short of black, at each place in turn
                p[0] = p[1] = p[2] = 0;
                p[i % 3] = 1;
                break;
            case 3:  // photo, black now and then
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<std::uint8_t>(rng());
                if (rng() % 5 == 0)
                    p[0] = p[1] = p[2] = 0;
                break;
            default:  // text: dark strokes on white
                if (rng() % 7 < 2)
                    p[0] = p[1] = p[2] = static_cast<std::uint8_t>(rng() % 3 == 0 ? 0 : rng() % 40);
                break;
            }
        }
        return rgb;
    };
    std::vector<std::size_t> widths;
    for (std::size_t n = 0; n <= 70; ++n)
        widths.push_back(n);
    widths.push_back(1203);
    for (PixelCopyPath path : {PixelCopyPath::kAuto, PixelCopyPath::kScalar}) {
        SetPixelCopyPath(path);
        for (int kind = 0; kind < 5; ++kind) {
            for (std::size_t pixels : widths) {
                std::vector<std::uint8_t> const rgb = row(kind, pixels);
                std::vector<std::uint8_t> const expected = reference(rgb, pixels);
                for (std::size_t offset = 0; offset < 16; offset += (pixels % 5 == 0 ? 1 : 7)) {
                    std::string const what = std::string(path == PixelCopyPath::kAuto ? "vector" : "scalar") +
                        " path, kind " + std::to_string(kind) + ", " + std::to_string(pixels) + " pixels at +" +
                        std::to_string(offset);
                    // Apart: the bytes around the run are left alone.
                    std::vector<std::uint8_t> source(offset + rgb.size()), out(offset + 4 * pixels + 1, 0xA5);
                    std::copy(rgb.begin(), rgb.end(), source.begin() + static_cast<std::ptrdiff_t>(offset));
                    AddDeferredWhiteChannel(source.data() + offset, out.data() + offset, pixels);
                    ASSERT_TRUE(
                        std::equal(expected.begin(), expected.end(), out.begin() + static_cast<std::ptrdiff_t>(offset)))
                        << what;
                    ASSERT_EQ(out.back(), 0xA5) << what;
                    ASSERT_TRUE(std::all_of(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(offset),
                                            [](std::uint8_t b) { return b == 0xA5; }))
                        << what;
                    // In place: the RGB row at the end of the RGBW row's room.
                    std::vector<std::uint8_t> room(offset + 4 * pixels, 0xA5);
                    std::copy(rgb.begin(), rgb.end(), room.begin() + static_cast<std::ptrdiff_t>(offset + pixels));
                    AddDeferredWhiteChannel(room.data() + offset + pixels, room.data() + offset, pixels);
                    ASSERT_TRUE(std::equal(expected.begin(), expected.end(),
                                           room.begin() + static_cast<std::ptrdiff_t>(offset)))
                        << "in place, " << what;
                }
            }
        }
    }
}
