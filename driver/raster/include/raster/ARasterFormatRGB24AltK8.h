// RGB24 with an alternative 8-bit black plane: each band feeds either the
// black plane (black-and-white bands) or the colour plane, never both. Its
// black plane is 8 bits with 0xFF as white.
#ifndef RASTER_ARASTERFORMATRGB24ALTK8_H
#define RASTER_ARASTERFORMATRGB24ALTK8_H

#include "raster/ARasterFormat.h"

class ARasterFormatRGB24AltK8 : public ARasterFormat {
public:
    using ARasterFormat::ARasterFormat;

    std::uint8_t GetBlackBlankValue() const override { return 0xFF; }
    // Keeps only the black planes for a black-and-white band, else only the
    // colour planes.
    void SelectPlanes(const ARasterBand& source, ARasterBand* windows, ARasterBand* bands) override;
    // Every pixel (three bytes from each row's start) is black or white.
    bool IsBlackAndWhite(const ARasterBand& source) const override;
};

#endif
