// One run of plane rows handed to the renderer: a primary plane (colour when
// the band has colour, else black) and an optional secondary (black) plane.
// The views point into the data source's plane storage.
#ifndef RASTER_ARASTERBANDREF_H
#define RASTER_ARASTERBANDREF_H

#include <cstdint>

// A writable view of plane bytes; a view of length 0 holds a null pointer.
class APlaneBytes {
public:
    APlaneBytes() noexcept = default;
    APlaneBytes(std::uint8_t* data, std::uint64_t length) noexcept
        : data_(length == 0 ? nullptr : data), length_(data == nullptr ? 0 : length)
    {
    }
    std::uint8_t* data() const noexcept { return data_; }
    std::uint64_t size() const noexcept { return length_; }
    bool empty() const noexcept { return length_ == 0; }

private:
    std::uint8_t* data_ = nullptr;
    std::uint64_t length_ = 0;
};

struct ARasterBandRef {
    std::uint64_t rows = 0;
    std::uint64_t width = 0;
    std::uint64_t rowBytes = 0;
    std::uint64_t bitsPerPixel = 0;
    APlaneBytes bytes;
    std::uint64_t secondaryRows = 0;
    std::uint64_t secondaryWidth = 0;
    std::uint64_t secondaryRowBytes = 0;
    std::uint64_t secondaryBitsPerPixel = 0;
    APlaneBytes secondaryBytes;
    std::uint8_t white = 0;
    std::uint64_t leftMargin = 0;
    std::uint64_t secondaryLeftMargin = 0;
    std::uint64_t rightMargin = 0;
    std::uint64_t secondaryRightMargin = 0;
    float progress = 0;
};

#endif
