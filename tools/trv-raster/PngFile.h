// Writes an 8-bit RGB picture as a PNG file.
#ifndef TRV_RASTER_PNGFILE_H
#define TRV_RASTER_PNGFILE_H

#include <cstdint>
#include <string>
#include <vector>

// rgb holds width x height pixels of 3 bytes, row after row. Raises
// std::runtime_error naming the file when it cannot be written.
void WritePng(const std::string& path, std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgb);

#endif
