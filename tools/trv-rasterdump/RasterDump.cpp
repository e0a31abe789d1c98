/*
 * Walks a printer command stream byte by byte, decodes its raster rows and writes a checksum line
 * for each finished row. Run looks for ESC, Escape splits what follows into values and
 * terminators, and Command acts on each pair, so one sequence can set the compression method and
 * then carry data. RowData decodes into the current plane, whose buffer still holds the previous
 * row as its seed, so commands must be handled in stream order. The first failure stores its
 * reason and ends the walk.
 */
#include "RasterDump.h"

#include "raster/RowDecoders.h"

#include <cstdio>
#include <vector>

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::size_t kMaxRowBytes = std::size_t{1} << 20;
constexpr std::size_t kMaxPlanes = 16;

std::uint32_t Fnv1a(const std::vector<std::uint8_t>& bytes)
{
    std::uint32_t h = 2166136261u;
    for (std::uint8_t b : bytes)
        h = (h ^ b) * 16777619u;
    return h;
}

// The row is both the last decoded data and the seed for the next row of this plane; method picks
// the blank value in ResetSeeds.
struct Plane {
    std::vector<std::uint8_t> row;
    int method = 0;
};

class Dumper {
public:
    Dumper(const std::uint8_t* data, std::size_t length, std::ostream& out, std::string& error)
        : data_(data), length_(length), out_(out), error_(error)
    {
    }

    bool Run()
    {
        while (pos_ < length_) {
            if (data_[pos_++] != kEsc)
                continue;  // text and job-language lines between commands
            if (!Escape())
                return false;
        }
        return true;
    }

private:
    // The offset is the read position, already past the bytes consumed, not the start of the
    // command.
    bool Fail(const std::string& what)
    {
        error_ = what + " at offset " + std::to_string(pos_);
        return false;
    }

    // After ESC: a two-character command, or a parameterised one with an
    // optional group character and (value, terminator) pairs, combined while
    // the terminator is lower case.
    bool Escape()
    {
        if (pos_ >= length_)
            return Fail("escape at the end of the stream");
        const std::uint8_t first = data_[pos_++];
        // Bytes 0x21 to 0x2F open a parameterised command; with any other byte the command is
        // already complete.
        if (first < 0x21 || first > 0x2F) {
            if (first == 'E')
                ResetSeeds();  // printer reset
            return true;
        }
        std::uint8_t group = 0;
        if (pos_ < length_ && data_[pos_] >= 0x60 && data_[pos_] <= 0x7E)
            group = data_[pos_++];
        for (;;) {
            long long value = 0;
            if (!Value(value))
                return false;
            if (pos_ >= length_)
                return Fail("escape sequence cut short");
            const std::uint8_t t = data_[pos_++];
            const bool last = t >= 0x40 && t <= 0x5E;
            if (!last && !(t >= 0x60 && t <= 0x7E))
                return Fail("bad escape sequence terminator");
            // Lower case is folded to upper by subtracting 0x20: ESC *b9m5W arrives as (9, 'M')
            // and then (5, 'W'), both with group 'b'.
            if (!Command(first, group, static_cast<std::uint8_t>(last ? t : t - 0x20), value))
                return false;
            if (last)
                return true;
        }
    }

    // Expects value to be 0 on entry. A fraction is read but dropped, so -2.75 gives -2, and no
    // digits at all gives 0, as in ESC *rC.
    bool Value(long long& value)
    {
        bool negative = false;
        if (pos_ < length_ && (data_[pos_] == '+' || data_[pos_] == '-'))
            negative = data_[pos_++] == '-';
        while (pos_ < length_ && data_[pos_] >= '0' && data_[pos_] <= '9') {
            // Tested before the multiplication, so value stays near 10^13 at most and cannot
            // overflow.
            if (value > 1'000'000'000'000LL)
                return Fail("number too large");
            value = value * 10 + (data_[pos_++] - '0');
        }
        if (pos_ < length_ && data_[pos_] == '.') {
            ++pos_;
            while (pos_ < length_ && data_[pos_] >= '0' && data_[pos_] <= '9')
                ++pos_;
        }
        if (negative)
            value = -value;
        return true;
    }

    // Moving pos_ past the data keeps Run from taking a 0x1B inside it for a new command.
    bool Payload(long long count, const std::uint8_t*& bytes)
    {
        // Must precede the cast below, which would turn a negative count into a huge one.
        if (count < 0)
            return Fail("negative data length");
        if (static_cast<unsigned long long>(count) > length_ - pos_)
            return Fail("data of " + std::to_string(count) + " bytes cut short");
        bytes = data_ + pos_;
        pos_ += static_cast<std::size_t>(count);
        return true;
    }

    bool Command(std::uint8_t first, std::uint8_t group, std::uint8_t terminator, long long value)
    {
        const std::uint8_t* bytes = nullptr;
        if (first == '*' && group == 'b') {
            switch (terminator) {
            case 'M':
                method_ = static_cast<int>(value);
                return true;
            case 'Y':
                // A skip leaves row_ alone: after rows 0 to 5 and a skip of 3, the next row is
                // numbered 6.
                ResetSeeds();
                out_ << "skip " << value << "\n";
                return true;
            case 'V':
            case 'W':
                // V leaves the row open for a further plane; W closes it and prints its line.
                return Payload(value, bytes) && RowData(bytes, static_cast<std::size_t>(value), terminator == 'W');
            default:
                return true;
            }
        }
        if (first == '*' && group == 'r' && (terminator == 'A' || terminator == 'B' || terminator == 'C')) {
            ResetSeeds();
            return true;
        }
        // Other commands that carry data: skip their bytes.
        if (terminator == 'W' || (first == '&' && group == 'p' && terminator == 'X'))
            return Payload(value, bytes);
        return true;
    }

    bool RowData(const std::uint8_t* bytes, std::size_t count, bool endsRow)
    {
        if (plane_ >= kMaxPlanes)
            return Fail("more than " + std::to_string(kMaxPlanes) + " planes in a row");
        // The vector only grows, so a plane keeps its seed through rows that use fewer planes.
        if (planes_.size() <= plane_)
            planes_.resize(plane_ + 1);
        Plane& p = planes_[plane_];
        std::string why;
        bool ok = true;
        switch (method_) {
        case 0:
            if (count > kMaxRowBytes)
                return Fail("row longer than the limit");
            p.row.assign(bytes, bytes + count);
            break;
        case 2:
            ok = DecodeMode2Row(bytes, count, p.row, kMaxRowBytes, why);
            break;
        case 9:
            ok = DecodeMode9Row(bytes, count, p.row, kMaxRowBytes, why);
            break;
        case 10:
            // The plane may hold a row from another method, while method 10 works on three-byte
            // pixels: a 40-byte seed is cut to 39.
            if (p.row.size() % 3 != 0)
                p.row.resize(p.row.size() - p.row.size() % 3);
            ok = DecodeMode10Row(bytes, count, p.row, kMaxRowBytes, why);
            break;
        default:
            return Fail("unsupported compression method " + std::to_string(method_));
        }
        if (!ok)
            return Fail("row " + std::to_string(row_) + " plane " + std::to_string(plane_) + ": " + why);
        p.method = method_;
        ++plane_;
        if (!endsRow)
            return true;

        out_ << "row " << row_ << ":";
        // Stops at plane_, since planes_ may also hold planes of an earlier row that had more.
        for (std::size_t i = 0; i < plane_; ++i) {
            char hash[16];
            std::snprintf(hash, sizeof hash, "%08x", Fnv1a(planes_[i].row));
            out_ << (i == 0 ? " " : ", ") << "plane " << i << " m" << planes_[i].method << " len "
                 << planes_[i].row.size() << " fnv1a " << hash;
        }
        out_ << "\n";
        ++row_;
        plane_ = 0;
        return true;
    }

    // Seed rows go back to blank: zeros, white for method 10 rows.
    void ResetSeeds()
    {
        // Lengths are kept; only the contents change.
        for (Plane& p : planes_)
            std::fill(p.row.begin(), p.row.end(), p.method == 10 ? 0xFF : 0x00);
        // Planes sent with V but not yet closed by W are dropped without a line.
        plane_ = 0;
    }

    const std::uint8_t* data_;
    std::size_t length_;
    std::ostream& out_;
    std::string& error_;
    std::size_t pos_ = 0;
    int method_ = 0;
    std::size_t plane_ = 0;
    std::size_t row_ = 0;
    std::vector<Plane> planes_;
};

}  // namespace

bool DumpRasterRows(const std::uint8_t* data, std::size_t length, std::ostream& out, std::string& error)
{
    return Dumper(data, length, out, error).Run();
}
