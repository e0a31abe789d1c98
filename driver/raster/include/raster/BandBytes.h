// The bytes of a band of a page's rows: UninitializedBytes whose memory, when
// large, is mapped for it (BandAllocator: made present at once, in huge
// pages where it can be).
#ifndef RASTER_BANDBYTES_H
#define RASTER_BANDBYTES_H

#include <buffers/BandAllocator.h>
#include <buffers/DefaultInitAllocator.h>

#include <cstdint>
#include <vector>

using BandBytes = std::vector<std::uint8_t, buffers::DefaultInitAllocator<std::uint8_t, buffers::BandAllocator>>;

#endif
