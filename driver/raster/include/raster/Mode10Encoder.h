// Row encoder for PCL compression method 10 (replacement delta row on
// three-byte pixels), used for the colour plane.
#ifndef RASTER_MODE10ENCODER_H
#define RASTER_MODE10ENCODER_H

#include <cstddef>
#include <cstdint>

// The most bytes EncodeMode10Row can write for a row of `length` bytes.
std::size_t Mode10MaxCompressedSize(std::size_t length) noexcept;

// Encodes the length / 3 pixels of `row` against the seed row (the plane's
// previous row of `seedLength` bytes, read only) into `output` and answers
// the byte count. The lowest bit of each pixel's third byte is not kept.
// Raises AQVBadParameterException, writing nothing, when the seed holds fewer
// than `length` bytes, `outputCapacity` is below
// Mode10MaxCompressedSize(length) or bytesPerPixel is not 3. Neither row is
// changed; bytes of output past the count answered may be, up to
// Mode10MaxCompressedSize(length).
std::size_t EncodeMode10Row(const std::uint8_t* row, const std::uint8_t* seed, std::size_t seedLength,
                            std::uint8_t* output, std::size_t outputCapacity, std::size_t length,
                            std::size_t bytesPerPixel = 3);

#endif
