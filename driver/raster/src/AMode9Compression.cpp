#include "raster/AMode9Compression.h"

#include "raster/PixelRuns.h"

#include "ExtensionBytes.h"
#include "Mode9Scan.h"

#include <trvutils/AQVException.h>

#include <cstring>

namespace {

using rasterbytes::PutExtension;

// A command byte: `kind` with the offset field from bit `OffsetShift` up
// and the count field below it. A number that does not fit puts its field at
// the largest value and the rest in extension bytes, the offset's first.
template <unsigned Kind, unsigned OffsetShift, std::size_t OffsetMax, std::size_t CountMax>
inline std::uint8_t* PutCommand(std::uint8_t* out, std::size_t offset, std::size_t count)
{
    const std::size_t offsetField = offset < OffsetMax ? offset : OffsetMax;
    const std::size_t countField = count < CountMax ? count : CountMax;
    *out++ = static_cast<std::uint8_t>(Kind | (offsetField << OffsetShift) | countField);
    if (offsetField == OffsetMax)
        out = PutExtension(out, offset - OffsetMax);
    if (countField == CountMax)
        out = PutExtension(out, count - CountMax);
    return out;
}

// A literal's count field holds the count less one, a run's the count less two.
inline std::uint8_t* PutLiteral(std::uint8_t* out, std::size_t offset, const std::uint8_t* bytes, std::size_t count)
{
    out = PutCommand<0x00, 3, 15, 7>(out, offset, count - 1);
    if (count == 1)
        *out = *bytes;  // the usual literal between runs
    else
        std::memcpy(out, bytes, count);
    return out + count;
}

inline std::uint8_t* PutRun(std::uint8_t* out, std::size_t offset, std::uint8_t value, std::size_t count)
{
    out = PutCommand<0x80, 5, 3, 31>(out, offset, count - 2);
    *out++ = value;
    return out;
}

}  // namespace

AMode9Compression::AMode9Compression() : scan_(HasVectorCompare() ? Scan::kBlocks : Scan::kWords) {}

AMode9Compression::AMode9Compression(Scan scan) : scan_(scan) {}

AMode9Compression::~AMode9Compression() = default;

std::size_t AMode9Compression::MaxCompressedSize(std::size_t length) noexcept
{
    // Only a literal of one byte at offset 0 writes two bytes for one; in a
    // row it is followed by a run of two or more (two bytes) or by a command
    // after a non-zero offset, so a row costs at most 4/3 of its length plus
    // the closing literal; the extension bytes of long commands fit in what
    // their offsets and counts save.
    return length + (length + 2) / 3 + 2;
}

std::uint32_t AMode9Compression::Compress(const std::uint8_t* row, std::uint32_t length, std::uint32_t& count,
                                          const std::uint8_t* seed, std::size_t seedLength, std::uint8_t* output,
                                          std::size_t outputCapacity)
{
    if (seedLength < length)
        throw trvutils::AQVBadParameterException("AMode9Compression::Compress - seed row is shorter than the row");
    if (outputCapacity < MaxCompressedSize(length))
        throw trvutils::AQVBadParameterException("AMode9Compression::Compress - output buffer is too small");

    // An unchanged row, the common black row, needs no command: with the
    // vector scan it costs one library compare, not the scan's setup, head,
    // blocks and tail. A changed row pays the compare up to its first
    // difference, where the scan starts anyway.
    if (scan_ == Scan::kBlocks && length != 0 && std::memcmp(row, seed, length) == 0) {
        count = 0;
        return 0;
    }
    std::uint8_t* out = output;
    std::size_t pos = 0;
    const std::size_t n = length;
    while (pos < n) {
        // Most commands follow the previous one directly.
        const std::size_t offset = row[pos] != seed[pos] ? 0 : CountEqualBytes(row + pos, seed + pos, n - pos, scan_);
        if (pos + offset == n)
            break;  // the rest equals the seed: the end of a row needs no command
        pos += offset;
        const std::size_t remaining = n - pos;
        const std::uint8_t first = row[pos];
        std::size_t taken;
        if (remaining == 1 || first != row[pos + 1]) {
            taken = 1;
            std::uint8_t last = first;
            while (taken < remaining) {
                const std::uint8_t next = row[pos + taken];
                if (next == seed[pos + taken])
                    break;
                if (next == last) {
                    --taken;  // the last byte taken starts the following run
                    break;
                }
                last = next;
                ++taken;
            }
            out = PutLiteral(out, offset, row + pos, taken);
        } else {
            taken = 2;
            while (taken < remaining && row[pos + taken] == first)
                ++taken;
            out = PutRun(out, offset, first, taken);
        }
        pos += taken;
    }
    count = static_cast<std::uint32_t>(out - output);
    return count;
}
