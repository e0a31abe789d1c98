// Words read from and written to bytes of any alignment, in the machine's
// byte order (the compiler turns each copy into one load or store).
#ifndef RASTER_SRC_UNALIGNEDWORDS_H
#define RASTER_SRC_UNALIGNEDWORDS_H

#include <cstdint>
#include <cstring>

namespace rasterbytes {

inline std::uint32_t Load32(const unsigned char* p)
{
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

inline std::uint64_t Load64(const unsigned char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

inline void Store32(unsigned char* p, std::uint32_t w)
{
    std::memcpy(p, &w, 4);
}

}  // namespace rasterbytes

#endif
