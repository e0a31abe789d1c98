/*
 * Unpacks one compressed raster row at a time into a byte vector that may already hold an earlier
 * row. The decoders pull commands through a bounds-checked Reader, grow their output through
 * Reserve so that it stays within maxLength, and report bad input by setting error and returning
 * false. The mode 2 decoder builds a fresh row, while modes 9 and 10 write over the row passed in,
 * so bytes they skip keep their old values.
 */
#include "raster/RowDecoders.h"

namespace {

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t length) : data_(data), length_(length) {}

    bool AtEnd() const { return pos_ >= length_; }

    bool Byte(std::uint8_t& b)
    {
        if (pos_ >= length_)
            return false;
        b = data_[pos_++];
        return true;
    }

    // An extension chain: bytes of 255 add up until a smaller byte ends it.
    bool Extension(std::size_t& value)
    {
        std::uint8_t b;
        // Adds to what the command field already holds: a field of 3 followed by 255 and 4 gives
        // 262.
        do {
            if (!Byte(b))
                return false;
            value += b;
        } while (b == 255);
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t length_;
    std::size_t pos_ = 0;
};

bool Fail(std::string& error, const char* what)
{
    error = what;
    return false;
}

// Makes row at least end bytes long, never shorter, and fills what is new. Callers need it before
// writing by index; a request over maxLength fails before anything grows.
bool Reserve(std::vector<std::uint8_t>& row, std::size_t end, std::size_t maxLength, std::uint8_t fill,
             std::string& error)
{
    if (end > maxLength)
        return Fail(error, "row longer than the limit");
    if (end > row.size())
        row.resize(end, fill);
    return true;
}

}  // namespace

bool DecodeMode2Row(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& row, std::size_t maxLength,
                    std::string& error)
{
    Reader in(data, length);
    std::size_t pos = 0;
    std::vector<std::uint8_t> out;
    while (!in.AtEnd()) {
        std::uint8_t c;
        in.Byte(c);
        const auto s = static_cast<std::int8_t>(c);
        if (s >= 0) {
            const std::size_t n = std::size_t(s) + 1;
            if (!Reserve(out, pos + n, maxLength, 0, error))
                return false;
            for (std::size_t i = 0; i < n; ++i)
                if (!in.Byte(out[pos++]))
                    return Fail(error, "literal packet cut short");
        } else if (s == -128) {
            continue;  // no operation
        } else {
            // -1 to -127 repeat the next byte 2 to 128 times: 0xFE is -2, so n is 3.
            const std::size_t n = std::size_t(1 - s);
            std::uint8_t b;
            if (!in.Byte(b))
                return Fail(error, "run packet without its byte");
            if (!Reserve(out, pos + n, maxLength, 0, error))
                return false;
            for (std::size_t i = 0; i < n; ++i)
                out[pos++] = b;
        }
    }
    // The rest of the row is zero.
    if (out.size() < row.size())
        out.resize(row.size(), 0);
    // Swapped in only on success, so bad input leaves row as it was. Empty input gives zeros of
    // the same length.
    row.swap(out);
    return true;
}

// Each command skips offset bytes, then writes a run or literals. An error part way leaves the
// bytes of earlier commands changed.
bool DecodeMode9Row(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& row, std::size_t maxLength,
                    std::string& error)
{
    Reader in(data, length);
    std::size_t pos = 0;
    while (!in.AtEnd()) {
        std::uint8_t cmd;
        in.Byte(cmd);
        std::size_t offset;
        std::size_t count;
        if (cmd & 0x80) {
            // Run: two bits of offset, five of count. 0xA3 skips 1 byte and writes 3 + 2 = 5
            // copies.
            offset = (cmd >> 5) & 3;
            count = cmd & 31;
            // The offset's extension bytes come before the count's, and both before the data, so
            // these reads must keep their order.
            if (offset == 3 && !in.Extension(offset))
                return Fail(error, "offset extension cut short");
            if (count == 31 && !in.Extension(count))
                return Fail(error, "count extension cut short");
            count += 2;
            std::uint8_t b;
            if (!in.Byte(b))
                return Fail(error, "run without its byte");
            pos += offset;
            if (!Reserve(row, pos + count, maxLength, 0, error))
                return false;
            for (std::size_t i = 0; i < count; ++i)
                row[pos++] = b;
        } else {
            // Literal: four bits of offset, three of count. 0x12 skips 2 bytes and copies 2 + 1 =
            // 3.
            offset = (cmd >> 3) & 15;
            count = cmd & 7;
            if (offset == 15 && !in.Extension(offset))
                return Fail(error, "offset extension cut short");
            if (count == 7 && !in.Extension(count))
                return Fail(error, "count extension cut short");
            count += 1;
            pos += offset;
            if (!Reserve(row, pos + count, maxLength, 0, error))
                return false;
            for (std::size_t i = 0; i < count; ++i)
                if (!in.Byte(row[pos++]))
                    return Fail(error, "literal cut short");
        }
    }
    return true;
}

namespace {

// The top bit of the first byte picks the form: two bytes of differences from seed, or three bytes
// holding the colour itself. Either way the last component comes out even.
bool ReadPixel(Reader& in, const std::uint8_t* seed, std::uint8_t* px, std::string& error)
{
    std::uint8_t b0;
    std::uint8_t b1;
    if (!in.Byte(b0) || !in.Byte(b1))
        return Fail(error, "pixel cut short");
    if (b0 & 0x80) {
        const unsigned v = (unsigned{b0} << 8) | b1;
        // Five-bit two's complement, -16 to 15. For 0x84 0x3F the fields are 1, 1 and 31, so the
        // components change by +1, +1 and 2 * -1 = -2, modulo 256.
        auto field = [](unsigned f) { return f >= 16 ? int(f) - 32 : int(f); };
        px[0] = static_cast<std::uint8_t>(seed[0] + field((v >> 10) & 31));
        px[1] = static_cast<std::uint8_t>(seed[1] + field((v >> 5) & 31));
        px[2] = static_cast<std::uint8_t>((seed[2] & 0xFE) + 2 * field(v & 31));
        return true;
    }
    std::uint8_t b2;
    if (!in.Byte(b2))
        return Fail(error, "pixel cut short");
    // The top bit is 0, which leaves fields of 8, 8 and 7 bits: 0x7F 0xFF 0xFF gives 0xFF, 0xFF,
    // 0xFE.
    const std::uint32_t v = (std::uint32_t{b0} << 16) | (std::uint32_t{b1} << 8) | b2;
    px[0] = static_cast<std::uint8_t>(v >> 15);
    px[1] = static_cast<std::uint8_t>(v >> 7);
    px[2] = static_cast<std::uint8_t>(v << 1);
    return true;
}

}  // namespace

// Each command holds a run flag, a source for its first pixel, an offset and a count. Skipped
// pixels keep the seed's colour.
bool DecodeMode10Row(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& row,
                     std::size_t maxLength, std::string& error)
{
    if (row.size() % 3 != 0)
        return Fail(error, "row is not whole pixels");
    // With the row and the limit both whole pixels, every resize ends on a pixel boundary.
    maxLength -= maxLength % 3;
    // The row is decoded in place over its seed, the previous row (white
    // past its end): the seed is read only at or after the pixel being
    // written, where this row has written nothing yet, so no copy of it is
    // needed. The row grows with white, as the seed reads there.
    auto seedAt = [&row](std::size_t px, std::uint8_t* out) {
        for (int k = 0; k < 3; ++k)
            out[k] = 3 * px + k < row.size() ? row[3 * px + k] : 0xFF;
    };
    Reader in(data, length);
    // White in the form ReadPixel produces, where the last component is even.
    std::uint8_t cache[3] = {0xFF, 0xFF, 0xFE};
    std::size_t pos = 0;  // in pixels
    while (!in.AtEnd()) {
        std::uint8_t cmd;
        in.Byte(cmd);
        const bool run = cmd & 0x80;
        const unsigned source = (cmd >> 5) & 3;
        std::size_t offset = (cmd >> 3) & 3;
        std::size_t count = cmd & 7;
        if (offset == 3 && !in.Extension(offset))
            return Fail(error, "offset extension cut short");
        pos += offset;
        // Checked before 3 * pos is formed below, which keeps that product within maxLength.
        if (pos > maxLength / 3)
            return Fail(error, "row longer than the limit");

        std::uint8_t first[3];
        switch (source) {
        case 0: {
            std::uint8_t seed[3];
            seedAt(pos, seed);
            if (!ReadPixel(in, seed, first, error))
                return false;
            // Only a pixel read here enters the cache; later literal pixels and the other sources
            // leave it alone.
            for (int k = 0; k < 3; ++k)
                cache[k] = first[k];
            break;
        }
        case 1:
            if (pos == 0)
                return Fail(error, "west pixel at the start of the row");
            // The offset may have moved past the row's end; growing the row first gives the pixel
            // to the left a value, white.
            if (!Reserve(row, 3 * pos, maxLength, 0xFF, error))
                return false;
            for (int k = 0; k < 3; ++k)
                first[k] = row[3 * (pos - 1) + k];
            break;
        case 2:
            // The pixel to the upper right: it lies ahead of pos, so it is still the seed's.
            seedAt(pos + 1, first);
            break;
        default:
            for (int k = 0; k < 3; ++k)
                first[k] = cache[k];
            break;
        }

        if (run) {
            // A run's count extension follows the bytes of its first pixel, if that was read from
            // the input.
            if (count == 7 && !in.Extension(count))
                return Fail(error, "count extension cut short");
            count += 2;
            if (!Reserve(row, 3 * (pos + count), maxLength, 0xFF, error))
                return false;
            for (std::size_t i = 0; i < count; ++i, ++pos)
                for (int k = 0; k < 3; ++k)
                    row[3 * pos + k] = first[k];
            continue;
        }

        // Literal: the first pixel, then pixels read one by one; an extended
        // count continues after the eighth pixel and after every 255 more.
        const bool extended = count == 7;
        // 20 pixels are a count of 7 and, after the eighth, a byte of 12; 263 pixels need a 255
        // and then a 0 to end.
        std::size_t todo = extended ? 8 : count + 1;
        bool firstPixel = true;
        for (;;) {
            if (!Reserve(row, 3 * (pos + todo), maxLength, 0xFF, error))
                return false;
            for (; todo > 0; --todo, ++pos) {
                if (firstPixel) {
                    for (int k = 0; k < 3; ++k)
                        row[3 * pos + k] = first[k];
                    firstPixel = false;
                    continue;
                }
                std::uint8_t seed[3];
                seedAt(pos, seed);
                if (!ReadPixel(in, seed, &row[3 * pos], error))
                    return false;
            }
            if (!extended)
                break;
            std::uint8_t more;
            if (!in.Byte(more))
                return Fail(error, "count extension cut short");
            todo = more;
            if (more < 255) {
                if (more == 0)
                    break;
                if (!Reserve(row, 3 * (pos + todo), maxLength, 0xFF, error))
                    return false;
                for (; todo > 0; --todo, ++pos) {
                    std::uint8_t seed[3];
                    seedAt(pos, seed);
                    if (!ReadPixel(in, seed, &row[3 * pos], error))
                        return false;
                }
                break;
            }
        }
    }
    return true;
}
