// Counting the bytes of a row that equal its seed row, the hot loop of the
// method-9 encoder.
#ifndef RASTER_SRC_MODE9SCAN_H
#define RASTER_SRC_MODE9SCAN_H

#include "raster/AMode9Compression.h"

#include <cstddef>
#include <cstdint>

// Whether the processor compares 16 bytes at once (Gestalt); asked once.
bool HasVectorCompare();

// The number of leading bytes of `row` equal to `seed`, at most `length`.
// Blocks or words are compared once row and seed are aligned to them, which
// they can only be when their addresses agree modulo the block size.
std::size_t CountEqualBytes(std::uint8_t const* row, std::uint8_t const* seed, std::size_t length,
                            AMode9Compression::Scan scan);

#endif
