// A byte buffer whose every byte is written before it is read: growing it
// leaves the new bytes as the allocator gives them, with no zero fill that
// the next write would overwrite.
#ifndef RASTER_UNINITIALIZEDBYTES_H
#define RASTER_UNINITIALIZEDBYTES_H

#include <buffers/DefaultInitAllocator.h>

#include <cstdint>
#include <vector>

using UninitializedBytes = std::vector<std::uint8_t, buffers::DefaultInitAllocator<std::uint8_t>>;

#endif
