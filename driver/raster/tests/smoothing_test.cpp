// Colour smoothing: the pair example, strengths that merge nothing or only
// pairs, the column grid's phases, the three-row flush, and the fast paths
// against the plain code.
#include "raster/AColorSmoothingFilter.h"
#include "raster/PixelRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

namespace {

using Rgb = std::array<std::uint8_t, 3>;
constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};

// A 3-byte row of `width` white pixels with the given pixels from column `at`.
std::vector<std::uint8_t> Row(std::size_t width, std::size_t at = 0, std::vector<Rgb> pixels = {})
{
    std::vector<std::uint8_t> row(width * 3, 0xFF);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        for (std::size_t k = 0; k < 3; ++k)
            row[(at + i) * 3 + k] = pixels[i][k];
    return row;
}

Rgb At(const std::vector<std::uint8_t>& row, std::size_t column)
{
    return {row[column * 3], row[column * 3 + 1], row[column * 3 + 2]};
}

TEST(Smoothing, SinglePairsAndGroupsOfFour)
{
    struct Case {
        std::uint32_t strength;
        std::vector<Rgb> in, out;
    } const cases[] = {
        {3, {{10, 200, 30}, {12, 200, 30}}, {{11, 200, 30}, {11, 200, 30}}},
        {2, {{10, 200, 30}, {12, 200, 30}}, {{10, 200, 30}, {12, 200, 30}}},
        // Strength 5: pairs only (half of it is below 3).
        {5,
         {{10, 200, 30}, {12, 200, 30}, {14, 200, 30}, {16, 200, 30}},
         {{11, 200, 30}, {11, 200, 30}, {15, 200, 30}, {15, 200, 30}}},
        {8,
         {{10, 200, 30}, {12, 200, 30}, {14, 200, 30}, {16, 200, 30}},
         {{13, 200, 30}, {13, 200, 30}, {13, 200, 30}, {13, 200, 30}}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> row = Row(8, 0, c.in);
        AColorSmoothingFilter filter(8, 3, c.strength);
        filter.ProcessRow(row.data());
        filter.Flush();
        for (std::size_t i = 0; i < c.out.size(); ++i)
            EXPECT_EQ(At(row, i), c.out[i]) << "strength " << c.strength << " column " << i;
        EXPECT_EQ(At(row, 7), kWhite);
    }
}

// Below strength 3 nothing changes, whatever the rows.
TEST(Smoothing, WeakStrengthChangesNothing)
{
    std::mt19937 rng(3);
    std::vector<std::vector<std::uint8_t>> rows(7, std::vector<std::uint8_t>(33 * 4));
    for (auto& row : rows)
        for (auto& b : row)
            b = static_cast<std::uint8_t>(128 + rng() % 4);
    const auto before = rows;
    AColorSmoothingFilter filter(33, 4, 2);
    for (auto& row : rows)
        filter.ProcessRow(row.data());
    filter.Flush();
    EXPECT_EQ(rows, before);
}

// The pair passes of the first group start at column 0, of the next at 5, of
// the one after at 2; a flush does not move the grid on.
TEST(Smoothing, ColumnGridShiftsPerGroup)
{
    AColorSmoothingFilter filter(16, 3, 3);
    const std::vector<Rgb> pair{{10, 200, 30}, {12, 200, 30}};
    const auto group = [&](std::size_t at) {
        std::vector<std::vector<std::uint8_t>> rows{Row(16, 0, pair), Row(16), Row(16), Row(16)};
        for (std::size_t i = 0; i < pair.size(); ++i)
            for (std::size_t k = 0; k < 3; ++k)
                rows[0][(at + i) * 3 + k] = pair[i][k];
        for (auto& row : rows)
            filter.ProcessRow(row.data());
        return rows[0];
    };
    EXPECT_EQ(filter.GetPhaseOffset(), 0);
    std::vector<std::uint8_t> first = group(8);
    EXPECT_EQ(At(first, 0), (Rgb{11, 200, 30}));
    EXPECT_EQ(At(first, 8), (Rgb{11, 200, 30}));
    EXPECT_EQ(filter.GetPhaseOffset(), 5);
    std::vector<std::uint8_t> single = Row(16);
    filter.ProcessRow(single.data());
    filter.Flush();
    EXPECT_EQ(filter.GetPhaseOffset(), 5);
    // Columns 0 and 1 lie before the grid; 5 and 6 are its first pair.
    std::vector<std::uint8_t> second = group(5);
    EXPECT_EQ(At(second, 0), (Rgb{10, 200, 30}));
    EXPECT_EQ(At(second, 5), (Rgb{11, 200, 30}));
    EXPECT_EQ(At(second, 6), (Rgb{11, 200, 30}));
    EXPECT_EQ(filter.GetPhaseOffset(), 2);
}

// Three rows at a flush: row 2 gets the single-row pass and rows 1 and 2 are
// joined across; row 0 stays as it was.
TEST(Smoothing, ThreeRowFlushJoinsRowsOneAndTwo)
{
    std::vector<std::vector<std::uint8_t>> rows{Row(8), Row(8, 4, {{10, 200, 30}}), Row(8, 4, {{12, 200, 30}})};
    AColorSmoothingFilter filter(8, 3, 3);
    for (auto& row : rows)
        filter.ProcessRow(row.data());
    EXPECT_EQ(At(rows[1], 4), (Rgb{10, 200, 30}));
    filter.Flush();
    EXPECT_EQ(At(rows[0], 4), kWhite);
    EXPECT_EQ(At(rows[1], 4), (Rgb{11, 200, 30}));
    EXPECT_EQ(At(rows[2], 4), (Rgb{11, 200, 30}));
}

// The same colours as 3-byte and as 4-byte pixels smooth alike, and the
// filler byte of a 4-byte pixel is never touched.
TEST(Smoothing, FillerLayoutSmoothsAlikeAndKeepsTheFiller)
{
    std::mt19937 rng(11);
    constexpr std::size_t kWidth = 37;
    std::vector<std::vector<std::uint8_t>> rgb(7, std::vector<std::uint8_t>(kWidth * 3));
    for (auto& row : rgb)
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = (i / 3) % 9 < 3 ? 0xFF : static_cast<std::uint8_t>(120 + rng() % 6);
    std::vector<std::vector<std::uint8_t>> argb(rgb.size(), std::vector<std::uint8_t>(kWidth * 4));
    for (std::size_t r = 0; r < rgb.size(); ++r)
        for (std::size_t x = 0; x < kWidth; ++x) {
            argb[r][x * 4] = static_cast<std::uint8_t>(rng());
            for (std::size_t k = 0; k < 3; ++k)
                argb[r][x * 4 + 1 + k] = rgb[r][x * 3 + k];
        }
    const auto fillers = argb;
    AColorSmoothingFilter three(kWidth, 3, 16), four(kWidth, 4, 16);
    for (std::size_t r = 0; r < rgb.size(); ++r) {
        three.ProcessRow(rgb[r].data());
        four.ProcessRow(argb[r].data());
    }
    three.Flush();
    four.Flush();
    std::size_t changed = 0;
    for (std::size_t r = 0; r < rgb.size(); ++r)
        for (std::size_t x = 0; x < kWidth; ++x) {
            EXPECT_EQ(argb[r][x * 4], fillers[r][x * 4]) << "row " << r << " column " << x;
            for (std::size_t k = 0; k < 3; ++k) {
                EXPECT_EQ(argb[r][x * 4 + 1 + k], rgb[r][x * 3 + k]) << "row " << r << " column " << x;
                changed += rgb[r][x * 3 + k] != fillers[r][x * 4 + 1 + k] ? 1 : 0;
            }
        }
    EXPECT_GT(changed, 0U) << "nothing was smoothed";
}

// White columns between merged blocks stay white, whatever the length of
// the run (single pixels, and runs the filter skips eight at a time), and a
// block is not carried across a white run into the next group of four
// columns.
TEST(Smoothing, WhiteRunsStayWhiteAndSplitBlocks)
{
    constexpr Rgb kGrey{254, 254, 254};
    for (const std::size_t run : {std::size_t{1}, std::size_t{4}, std::size_t{9}, std::size_t{21}}) {
        const std::size_t width = 2 + run + 2 + 3;
        const std::vector<Rgb> pair{kGrey, kGrey};
        std::vector<std::vector<std::uint8_t>> rows{Row(width, 0, pair), Row(width, 0, pair), Row(width), Row(width)};
        for (auto& row : rows)
            if (&row - rows.data() < 2)
                for (std::size_t i = 0; i < 2; ++i)
                    for (std::size_t k = 0; k < 3; ++k)
                        row[(2 + run + i) * 3 + k] = kGrey[k];
        AColorSmoothingFilter filter(static_cast<std::int32_t>(width), 3, 16);
        for (auto& row : rows)
            filter.ProcessRow(row.data());
        for (std::size_t x = 2; x < 2 + run; ++x) {
            EXPECT_EQ(At(rows[0], x), kWhite) << "run " << run << " column " << x;
            EXPECT_EQ(At(rows[1], x), kWhite) << "run " << run << " column " << x;
        }
        EXPECT_EQ(At(rows[0], 2 + run), kGrey) << "run " << run;
    }
}

}  // namespace

namespace {

// A page of rows in groups of four, smoothed by one filter, then again with
// the groups split among filters, each started at the phase of its first
// group: the same pixels. The rows are noisy around a few colours, so that
// pairs, blocks and groups across rows merge, with white runs between.
TEST(Smoothing, GroupsSmoothAloneFromTheirPhase)
{
    const std::size_t width = 61, rows = 4 * 23 + 3;
    std::mt19937 random(7);
    std::vector<std::vector<std::uint8_t>> page(rows, std::vector<std::uint8_t>(width * 4));
    for (std::size_t y = 0; y < rows; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            const bool white = (x / 9 + y / 5) % 4 == 0;
            for (std::size_t k = 0; k < 4; ++k)
                page[y][x * 4 + k] = white ? 0xFF : static_cast<std::uint8_t>(60 * k + 40 * (x / 13) + random() % 6);
        }
    for (std::uint8_t bytes : {3, 4}) {
        SCOPED_TRACE(testing::Message() << int{bytes} << " bytes a pixel");
        std::vector<std::vector<std::uint8_t>> whole = page, split = page;
        AColorSmoothingFilter one(static_cast<std::int32_t>(width), bytes, 12);
        // The filter's phase comes from an earlier band of the page.
        one.SetPhase(5);
        for (auto& row : whole)
            one.ProcessRow(row.data());
        one.Flush();
        EXPECT_EQ(one.GetPhase(), (5 + 23) % 8);
        // Runs of 1, 5, 10 and the rest of the groups, the last one short.
        const std::size_t ends[] = {1, 6, 16, 24};
        std::size_t group = 0;
        for (std::size_t end : ends) {
            AColorSmoothingFilter filter(static_cast<std::int32_t>(width), bytes, 12);
            filter.SetPhase(static_cast<std::int32_t>(5 + group));
            for (; group < end; ++group)
                for (std::size_t y = 4 * group; y < std::min(rows, 4 * group + 4); ++y)
                    filter.ProcessRow(split[y].data());
            filter.Flush();
        }
        for (std::size_t y = 0; y < rows; ++y)
            ASSERT_EQ(split[y], whole[y]) << "row " << y;
        EXPECT_NE(whole, page) << "the rows were smoothed";
    }
}

// The filter's fast paths (areas of one colour, no passes below strength
// 3) smooth as its plain code (the pixel kernels' plain code forced), and
// count the same groups: pages of flat colours (the third component's
// lowest bit set or not, near white) in runs of every length and place,
// broken by single pixels in either row, beside noise and white, for every
// phase, strengths that merge nothing, pairs, blocks of two and of four, in
// both pixel layouts, at odd widths and through the three-row flush.
TEST(Smoothing, FastPathsAsThePlainCode)
{
    struct PathGuard {
        ~PathGuard() { SetPixelCopyPath(PixelCopyPath::kAuto); }
    } guard;
    const std::array<std::uint8_t, 3> flats[] = {
        {240, 230, 201}, {240, 230, 200}, {255, 255, 253}, {0, 0, 0}, {255, 255, 254}};
    std::mt19937 random(3);
    for (const std::size_t width : {std::size_t{1}, std::size_t{7}, std::size_t{45}, std::size_t{130}}) {
        const std::size_t rows = 4 * 7 + 3;  // seven groups move the phase; three rows flushed
        std::vector<std::vector<std::uint8_t>> page(rows, std::vector<std::uint8_t>(width * 4, 0xFF));
        for (std::size_t y = 0; y < rows; ++y) {
            // A colour a group of four rows; one a row in the last three, so
            // that they pair within each row rather than across rows.
            const auto& flat = flats[(y < 28 ? y / 4 : y) % std::size(flats)];
            // A run of the flat colour from a place and of a length that
            // change from row to row, noise or white before and after it.
            const std::size_t from = (y * 5) % 9, to = width - std::min(width, (y * 3) % 11);
            for (std::size_t x = 0; x < width; ++x) {
                std::uint8_t* p = page[y].data() + 4 * x;
                const bool inRun = x >= from && x < to;
                for (std::size_t k = 0; k < 4; ++k) {
                    const std::uint8_t noise = static_cast<std::uint8_t>(40 * k + random() % 9);
                    p[k] = inRun ? (k == 0 ? std::uint8_t{7} : flat[k - 1]) : (y % 3 == 0 ? 0xFF : noise);
                }
                // Now and then one pixel a level off, or with only the
                // third component's lowest bit changed.
                if (inRun && random() % 23 == 0)
                    p[1 + random() % 3] ^= 1;
            }
        }
        for (const std::uint8_t bytes : {std::uint8_t{3}, std::uint8_t{4}}) {
            for (const std::uint32_t strength : {0u, 2u, 3u, 6u, 12u, 16u, 64u}) {
                for (std::int32_t phase = 0; phase < 8; ++phase) {
                    // The same pixels in the layout: RGB packed, or after
                    // a filler byte.
                    std::vector<std::vector<std::uint8_t>> fast = page;
                    if (bytes == 3)
                        for (auto& row : fast) {
                            for (std::size_t x = 0; x < width; ++x)
                                for (std::size_t k = 0; k < 3; ++k)
                                    row[3 * x + k] = row[4 * x + 1 + k];
                            row.resize(3 * width);
                        }
                    std::vector<std::vector<std::uint8_t>> plain = fast;
                    std::array<std::int32_t, 2> phases{};
                    for (const PixelCopyPath path : {PixelCopyPath::kAuto, PixelCopyPath::kScalar}) {
                        SetPixelCopyPath(path);
                        AColorSmoothingFilter filter(static_cast<std::int32_t>(width), bytes, strength);
                        filter.SetPhase(phase);
                        for (auto& row : path == PixelCopyPath::kAuto ? fast : plain)
                            filter.ProcessRow(row.data());
                        filter.Flush();
                        phases[path == PixelCopyPath::kAuto ? 0 : 1] = filter.GetPhase();
                    }
                    ASSERT_EQ(phases[0], phases[1]) << "width " << width << ", strength " << strength;
                    for (std::size_t y = 0; y < rows; ++y)
                        ASSERT_EQ(fast[y], plain[y]) << "width " << width << ", " << int{bytes} << " bytes, strength "
                                                     << strength << ", phase " << phase << ", row " << y;
                }
            }
        }
    }
}

}  // namespace
