/*
 * Writes an RGB picture as a PNG file, built completely in memory before the file is opened.
 * WritePng puts a filter byte before each row, compresses all rows with zlib in one go and wraps
 * the result in three chunks. Chunk adds length and checksum to each, with Put32 for the
 * big-endian numbers.
 */
#include "PngFile.h"

#include <zlib.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void Chunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data)
{
    Put32(out, static_cast<std::uint32_t>(data.size()));
    // The length counts the data alone, but the checksum covers the type and the data, so its
    // start is noted after the length has been written.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    Put32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

void WritePng(const std::string& path, std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgb)
{
    // The 64-bit product keeps large sizes from wrapping round in 32 bits. A 2 by 2 picture needs
    // exactly 12 bytes.
    if (rgb.size() != std::uint64_t{width} * height * 3 || width == 0 || height == 0)
        throw std::runtime_error(path + ": no picture to write");
    // Each row with filter type 0 in front.
    std::vector<std::uint8_t> rows;
    rows.reserve((std::uint64_t{width} * 3 + 1) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        rows.push_back(0);
        const auto* row = rgb.data() + std::uint64_t{y} * width * 3;
        rows.insert(rows.end(), row, row + std::uint64_t{width} * 3);
    }
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::vector<std::uint8_t> packed(packedSize);
    // packedSize goes in as the room available and comes back as the bytes used, hence the resize.
    if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 6) != Z_OK)
        throw std::runtime_error(path + ": cannot compress the picture");
    packed.resize(packedSize);

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    Put32(header, width);
    Put32(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
    Chunk(out, "IHDR", header);
    Chunk(out, "IDAT", packed);
    Chunk(out, "IEND", {});

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file || std::fwrite(out.data(), 1, out.size(), file.get()) != out.size() || std::fflush(file.get()) != 0)
        throw std::runtime_error(path + ": cannot write the picture");
}
