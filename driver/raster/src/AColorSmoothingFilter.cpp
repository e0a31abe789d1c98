#include "raster/AColorSmoothingFilter.h"

#include "PixelCopy.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::array<std::int32_t, 8> kPhaseOffsets{0, 5, 2, 7, 1, 4, 6, 3};

// Marks of a column of a row pair.
constexpr std::uint32_t kUpperUnmerged = 0x1;
constexpr std::uint32_t kLowerUnmerged = 0x2;
constexpr std::uint32_t kVertical = 0x4;
constexpr std::uint32_t kUpperPairFirst = 0x20;
constexpr std::uint32_t kUpperPairSecond = 0x40;
constexpr std::uint32_t kLowerPairFirst = 0x80;
constexpr std::uint32_t kLowerPairSecond = 0x100;
constexpr std::uint32_t kBlock2First = 0x200;
constexpr std::uint32_t kBlock2Second = 0x400;
constexpr std::uint32_t kUpperFourFirst = 0x8000;
constexpr std::uint32_t kUpperFourOther = 0x10000;
constexpr std::uint32_t kLowerFourFirst = 0x20000;
constexpr std::uint32_t kLowerFourOther = 0x40000;
constexpr std::uint32_t kBlock4First = 0x80000;
constexpr std::uint32_t kBlock4Other = 0x100000;
constexpr std::uint32_t kBlock44First = 0x800000;
constexpr std::uint32_t kUpperBits =
    kUpperUnmerged | kUpperPairFirst | kUpperPairSecond | kUpperFourFirst | kUpperFourOther;
constexpr std::uint32_t kLowerBits =
    kLowerUnmerged | kLowerPairFirst | kLowerPairSecond | kLowerFourFirst | kLowerFourOther;

struct Triple {
    std::int32_t c1, c2, c3;
};

// The pixels of one row where the filter holds it: 3-byte pixels, or 4-byte
// ones whose first byte is a filler the filter never reads or writes. The
// filter works on the caller's rows themselves, in their own layout.
template <std::size_t B>
struct Pixels {
    std::uint8_t* row;
    // The first colour byte of the pixel in column c.
    std::uint8_t* operator[](std::size_t c) const { return row + c * B + (B - 3); }
};

Triple Of(const std::uint8_t* p)
{
    return {p[0], p[1], p[2] & 0xFE};
}

void Put(std::uint8_t* p, Triple t)
{
    p[0] = static_cast<std::uint8_t>(t.c1);
    p[1] = static_cast<std::uint8_t>(t.c2);
    p[2] = static_cast<std::uint8_t>(t.c3);
}

bool IsWhite(const std::uint8_t* p)
{
    return p[0] == 0xFF && p[1] == 0xFF && (p[2] & 0xFE) == 0xFE;
}

// White pixels of a row from column `from` on, up to column `end`: eight
// pixels at a time while they are white, then one at a time.
template <std::size_t B>
std::size_t WhiteRun(Pixels<B> row, std::size_t from, std::size_t end)
{
    // The bits a white block of eight pixels may have clear, word by word:
    // the lowest bit of each third component and, in 4-byte pixels, the
    // filler byte.
    constexpr std::size_t kWords = B;  // 8 pixels of B bytes: B words
    constexpr auto kFree = [] {
        std::array<std::uint64_t, kWords> free{};
        for (std::size_t k = 0; k < 8; ++k) {
            const std::size_t third = k * B + (B - 3) + 2;
            free[third / 8] |= std::uint64_t{1} << (8 * (third % 8));
            if (B == 4)
                free[(k * B) / 8] |= std::uint64_t{0xFF} << (8 * ((k * B) % 8));
        }
        return free;
    }();
    std::size_t c = from;
    // The block starts at the first colour byte of pixel c, less the filler.
    for (; c + 8 <= end; c += 8) {
        const std::uint8_t* block = row.row + c * B;
        bool white = true;
        for (std::size_t w = 0; w < kWords; ++w) {
            std::uint64_t word;
            std::memcpy(&word, block + 8 * w, 8);
            white = white && (word | kFree[w]) == ~std::uint64_t{0};
        }
        if (!white)
            break;
    }
    while (c < end && IsWhite(row[c]))
        ++c;
    return c - from;
}

// Blocks of four columns from column `from` (at most to column `end`) in
// which every pixel of both rows is, as the filter reads it, the colour of
// the upper row's pixel `from`; 0 when that colour is white.
template <std::size_t B>
std::size_t FlatBlocks(Pixels<B> upper, Pixels<B> lower, std::size_t from, std::size_t end)
{
    const std::uint8_t* first = upper[from];
    if (IsWhite(first))
        return 0;
    // Four pixels as B words: the colour where it is read, the mask of the
    // bits read (not the third component's lowest bit nor the filler).
    std::array<std::uint8_t, 4 * B> colour{}, read{};
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t at = k * B + (B - 3);
        colour[at] = first[0];
        colour[at + 1] = first[1];
        colour[at + 2] = first[2] & 0xFE;
        read[at] = read[at + 1] = 0xFF;
        read[at + 2] = 0xFE;
    }
    std::array<std::uint32_t, B> want{}, mask{};
    std::memcpy(want.data(), colour.data(), sizeof want);
    std::memcpy(mask.data(), read.data(), sizeof mask);
    const auto flat = [&](const std::uint8_t* block) {
        std::uint32_t diff = 0;
        for (std::size_t w = 0; w < B; ++w) {
            std::uint32_t word;
            std::memcpy(&word, block + 4 * w, 4);
            diff |= (word & mask[w]) ^ want[w];
        }
        return diff == 0;
    };
    std::size_t blocks = 0;
    for (std::size_t c = from; c + 4 <= end && flat(upper.row + c * B) && flat(lower.row + c * B); c += 4)
        ++blocks;
    return blocks;
}

std::int32_t Luma(Triple t)
{
    return 9 * t.c2 + 5 * t.c1 + 2 * t.c3;
}

bool Similar(Triple p, Triple q, std::uint32_t t)
{
    const std::int64_t limit = t;
    const std::int32_t yp = Luma(p);
    const std::int32_t yq = Luma(q);
    return std::abs(yp - yq) / 16 <= limit && std::abs((16 * p.c1 - yp) - (16 * q.c1 - yq)) / 32 <= limit &&
        std::abs((16 * p.c3 - yp) - (16 * q.c3 - yq)) / 64 <= limit;
}

Triple Average(Triple p, Triple q, std::uint32_t k)
{
    const std::int32_t up = k & 1;
    return {(p.c1 + q.c1 + up) / 2, (p.c2 + q.c2 + 1 - up) / 2, (p.c3 + q.c3 + up) / 2};
}

void MarkUpper(std::uint32_t& mark, std::uint32_t bit)
{
    mark = (mark & ~kUpperBits) | bit;
}

void MarkLower(std::uint32_t& mark, std::uint32_t bit)
{
    mark = (mark & ~kLowerBits) | bit;
}

// One row: every pixel from the grid's offset on (groups of one row, at the
// end of a page band).
template <std::size_t B>
void SingleRowPass(Pixels<B> row, std::vector<std::uint32_t>& marks, std::int32_t width, std::int32_t offset,
                   std::uint32_t strength)
{
    const std::uint32_t t1 = strength;
    const std::uint32_t t2 = strength / 2;
    for (std::int32_t i = 0; offset + i < width; ++i) {
        const auto c = static_cast<std::size_t>(offset + i);
        marks[c] = kUpperUnmerged | kLowerUnmerged;
        if (IsWhite(row[c])) {
            marks[c] = 0;
            continue;
        }
        if (i % 2 == 0 || t1 < 3 || !Similar(Of(row[c - 1]), Of(row[c]), t1))
            continue;
        const Triple p = Average(Of(row[c - 1]), Of(row[c]), 1);
        if (i > 2 && (marks[c - 3] & kUpperPairFirst) != 0 && t2 >= 3 && Similar(p, Of(row[c - 3]), t2)) {
            const Triple g = Average(p, Of(row[c - 3]), static_cast<std::uint32_t>(i) >> 2);
            for (std::size_t k = c - 3; k <= c; ++k) {
                Put(row[k], g);
                MarkUpper(marks[k], k == c - 3 ? kUpperFourFirst : kUpperFourOther);
            }
        } else {
            Put(row[c - 1], p);
            Put(row[c], p);
            MarkUpper(marks[c - 1], kUpperPairFirst);
            MarkUpper(marks[c], kUpperPairSecond);
        }
    }
}

// Two rows: vertical pairs and the blocks they grow into, else horizontal
// pairs and groups of four in each row.
template <std::size_t B>
void PairPass(Pixels<B> upper, Pixels<B> lower, std::vector<std::uint32_t>& marks, std::int32_t width,
              std::int32_t offset, std::uint32_t strength)
{
    const std::uint32_t t1 = strength;
    const std::uint32_t t2 = strength / 2;
    const std::uint32_t t3 = strength / 4;
    bool verticalBefore = false;
    bool blockInGroup = false;
    Triple last{};
    // The horizontal pair ending at column c of one row, or the group of
    // four it completes.
    const auto mergePair = [&](Pixels<B> row, std::size_t c, std::int32_t i, bool isUpper) {
        if (!Similar(Of(row[c - 1]), Of(row[c]), t1))
            return;
        const Triple p = Average(Of(row[c - 1]), Of(row[c]), 1);
        const std::uint32_t pairFirst = isUpper ? kUpperPairFirst : kLowerPairFirst;
        const auto mark = isUpper ? MarkUpper : MarkLower;
        if (i > 2 && (marks[c - 3] & pairFirst) != 0 && t2 >= 3 && Similar(p, Of(row[c - 3]), t2)) {
            const Triple g = Average(p, Of(row[c - 3]), static_cast<std::uint32_t>(i) >> 2);
            for (std::size_t k = c - 3; k <= c; ++k) {
                Put(row[k], g);
                mark(marks[k],
                     k == c - 3 ? (isUpper ? kUpperFourFirst : kLowerFourFirst)
                                : (isUpper ? kUpperFourOther : kLowerFourOther));
            }
        } else {
            Put(row[c - 1], p);
            Put(row[c], p);
            mark(marks[c - 1], pairFirst);
            mark(marks[c], isUpper ? kUpperPairSecond : kLowerPairSecond);
        }
    };
    const auto putColumns = [&](std::size_t from, std::size_t to, Triple value) {
        for (std::size_t k = from; k <= to; ++k) {
            Put(upper[k], value);
            Put(lower[k], value);
        }
    };
    // The marks a block of four columns of one colour gets: vertical pairs,
    // which join into pairs of pairs and those into blocks of four as far as
    // the strength allows.
    const std::array<std::uint32_t, 4> flatMarks = t2 < 3 ? std::array{kVertical, kVertical, kVertical, kVertical}
        : t3 < 3 ? std::array{kBlock2First, kBlock2Second, kBlock2First, kBlock2Second}
                 : std::array{kBlock4First, kBlock4Other, kBlock4Other, kBlock4Other};
    const bool flatRuns = t1 >= 3 && UsesFastPaths();
    for (std::int32_t i = 0; offset + i < width; ++i) {
        const auto c = static_cast<std::size_t>(offset + i);
        const auto bits = static_cast<std::uint32_t>(i);
        if (i % 4 == 0)
            blockInGroup = false;
        // Blocks of four columns of one colour in both rows, from the start
        // of a block: each column becomes its own vertical pair, and every
        // average is that colour, so each block's marks are the same and
        // its pixels keep the colour as read. The column after them starts
        // a block again, which no state of the columns before it reaches.
        const std::size_t blocks =
            flatRuns && i % 4 == 0 ? FlatBlocks(upper, lower, c, static_cast<std::size_t>(width)) : 0;
        if (blocks != 0) {
            for (std::size_t k = c; k < c + 4 * blocks; ++k) {
                marks[k] = flatMarks[(k - c) % 4];
                upper[k][2] &= 0xFE;
                lower[k][2] &= 0xFE;
            }
            i += static_cast<std::int32_t>(4 * blocks) - 1;
            continue;
        }
        if (IsWhite(upper[c]) && IsWhite(lower[c])) {
            // A run of white columns: no marks, and no vertical pair or
            // block goes on across it.
            const auto end = static_cast<std::size_t>(width);
            const std::size_t run = std::min(WhiteRun(upper, c, end), WhiteRun(lower, c, end));
            std::fill_n(marks.begin() + static_cast<std::ptrdiff_t>(c), run, 0);
            if ((static_cast<std::size_t>(i) + run - 1) / 4 != static_cast<std::size_t>(i) / 4)
                blockInGroup = false;
            verticalBefore = false;
            i += static_cast<std::int32_t>(run) - 1;
            continue;
        }
        marks[c] = kUpperUnmerged | kLowerUnmerged;
        if (t1 >= 3 && Similar(Of(upper[c]), Of(lower[c]), t1)) {
            marks[c] = kVertical;
            const Triple v = Average(Of(upper[c]), Of(lower[c]), bits);
            if (i % 2 == 0 || !verticalBefore) {
                putColumns(c, c, v);
                last = v;
                if (i % 2 != 0)
                    blockInGroup = false;
                verticalBefore = true;
            } else if (t2 >= 3 && Similar(last, v, t2)) {
                marks[c - 1] = kBlock2First;
                marks[c] = kBlock2Second;
                const Triple b = Average(last, v, bits >> 1);
                if (i % 4 == 3 && blockInGroup && t3 >= 3 && Similar(Of(upper[c - 3]), b, t3)) {
                    marks[c - 3] = kBlock4First;
                    marks[c - 2] = marks[c - 1] = marks[c] = kBlock4Other;
                    last = Average(Of(upper[c - 3]), b, bits >> 2);
                    putColumns(c - 3, c, last);
                } else {
                    putColumns(c - 1, c, b);
                    last = b;
                    blockInGroup = true;
                }
            } else {
                putColumns(c, c, v);
                last = v;
                blockInGroup = false;
            }
            continue;
        }
        if (verticalBefore) {
            verticalBefore = false;
            continue;
        }
        if (i % 2 == 0 || t1 < 3)
            continue;
        mergePair(upper, c, i, true);
        mergePair(lower, c, i, false);
    }
}

// Across the rows of a group (four rows, or rows 1 and 2 of three), by the
// marks the pair passes left.
template <std::size_t B>
void RowsPass(const std::array<Pixels<B>, 4>& rows, std::vector<std::uint32_t>& marksA,
              std::vector<std::uint32_t>& marksB, std::int32_t width, std::uint32_t strength, bool fourRows)
{
    const std::uint32_t thresholds[5] = {strength, strength / 2, strength / 4, strength / 8, strength / 16};
    struct Case {
        std::uint32_t markA, markB;
        std::int32_t width;
        std::uint32_t threshold;  // index into thresholds
        bool allRows;             // rows 0-3 from rows 0 and 2, else rows 1-2
    };
    static constexpr Case kCases[] = {
        {kBlock4First, kBlock4First, 4, 3, true},
        {kBlock2First, kBlock2First, 2, 2, true},
        {kVertical, kVertical, 1, 1, true},
        {kLowerFourFirst, kUpperFourFirst, 4, 2, false},
        {kLowerPairFirst, kUpperPairFirst, 2, 1, false},
        {kLowerUnmerged, kUpperUnmerged, 1, 0, false},
    };
    const std::size_t firstCase = fourRows ? 0 : 3;
    const std::size_t rowCount = fourRows ? 4 : 3;
    for (std::int32_t j = 0; j < width - 3;) {
        const auto c = static_cast<std::size_t>(j);
        // Every case needs a mark in both rows: a white column has none.
        if (marksA[c] == 0 || marksB[c] == 0) {
            ++j;
            continue;
        }
        const auto bits = static_cast<std::uint32_t>(j);
        const Case* match = nullptr;
        for (std::size_t k = firstCase; k < 6 && match == nullptr; ++k)
            if ((marksA[c] & kCases[k].markA) != 0 && (marksB[c] & kCases[k].markB) != 0)
                match = &kCases[k];
        if (match == nullptr) {
            ++j;
            continue;
        }
        const std::uint32_t t = thresholds[match->threshold];
        const Pixels<B> a = rows[match->allRows ? 0 : 1];
        const Pixels<B> b = rows[2];
        if (t >= 3 && Similar(Of(a[c]), Of(b[c]), t)) {
            const auto w = static_cast<std::uint32_t>(match->width);
            const std::uint32_t k = w == 4 ? bits >> 2 : w == 2 ? bits >> 1 : bits;
            const Triple x = Average(Of(a[c]), Of(b[c]), k);
            const std::size_t fromRow = match->allRows ? 0 : 1;
            const std::size_t toRow = match->allRows ? rowCount - 1 : 2;
            for (std::size_t r = fromRow; r <= toRow; ++r)
                for (std::size_t col = c; col < c + w; ++col)
                    Put(rows[r][col], x);
            if (match == &kCases[0]) {
                marksB[c] = kBlock44First;
                if (j >= 4 && (marksB[c - 4] & kBlock44First) != 0 && thresholds[4] >= 3 &&
                    Similar(x, Of(rows[0][c - 4]), thresholds[4])) {
                    const Triple y = Average(x, Of(rows[0][c - 4]), bits >> 3);
                    for (std::size_t r = 0; r < 4; ++r)
                        for (std::size_t col = c - 4; col < c + 4; ++col)
                            Put(rows[r][col], y);
                    marksB[c - 4] &= ~kBlock44First;
                    marksB[c] &= ~kBlock44First;
                }
            }
        }
        j += match->width;
    }
}

template <std::size_t B>
std::array<Pixels<B>, 4> Grid(const std::array<std::uint8_t*, 4>& rows)
{
    return {Pixels<B>{rows[0]}, Pixels<B>{rows[1]}, Pixels<B>{rows[2]}, Pixels<B>{rows[3]}};
}

}  // namespace

AColorSmoothingFilter::AColorSmoothingFilter(std::int32_t width, std::uint8_t bytesPerPixel, std::uint32_t strength)
    : width_(width < 0 ? 0 : width), bytesPerPixel_(bytesPerPixel == 4 ? 4 : 3), strength_(strength)
{
}

bool AColorSmoothingFilter::Passes() const
{
    // Every change a pass makes needs a threshold of 3 or more, and the
    // strength is the greatest: below it the groups are only counted.
    return strength_ >= 3 || !UsesFastPaths();
}

std::int32_t AColorSmoothingFilter::GetPhaseOffset() const
{
    return kPhaseOffsets[static_cast<std::size_t>(phase_)];
}

void AColorSmoothingFilter::ProcessRow(std::uint8_t* row)
{
    rows_[static_cast<std::size_t>(count_)] = row;
    ++count_;
    const bool passes = Passes();
    if (count_ == 2 && passes)
        Pass(kPairA);
    if (count_ == 4) {
        if (passes) {
            Pass(kPairB);
            Pass(kAcrossFour);
        }
        phase_ = (phase_ + 1) % 8;
        const auto cleared = std::min(static_cast<std::size_t>(std::min(GetPhaseOffset(), width_)), marksA_.size());
        std::fill_n(marksA_.begin(), cleared, 0);
        std::fill_n(marksB_.begin(), cleared, 0);
        count_ = 0;
    }
}

void AColorSmoothingFilter::Flush()
{
    if (Passes()) {
        if (count_ == 1)
            Pass(kSingleA);
        if (count_ == 3) {
            Pass(kSingleB);
            Pass(kAcrossThree);
        }
    }
    count_ = 0;
}

void AColorSmoothingFilter::Pass(PassKind kind)
{
    // The marks are made with the first pass.
    if (marksA_.empty()) {
        marksA_.assign(static_cast<std::size_t>(width_), 0);
        marksB_.assign(static_cast<std::size_t>(width_), 0);
    }
    const auto run = [&](auto grid) {
        switch (kind) {
        case kPairA:
            PairPass(grid[0], grid[1], marksA_, width_, GetPhaseOffset(), strength_);
            break;
        case kPairB:
            PairPass(grid[2], grid[3], marksB_, width_, GetPhaseOffset(), strength_);
            break;
        case kSingleA:
            SingleRowPass(grid[0], marksA_, width_, GetPhaseOffset(), strength_);
            break;
        case kSingleB:
            SingleRowPass(grid[2], marksB_, width_, GetPhaseOffset(), strength_);
            break;
        case kAcrossFour:
        case kAcrossThree:
            RowsPass(grid, marksA_, marksB_, width_, strength_, kind == kAcrossFour);
            break;
        }
    };
    if (bytesPerPixel_ == 4)
        run(Grid<4>(rows_));
    else
        run(Grid<3>(rows_));
}
