// Encodes a row against a seed with each encoder, decodes it back and checks
// the row comes back (method 10 without the lowest bit of the third byte)
// and that the output stayed within the encoder's bound.
#include "raster/AMode2Compressor.h"
#include "raster/AMode9Compression.h"
#include "raster/Mode10Encoder.h"
#include "raster/RowDecoders.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t method = data[0] % 3;
    // The rest is split into a row and a seed row of the same length.
    std::size_t length = (size - 1) / 2;
    if (method == 2)
        length -= length % 3;
    const std::vector<std::uint8_t> row(data + 1, data + 1 + length);
    const std::vector<std::uint8_t> seed(data + 1 + length, data + 1 + 2 * length);
    std::string error;

    if (method == 0) {
        AMode2Compressor encoder;
        const std::uint8_t* out = nullptr;
        std::size_t outLength = 0;
        std::vector<std::uint8_t> back(length, 0);
        if (encoder.Compress(row.data(), row.size(), out, outLength)) {
            if (outLength > 2 * length || !DecodeMode2Row(out, outLength, back, length, error))
                __builtin_trap();
            back.resize(length, 0);
        }
        if (back != row)
            __builtin_trap();
        return 0;
    }

    if (method == 1) {
        // Row and seed at offsets the first byte picks; the three scans
        // must give the same bytes.
        std::vector<std::uint8_t> rowAt(length + 16), seedAt(length + 16);
        std::size_t const rowOffset = data[0] / 3 % 16, seedOffset = data[0] / 48;
        std::copy(row.begin(), row.end(), rowAt.begin() + static_cast<std::ptrdiff_t>(rowOffset));
        std::copy(seed.begin(), seed.end(), seedAt.begin() + static_cast<std::ptrdiff_t>(seedOffset));
        std::vector<std::uint8_t> first;
        for (auto scan :
             {AMode9Compression::Scan::kBlocks, AMode9Compression::Scan::kWords, AMode9Compression::Scan::kBytes}) {
            std::vector<std::uint8_t> out(AMode9Compression::MaxCompressedSize(length));
            AMode9Compression encoder(scan);
            std::uint32_t count = 0;
            encoder.Compress(rowAt.data() + rowOffset, static_cast<std::uint32_t>(length), count,
                             seedAt.data() + seedOffset, length, out.data(), out.size());
            if (count > out.size())
                __builtin_trap();
            out.resize(count);
            if (scan == AMode9Compression::Scan::kBlocks)
                first = out;
            else if (out != first)
                __builtin_trap();
        }
        std::vector<std::uint8_t> back = seed;
        if (!DecodeMode9Row(first.data(), first.size(), back, length, error) || back != row)
            __builtin_trap();
        return 0;
    }

    std::vector<std::uint8_t> out(Mode10MaxCompressedSize(length));
    const std::size_t n = EncodeMode10Row(row.data(), seed.data(), seed.size(), out.data(), out.size(), length);
    std::vector<std::uint8_t> back = seed;
    if (n > out.size() || !DecodeMode10Row(out.data(), n, back, length, error) || back.size() != length)
        __builtin_trap();
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t mask = i % 3 == 2 ? 0xFE : 0xFF;
        if ((back[i] & mask) != (row[i] & mask))
            __builtin_trap();
    }
    return 0;
}
