/*
 * Walks a PCL stream once from front to back and reports its commands, decoded raster rows and
 * page ends to a visitor. Steps splits the bytes into text, form feeds, job-language lines and
 * escapes; Escape breaks a combined sequence into single commands, and Command applies each to the
 * raster state. Rows are decoded over the previous row of the same plane, so the order of rows,
 * skips and resets decides the result. A fault passes through Fail, which records the reason and
 * stops the walk.
 */
#include "PCLStream.h"

#include "pdl/EscapedBytes.h"
#include "raster/RowDecoders.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kFormFeed = 0x0C;
constexpr std::size_t kMaxLineBytes = std::size_t{1} << 16;
constexpr long long kMaxNumber = 1'000'000'000'000LL;

// Stream bytes as text, escaped as trv-pdl prints command templates.
std::string Printable(std::uint8_t const* bytes, std::size_t count)
{
    return EscapedBytes(trvutils::ABuffer(bytes, count));
}

// One entry serves a plane index for the whole stream. method and rowMethod differ once the stream
// changes method between rows: after a method 10 row and a switch to 0, the old row must still be
// blanked to white.
struct Plane {
    std::vector<std::uint8_t> row;  // the seed row: the plane's last row
    int method = 0;                 // the method the stream gives the plane
    int rowMethod = 0;              // the method its seed row was decoded with
    bool blank = true;              // the row holds its blank bytes
};

// pos_ is the next unread byte throughout. The data, the visitor and the error string are borrowed
// and must outlive the reader.
class Reader {
public:
    Reader(std::uint8_t const* data, std::size_t length, IPCLStreamVisitor& visitor, std::string& error,
           std::uint64_t workLimit)
        : data_(data), length_(length), visitor_(visitor), error_(error), workLimit_(workLimit), planes_(kPCLMaxPlanes)
    {
    }

    // On a fault the page so far ends too: what was decoded is visited.
    bool Run()
    {
        // Steps closes the page itself when it succeeds. After a fault EndPage does nothing if no
        // page is open.
        bool const ok = Steps();
        if (!ok)
            EndPage();
        return ok;
    }

private:
    bool Steps()
    {
        while (pos_ < length_) {
            // In job-language mode an escape is still parsed as one, so only other bytes are read
            // as lines. Each branch of this loop consumes at least one byte, which is what ends
            // it.
            if (jobLanguage_ && data_[pos_] != kEsc) {
                if (!JobLanguageLine())
                    return false;
                continue;
            }
            std::uint8_t const b = data_[pos_];
            if (b == kEsc) {
                ++pos_;
                if (!Escape())
                    return false;
            } else if (b == kFormFeed) {
                visitor_.Command(pos_++, "FF", 0);
                EndPage();
            } else {
                std::size_t const start = pos_;
                while (pos_ < length_ && data_[pos_] != kEsc && data_[pos_] != kFormFeed)
                    ++pos_;
                visitor_.Command(start, "text", pos_ - start);
            }
        }
        EndPage();
        return true;
    }

    bool Fail(std::string const& what)
    {
        // The offset is where reading stopped, which may lie past the start of the faulty command.
        error_ = what + " at offset " + std::to_string(pos_);
        return false;
    }

    // One line after a universal exit, up to a line feed or an escape.
    bool JobLanguageLine()
    {
        std::size_t const start = pos_;
        while (pos_ < length_ && data_[pos_] != '\n' && data_[pos_] != kEsc) {
            if (pos_ - start >= kMaxLineBytes)
                return Fail("job-language line longer than " + std::to_string(kMaxLineBytes) + " bytes");
            ++pos_;
        }
        std::size_t end = pos_;
        if (pos_ < length_ && data_[pos_] == '\n')
            ++pos_;
        // Trims line ends and padding from the reported text only; pos_ is already past the line
        // feed. A line left empty is consumed without a report.
        while (end > start && (data_[end - 1] == '\r' || data_[end - 1] == ' '))
            --end;
        if (end == start)
            return true;
        std::string const line = Printable(data_ + start, end - start);
        visitor_.Command(start, line, 0);
        // From the next byte on, the stream is read as PCL again.
        if (line.rfind("@PJL ENTER LANGUAGE", 0) == 0)
            jobLanguage_ = false;
        return true;
    }

    // After ESC: a two-character command, or a parameterised one with an
    // optional group character and (value, terminator) pairs, combined while
    // the terminator is lower case.
    bool Escape()
    {
        // Steps has already passed the escape byte, so the command starts one byte back.
        std::size_t const start = pos_ - 1;
        if (pos_ >= length_)
            return Fail("escape at the end of the stream");
        std::uint8_t const first = data_[pos_++];
        if (first < 0x21 || first > 0x2F) {
            visitor_.Command(start, first == 'E' ? "ESC E" : "ESC" + Printable(&first, 1), 0);
            if (first == 'E') {
                // The fill drops the rows and methods of all planes; ResetSeeds is needed for
                // setting the plane counter back to 0.
                ResetSeeds();  // printer reset
                std::fill(planes_.begin(), planes_.end(), Plane());
            }
            return true;
        }
        std::string prefix = "ESC";
        prefix += static_cast<char>(first);
        // Stays 0 when a value follows directly, as in ESC%-12345X, and Command tests for that.
        std::uint8_t group = 0;
        if (pos_ < length_ && data_[pos_] >= 0x60 && data_[pos_] <= 0x7E) {
            group = data_[pos_++];
            prefix += static_cast<char>(group);
        }
        // The first command of a sequence is reported at its escape, later ones at their own
        // value.
        std::size_t commandStart = start;
        for (;;) {
            std::size_t const valueStart = pos_;
            long long value = 0;
            if (!Value(value))
                return false;
            if (pos_ >= length_)
                return Fail("escape sequence cut short");
            std::uint8_t const t = data_[pos_++];
            // 0x40 to 0x5E ends the sequence, 0x60 to 0x7E lets another value follow.
            bool const last = t >= 0x40 && t <= 0x5E;
            if (!last && !(t >= 0x60 && t <= 0x7E))
                return Fail("bad escape sequence terminator");
            // ESC*b2m5W is reported as ESC*b2m and ESC*b5W. The text is taken before Command runs,
            // because Command may move pos_ over the data. Subtracting 0x20 turns m into M for the
            // dispatch only.
            std::string const text = prefix + Printable(data_ + valueStart, pos_ - valueStart);
            if (!Command(commandStart, text, first, group, static_cast<std::uint8_t>(last ? t : t - 0x20), value))
                return false;
            // The renderers end a band's combined sequence at the next escape,
            // or, after a cancel, at the zero bytes that fill a cut row's data.
            if (last || pos_ >= length_ || data_[pos_] == kEsc || data_[pos_] == 0)
                return true;
            commandStart = pos_;
        }
    }

    // Expects value to be 0 on entry and leaves it so when there are no digits. A fraction is read
    // but dropped: -1.5 gives -1.
    bool Value(long long& value)
    {
        bool negative = false;
        if (pos_ < length_ && (data_[pos_] == '+' || data_[pos_] == '-'))
            negative = data_[pos_++] == '-';
        while (pos_ < length_ && data_[pos_] >= '0' && data_[pos_] <= '9') {
            // Tested before each digit, so the value cannot pass ten times the limit plus 9, well
            // within a long long.
            if (value > kMaxNumber)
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

    // Hands out a pointer into the stream, not a copy. Negative counts are refused first, as the
    // unsigned comparison would take them for huge ones.
    bool Payload(long long count, std::uint8_t const*& bytes)
    {
        if (count < 0)
            return Fail("negative data length");
        if (static_cast<unsigned long long>(count) > length_ - pos_)
            return Fail("data of " + std::to_string(count) + " bytes cut short");
        bytes = data_ + pos_;
        pos_ += static_cast<std::size_t>(count);
        return true;
    }

    bool Command(std::size_t offset, std::string const& text, std::uint8_t first, std::uint8_t group,
                 std::uint8_t terminator, long long value)
    {
        // Data is claimed before the visitor is told, so a command with cut data is not reported.
        // The report in turn precedes the command's effect, so a visitor sees the command before
        // the row it carries.
        std::uint8_t const* bytes = nullptr;
        bool const carriesData = terminator == 'W' || (first == '*' && group == 'b' && terminator == 'V') ||
            (first == '&' && group == 'p' && terminator == 'X');
        if (carriesData && !Payload(value, bytes))
            return false;
        visitor_.Command(offset, text, carriesData ? static_cast<std::size_t>(value) : 0);
        auto const count = static_cast<std::size_t>(carriesData ? value : 0);

        if (first == '%' && group == 0 && terminator == 'X' && value == -12345) {
            jobLanguage_ = true;  // universal exit: job-language lines follow
            return true;
        }
        if (first == '*' && group == 'b') {
            switch (terminator) {
            case 'M':
                // Applies to all planes at once. Clamping makes the value fit an int; an
                // unsupported method fails only when a row uses it.
                for (Plane& p : planes_)
                    p.method = static_cast<int>(std::clamp<long long>(value, -1, 1000));
                return true;
            case 'Y':
                return Skip(value);
            case 'V':
            case 'W':
                // V carries one plane and leaves the row open, W carries the last one and ends it:
                // three planes arrive as V, V, W.
                return RowData(bytes, count, terminator == 'W');
            default:
                return true;
            }
        }
        if (first == '*' && group == 'r' && terminator == 'A') {
            StartPage();
            return true;
        }
        if (first == '*' && group == 'r' && (terminator == 'B' || terminator == 'C')) {
            ResetSeeds();
            EndPage();
            return true;
        }
        if (first == '*' && group == 'g' && terminator == 'W')
            return Configure(bytes, count);
        return true;
    }

    // Format 3: the number of planes, then per plane its horizontal and
    // vertical resolution (16 bits each) and its compression method.
    bool Configure(std::uint8_t const* bytes, std::size_t count)
    {
        // Other formats are ignored and leave the methods as they were.
        if (count < 2 || bytes[0] != 3)
            return true;
        std::size_t const planes = bytes[1];
        if (planes > kPCLMaxPlanes)
            return Fail("raster configuration of " + std::to_string(planes) + " planes");
        // Two header bytes and five per plane: four planes need 22 bytes. The method is the last
        // of the five, at index 6 for plane 0 and 11 for plane 1.
        if (count < 2 + 5 * planes)
            return Fail("raster configuration of " + std::to_string(planes) + " planes in " + std::to_string(count) +
                        " bytes");
        for (std::size_t i = 0; i < planes; ++i)
            planes_[i].method = bytes[2 + 5 * i + 4];
        return true;
    }

    bool Skip(long long rows)
    {
        if (rows < 0)
            return Fail("negative skip");
        if (!inPage_)
            StartPage();
        // row_ never exceeds the page limit, so the subtraction cannot wrap.
        if (static_cast<unsigned long long>(rows) > kPCLMaxPageRows - row_)
            return Fail("page taller than " + std::to_string(kPCLMaxPageRows) + " rows");
        row_ += static_cast<std::size_t>(rows);
        // Skipped rows are counted but not visited. The row after them is decoded over blank
        // seeds, even after a skip of 0.
        ResetSeeds();
        return true;
    }

    bool RowData(std::uint8_t const* bytes, std::size_t count, bool endsRow)
    {
        // Row data without a start command opens a page by itself.
        if (!inPage_)
            StartPage();
        if (plane_ >= kPCLMaxPlanes)
            return Fail("more than " + std::to_string(kPCLMaxPlanes) + " planes in a row");
        if (row_ >= kPCLMaxPageRows)
            return Fail("page taller than " + std::to_string(kPCLMaxPageRows) + " rows");
        Plane& p = planes_[plane_];
        std::string why;
        bool ok = true;
        switch (p.method) {
        case 0:
            if (count > kPCLMaxRowBytes)
                return Fail("row longer than the limit");
            p.row.assign(bytes, bytes + count);
            break;
        case 2:
            ok = DecodeMode2Row(bytes, count, p.row, kPCLMaxRowBytes, why);
            break;
        case 9:
            ok = DecodeMode9Row(bytes, count, p.row, kPCLMaxRowBytes, why);
            break;
        case 10:
            // Method 10 works on three-byte pixels, so a seed left by another method is cut to
            // whole ones: 7 bytes become 6.
            if (p.row.size() % 3 != 0)
                p.row.resize(p.row.size() - p.row.size() % 3);
            ok = DecodeMode10Row(bytes, count, p.row, kPCLMaxRowBytes, why);
            break;
        default:
            return Fail("unsupported compression method " + std::to_string(p.method));
        }
        if (!ok)
            return Fail("row " + std::to_string(row_) + " plane " + std::to_string(plane_) + ": " + why);
        p.rowMethod = p.method;
        p.blank = false;
        // Reading it back, drawing it and resetting it cost its length.
        work_ += p.row.size();
        // work_ is never reset, so the limit covers the decoded rows of the whole stream, not of
        // one page.
        if (work_ > workLimit_)
            return Fail("rows of more than " + std::to_string(workLimit_) + " bytes in a stream of " +
                        std::to_string(length_) + " bytes");
        // The visitor gets the seed row itself, which the plane's next row or a reset overwrites;
        // it must copy what it wants to keep.
        visitor_.PlaneRow(page_, row_, plane_, p.method, p.row);
        ++plane_;
        if (endsRow) {
            visitor_.RowEnd(page_, row_);
            ++row_;
            plane_ = 0;
        }
        return true;
    }

    void StartPage()
    {
        // The open page must end before page_ and row_ change, since PageEnd reports both. Pages
        // count from 1.
        EndPage();
        ++page_;
        row_ = 0;
        inPage_ = true;
        ResetSeeds();
    }

    void EndPage()
    {
        if (inPage_)
            visitor_.PageEnd(page_, row_);
        inPage_ = false;
    }

    // Seed rows go back to blank: zeros, white for method 10 rows.
    void ResetSeeds()
    {
        // Rows keep their length and only their bytes change. The blank flag spares repeated
        // resets from refilling the same row, so each decoded row is blanked at most once, as the
        // work count in RowData assumes.
        for (Plane& p : planes_) {
            if (!p.blank)
                std::fill(p.row.begin(), p.row.end(), p.rowMethod == 10 ? 0xFF : 0x00);
            p.blank = true;
        }
        plane_ = 0;
    }

    std::uint8_t const* data_;
    std::size_t length_;
    IPCLStreamVisitor& visitor_;
    std::string& error_;
    std::uint64_t const workLimit_;
    std::uint64_t work_ = 0;
    std::size_t pos_ = 0;
    bool jobLanguage_ = false;
    bool inPage_ = false;
    std::size_t page_ = 0;
    // Index of the row being read, and so also the number of rows finished or skipped on this
    // page.
    std::size_t row_ = 0;
    std::size_t plane_ = 0;
    std::vector<Plane> planes_;
};

}  // namespace

// The floor of 128 MiB holds for streams up to 16384 bytes; beyond that each stream byte allows
// 8192 bytes, so 20000 bytes allow 163840000.
std::uint64_t PCLWorkLimit(std::size_t streamLength)
{
    return std::max<std::uint64_t>(std::uint64_t{128} << 20, std::uint64_t{8192} * streamLength);
}

// A workLimit of 0 selects the default for the stream's length. On false, error holds the reason
// and the visitor has already received everything decoded before the fault.
bool ReadPCLStream(std::uint8_t const* data, std::size_t length, IPCLStreamVisitor& visitor, std::string& error,
                   std::uint64_t workLimit)
{
    return Reader(data, length, visitor, error, workLimit != 0 ? workLimit : PCLWorkLimit(length)).Run();
}
