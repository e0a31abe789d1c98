#include "raster/AColorSmoothingFilter.h"

#include "raster/PixelRuns.h"

#include <algorithm>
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
constexpr std::uint32_t kUpperBits = kUpperUnmerged | kUpperPairFirst | kUpperPairSecond | kUpperFourFirst |
                                     kUpperFourOther;
constexpr std::uint32_t kLowerBits = kLowerUnmerged | kLowerPairFirst | kLowerPairSecond | kLowerFourFirst |
                                     kLowerFourOther;

struct Triple {
    std::int32_t c1, c2, c3;
};

Triple Of(const std::array<std::uint8_t, 4>& p)
{
    return {p[1], p[2], p[3] & 0xFE};
}

void Put(std::array<std::uint8_t, 4>& p, Triple t)
{
    p[1] = static_cast<std::uint8_t>(t.c1);
    p[2] = static_cast<std::uint8_t>(t.c2);
    p[3] = static_cast<std::uint8_t>(t.c3);
}

bool IsWhite(const std::array<std::uint8_t, 4>& p)
{
    return p[1] == 0xFF && p[2] == 0xFF && (p[3] & 0xFE) == 0xFE;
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

} // namespace

AColorSmoothingFilter::AColorSmoothingFilter(std::int32_t width, std::uint8_t bytesPerPixel, std::uint32_t strength)
    : width_(width < 0 ? 0 : width), bytesPerPixel_(bytesPerPixel == 4 ? 4 : 3), strength_(strength)
{
    for (Row& row : rows_)
        row.assign(static_cast<std::size_t>(width_), Pixel{});
    marksA_.assign(static_cast<std::size_t>(width_), 0);
    marksB_.assign(static_cast<std::size_t>(width_), 0);
}

std::int32_t AColorSmoothingFilter::GetPhaseOffset() const
{
    return kPhaseOffsets[static_cast<std::size_t>(phase_)];
}

void AColorSmoothingFilter::ProcessRow(std::uint8_t* row)
{
    callerRows_[static_cast<std::size_t>(count_)] = row;
    Row& copy = rows_[static_cast<std::size_t>(count_)];
    if (width_ != 0) {
        if (bytesPerPixel_ == 4)
            std::memcpy(copy.data(), row, copy.size() * 4);
        else
            copy_RGB_to_ARGB(copy.data(), row, copy.size());
    }
    ++count_;
    if (count_ == 2)
        PairPass(rows_[0], rows_[1], marksA_);
    if (count_ == 4) {
        PairPass(rows_[2], rows_[3], marksB_);
        RowsPass(true);
        phase_ = (phase_ + 1) % 8;
        const auto cleared = static_cast<std::size_t>(std::min(GetPhaseOffset(), width_));
        std::fill_n(marksA_.begin(), cleared, 0);
        std::fill_n(marksB_.begin(), cleared, 0);
        WriteBack(4);
        count_ = 0;
    }
}

void AColorSmoothingFilter::Flush()
{
    switch (count_) {
    case 1:
        SingleRowPass(rows_[0], marksA_);
        WriteBack(1);
        break;
    case 2:
        WriteBack(2);
        break;
    case 3:
        SingleRowPass(rows_[2], marksB_);
        RowsPass(false);
        WriteBack(3);
        break;
    default:
        break;
    }
    count_ = 0;
}

void AColorSmoothingFilter::WriteBack(std::int32_t rows)
{
    for (std::size_t r = 0; r < static_cast<std::size_t>(rows); ++r) {
        if (width_ == 0)
            continue;
        if (bytesPerPixel_ == 4)
            std::memcpy(callerRows_[r], rows_[r].data(), rows_[r].size() * 4);
        else
            copy_ARGB_to_RGB(callerRows_[r], rows_[r].data(), rows_[r].size());
    }
}

void AColorSmoothingFilter::SingleRowPass(Row& row, std::vector<std::uint32_t>& marks) const
{
    const std::uint32_t t1 = strength_;
    const std::uint32_t t2 = strength_ / 2;
    const std::int32_t offset = GetPhaseOffset();
    for (std::int32_t i = 0; offset + i < width_; ++i) {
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

void AColorSmoothingFilter::PairPass(Row& upper, Row& lower, std::vector<std::uint32_t>& marks) const
{
    const std::uint32_t t1 = strength_;
    const std::uint32_t t2 = strength_ / 2;
    const std::uint32_t t3 = strength_ / 4;
    const std::int32_t offset = GetPhaseOffset();
    bool verticalBefore = false;
    bool blockInGroup = false;
    Triple last{};
    // The horizontal pair ending at column c of one row, or the group of
    // four it completes.
    const auto mergePair = [&](Row& row, std::size_t c, std::int32_t i, bool isUpper) {
        if (!Similar(Of(row[c - 1]), Of(row[c]), t1))
            return;
        const Triple p = Average(Of(row[c - 1]), Of(row[c]), 1);
        const std::uint32_t pairFirst = isUpper ? kUpperPairFirst : kLowerPairFirst;
        const auto mark = isUpper ? MarkUpper : MarkLower;
        if (i > 2 && (marks[c - 3] & pairFirst) != 0 && t2 >= 3 && Similar(p, Of(row[c - 3]), t2)) {
            const Triple g = Average(p, Of(row[c - 3]), static_cast<std::uint32_t>(i) >> 2);
            for (std::size_t k = c - 3; k <= c; ++k) {
                Put(row[k], g);
                mark(marks[k], k == c - 3 ? (isUpper ? kUpperFourFirst : kLowerFourFirst)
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
    for (std::int32_t i = 0; offset + i < width_; ++i) {
        const auto c = static_cast<std::size_t>(offset + i);
        const auto bits = static_cast<std::uint32_t>(i);
        if (i % 4 == 0)
            blockInGroup = false;
        marks[c] = kUpperUnmerged | kLowerUnmerged;
        if (IsWhite(upper[c]) && IsWhite(lower[c])) {
            marks[c] = 0;
            verticalBefore = false;
            continue;
        }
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

void AColorSmoothingFilter::RowsPass(bool fourRows)
{
    const std::uint32_t thresholds[5] = {strength_, strength_ / 2, strength_ / 4, strength_ / 8, strength_ / 16};
    struct Case {
        std::uint32_t markA, markB;
        std::int32_t width;
        std::uint32_t threshold; // index into thresholds
        bool allRows;            // rows 0-3 from rows 0 and 2, else rows 1-2
    };
    static constexpr Case kCases[] = {
        {kBlock4First, kBlock4First, 4, 3, true},      {kBlock2First, kBlock2First, 2, 2, true},
        {kVertical, kVertical, 1, 1, true},            {kLowerFourFirst, kUpperFourFirst, 4, 2, false},
        {kLowerPairFirst, kUpperPairFirst, 2, 1, false}, {kLowerUnmerged, kUpperUnmerged, 1, 0, false},
    };
    const std::size_t firstCase = fourRows ? 0 : 3;
    const std::size_t rowCount = fourRows ? 4 : 3;
    for (std::int32_t j = 0; j < width_ - 3;) {
        const auto c = static_cast<std::size_t>(j);
        const auto bits = static_cast<std::uint32_t>(j);
        const Case* match = nullptr;
        for (std::size_t k = firstCase; k < 6 && match == nullptr; ++k)
            if ((marksA_[c] & kCases[k].markA) != 0 && (marksB_[c] & kCases[k].markB) != 0)
                match = &kCases[k];
        if (match == nullptr) {
            ++j;
            continue;
        }
        const std::uint32_t t = thresholds[match->threshold];
        const Row& a = rows_[match->allRows ? 0 : 1];
        const Row& b = rows_[2];
        if (t >= 3 && Similar(Of(a[c]), Of(b[c]), t)) {
            const auto w = static_cast<std::uint32_t>(match->width);
            const std::uint32_t k = w == 4 ? bits >> 2 : w == 2 ? bits >> 1 : bits;
            const Triple x = Average(Of(a[c]), Of(b[c]), k);
            const std::size_t fromRow = match->allRows ? 0 : 1;
            const std::size_t toRow = match->allRows ? rowCount - 1 : 2;
            for (std::size_t r = fromRow; r <= toRow; ++r)
                for (std::size_t col = c; col < c + w; ++col)
                    Put(rows_[r][col], x);
            if (match == &kCases[0]) {
                marksB_[c] = kBlock44First;
                if (j >= 4 && (marksB_[c - 4] & kBlock44First) != 0 && thresholds[4] >= 3 &&
                    Similar(x, Of(rows_[0][c - 4]), thresholds[4])) {
                    const Triple y = Average(x, Of(rows_[0][c - 4]), bits >> 3);
                    for (std::size_t r = 0; r < 4; ++r)
                        for (std::size_t col = c - 4; col < c + 4; ++col)
                            Put(rows_[r][col], y);
                    marksB_[c - 4] &= ~kBlock44First;
                    marksB_[c] &= ~kBlock44First;
                }
            }
        }
        j += match->width;
    }
}
