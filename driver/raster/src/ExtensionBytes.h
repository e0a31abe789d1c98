// The extension of the delta-row encodings' offset and count fields (modes
// 9 and 10): a value too large for its field follows as bytes of 255 while
// it is at least 255, then one byte with the rest (0 when nothing is left).
#ifndef RASTER_SRC_EXTENSIONBYTES_H
#define RASTER_SRC_EXTENSIONBYTES_H

#include <cstddef>
#include <cstdint>

namespace rasterbytes {

inline std::uint8_t* PutExtension(std::uint8_t* out, std::size_t value)
{
    while (value >= 255) {
        *out++ = 255;
        value -= 255;
    }
    *out++ = static_cast<std::uint8_t>(value);
    return out;
}

}  // namespace rasterbytes

#endif
