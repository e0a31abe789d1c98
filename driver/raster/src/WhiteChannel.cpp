#include <raster/WhiteChannel.h>

#include <algorithm>

void AddWhiteChannel(std::uint8_t const* rgb, std::uint8_t* rgbw, std::uint64_t pixels)
{
    for (std::uint64_t i = 0; i < pixels; ++i, rgb += 3, rgbw += 4) {
        int const r = rgb[0];
        int const g = rgb[1];
        int const b = rgb[2];
        // The least and the most of the complements C, M, Y.
        int k = 255 - std::max({r, g, b});
        int const most = 255 - std::min({r, g, b});
        if (most > k)
            k = k * k * k / (most * most);
        rgbw[0] = static_cast<std::uint8_t>(r + k);
        rgbw[1] = static_cast<std::uint8_t>(g + k);
        rgbw[2] = static_cast<std::uint8_t>(b + k);
        rgbw[3] = static_cast<std::uint8_t>(255 - k);
    }
}
