#include <raster/WhiteChannel.h>

#include <algorithm>

void AddWhiteChannel(const std::uint8_t* rgb, std::uint8_t* rgbw, std::uint64_t pixels)
{
    for (std::uint64_t i = 0; i < pixels; ++i, rgb += 3, rgbw += 4) {
        const int r = rgb[0];
        const int g = rgb[1];
        const int b = rgb[2];
        // The least and the most of the complements C, M, Y.
        int k = 255 - std::max({r, g, b});
        const int most = 255 - std::min({r, g, b});
        if (most > k)
            k = k * k * k / (most * most);
        rgbw[0] = static_cast<std::uint8_t>(r + k);
        rgbw[1] = static_cast<std::uint8_t>(g + k);
        rgbw[2] = static_cast<std::uint8_t>(b + k);
        rgbw[3] = static_cast<std::uint8_t>(255 - k);
    }
}
