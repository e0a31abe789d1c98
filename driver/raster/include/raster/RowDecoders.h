// Decoders of the PCL row encodings 2, 9 and 10, for reading encoded rows
// back (trv-pcl, the tests and the fuzz targets).
//
// Each decoder takes the encoded bytes of one row and the plane's seed row
// in `row`, which holds the decoded row on return. A row grows (method 10
// with white pixels, the others with zeros) when a command reaches past its
// end, up to `maxLength` bytes. Malformed input answers false with a short
// reason in `error`; the row is then unspecified.
#ifndef RASTER_ROWDECODERS_H
#define RASTER_ROWDECODERS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

bool DecodeMode2Row(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& row, std::size_t maxLength,
                    std::string& error);
bool DecodeMode9Row(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& row, std::size_t maxLength,
                    std::string& error);
bool DecodeMode10Row(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& row,
                     std::size_t maxLength, std::string& error);

#endif
