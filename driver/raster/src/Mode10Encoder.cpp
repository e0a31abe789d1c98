#include "raster/Mode10Encoder.h"

#include "raster/PixelRuns.h"

#include <trvutils/AQVException.h>

#include <bit>
#include <cstring>

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFEu;

// A pixel as one number, the lowest bit of its third byte cleared: the bit
// that neither pixel form keeps. Only equality of these numbers matters.
inline std::uint32_t Pixel(const std::uint8_t* p)
{
    return ((std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]) & 0xFFFFFEu;
}

// The same number for every pixel but the row's last, read as one word
// (its fourth byte belongs to the next pixel and is masked off).
class Pixels {
public:
    Pixels(const std::uint8_t* bytes, std::size_t last) : bytes_(bytes), last_(last) {}

    std::uint32_t operator()(std::size_t i) const
    {
        if (i < last_) {
            std::uint32_t w;
            std::memcpy(&w, bytes_ + 3 * i, 4);
            return Normalise(w);
        }
        return Pixel(bytes_ + 3 * i);
    }

private:
    static std::uint32_t Normalise(std::uint32_t w)
    {
        if constexpr (std::endian::native == std::endian::little)
            return ((w & 0xFF) << 16) | (w & 0xFF00) | ((w >> 16) & 0xFE);
        else
            return (w >> 8) & 0xFFFFFEu;
    }

    const std::uint8_t* bytes_;
    std::size_t last_;
};

inline std::uint8_t* PutExtension(std::uint8_t* out, std::size_t value)
{
    while (value >= 255) {
        *out++ = 255;
        value -= 255;
    }
    *out++ = static_cast<std::uint8_t>(value);
    return out;
}

// A delta of two bytes when the differences from the seed pixel fit, else
// a new pixel of three bytes.
inline std::uint8_t* PutPixel(std::uint8_t* out, const std::uint8_t* px, const std::uint8_t* seedPx)
{
    const int d0 = int{px[0]} - int{seedPx[0]};
    const int d1 = int{px[1]} - int{seedPx[1]};
    const int d2 = int{px[2] & 0xFE} - int{seedPx[2] & 0xFE};
    if (d0 >= -16 && d0 <= 15 && d1 >= -16 && d1 <= 15 && d2 >= -32 && d2 <= 30) {
        const unsigned v = 0x8000u | ((unsigned(d0) & 31u) << 10) | ((unsigned(d1) & 31u) << 5) |
                           (unsigned(d2 / 2) & 31u);
        out[0] = static_cast<std::uint8_t>(v >> 8);
        out[1] = static_cast<std::uint8_t>(v);
        return out + 2;
    }
    const std::uint32_t v = (std::uint32_t{px[0]} << 15) | (std::uint32_t{px[1]} << 7) | (px[2] >> 1);
    out[0] = static_cast<std::uint8_t>(v >> 16);
    out[1] = static_cast<std::uint8_t>(v >> 8);
    out[2] = static_cast<std::uint8_t>(v);
    return out + 3;
}

}  // namespace

std::size_t Mode10MaxCompressedSize(std::size_t length) noexcept
{
    // A command spends at most one command byte and three bytes per pixel,
    // four bytes for the first pixel; the extension bytes fit in what long
    // offsets and counts save.
    return (length / 3) * 4 + 4;
}

std::size_t EncodeMode10Row(const std::uint8_t* row, const std::uint8_t* seed, std::uint8_t* output,
                            std::size_t outputCapacity, std::size_t length, std::size_t bytesPerPixel)
{
    if (bytesPerPixel != 3)
        throw trvutils::AQVBadParameterException("EncodeMode10Row - only pixels of 3 bytes are supported");
    if (outputCapacity < Mode10MaxCompressedSize(length))
        throw trvutils::AQVBadParameterException("EncodeMode10Row - output buffer is too small");

    const std::size_t n = length / 3;
    if (n == 0)
        return 0;
    const std::size_t last = n - 1;
    const Pixels rowPx(row, last);
    const Pixels seedPx(seed, last);

    std::uint8_t* out = output;
    std::uint32_t cache = kWhite;
    std::size_t x = 0;
    while (x < n) {
        const std::size_t start = x;
        // Identical bytes first, then pixels equal but for the dropped bit.
        x += count_while_equal_uint8(row + 3 * x, seed + 3 * x, 3 * (n - x)) / 3;
        while (x < n && rowPx(x) == seedPx(x))
            ++x;
        if (x == n)
            break;  // the tail equals the seed
        const std::size_t offset = x - start;
        const std::uint32_t current = rowPx(x);

        // Source of the first pixel.
        unsigned source;
        if (current == cache) {
            source = 3;
        } else if (x < last && current == seedPx(x + 1)) {
            source = 2;
        } else if (x > 0 && current == rowPx(x - 1)) {
            source = 1;
        } else {
            source = 0;
            cache = current;
        }

        // The last pixel never starts a run's second pixel: a run needs its
        // repeat before the last pixel, and may then run on into it.
        const bool isRun = x + 1 < last && rowPx(x + 1) == current;
        const std::size_t offsetField = offset < 3 ? offset : 3;
        if (isRun) {
            std::size_t count = 2;
            while (x + count < n && rowPx(x + count) == current)
                ++count;
            const std::size_t countField = count - 2 < 7 ? count - 2 : 7;
            *out++ = static_cast<std::uint8_t>(0x80 | (source << 5) | (offsetField << 3) | countField);
            if (offsetField == 3)
                out = PutExtension(out, offset - 3);
            if (source == 0)
                out = PutPixel(out, row + 3 * x, seed + 3 * x);
            if (countField == 7)
                out = PutExtension(out, count - 9);
            x += count;
            continue;
        }

        std::size_t j = x + 1;
        if (j < last) {
            std::uint32_t q = rowPx(j);
            std::uint32_t seedHere = seedPx(j);
            while (j < last) {
                const std::uint32_t next = rowPx(j + 1);
                const std::uint32_t seedNext = seedPx(j + 1);
                if ((j + 1 < last && next == q) || q == seedHere || q == seedNext || q == cache)
                    break;
                ++j;
                q = next;
                seedHere = seedNext;
            }
        }
        std::size_t count = j - x;
        if (x + count == last)
            ++count;  // a literal that reaches the second-to-last pixel takes the last one in
        const std::size_t countField = count - 1 < 7 ? count - 1 : 7;
        *out++ = static_cast<std::uint8_t>((source << 5) | (offsetField << 3) | countField);
        if (offsetField == 3)
            out = PutExtension(out, offset - 3);
        if (source == 0)
            out = PutPixel(out, row + 3 * x, seed + 3 * x);
        // Further pixels; with an extended count the extension bytes sit
        // after the eighth pixel and then after every further 255 pixels.
        std::size_t i = 1;
        const std::size_t head = count < 8 ? count : 8;
        for (; i < head; ++i)
            out = PutPixel(out, row + 3 * (x + i), seed + 3 * (x + i));
        if (countField == 7) {
            std::size_t rest = count - 8;
            for (;;) {
                const std::size_t chunk = rest < 255 ? rest : 255;
                *out++ = static_cast<std::uint8_t>(chunk);
                for (std::size_t k = 0; k < chunk; ++k, ++i)
                    out = PutPixel(out, row + 3 * (x + i), seed + 3 * (x + i));
                rest -= chunk;
                if (chunk < 255)
                    break;
            }
        }
        x += count;
    }
    return static_cast<std::size_t>(out - output);
}
