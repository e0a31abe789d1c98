// The extraction algorithms registered with AExtractionAlgorithmFactory.
#ifndef RASTER_SRC_EXTRACTIONALGORITHMS_H
#define RASTER_SRC_EXTRACTIONALGORITHMS_H

#include "raster/IExtractionAlgorithm.h"

// Stamps out one AExtractionAlgorithm subclass per name, adding no fields and overriding only
// Extract, so each name listed below also needs its own Extract definition. The macro is undefined
// after the list to keep it from reaching includers.
#define RASTER_DECLARE_ALGORITHM(Name)                                                                                 \
    class Name : public AExtractionAlgorithm {                                                                         \
    public:                                                                                                            \
        std::uint64_t Extract(const ARasterBand& source, ARasterBand* windows, const ARasterInfo* infos,               \
                              std::int32_t flag) override;                                                             \
    };

// The colour conversions return the source's height even when they reject the factors and leave
// the plane untouched, so the result does not show that anything was written. They take a nonzero
// vertical factor and a horizontal factor of 1 or 2, RGB48 only 1; at 2, a source 5 pixels wide
// gives at most (5 + 1) / 2 = 3 plane pixels.
RASTER_DECLARE_ALGORITHM(ARGB24FromRGB24ExtractionAlgorithm)
RASTER_DECLARE_ALGORITHM(ARGB32FromRGB24ExtractionAlgorithm)
RASTER_DECLARE_ALGORITHM(ARGB24FromRGBW32ExtractionAlgorithm)
RASTER_DECLARE_ALGORITHM(ARGB32FromRGBW32ExtractionAlgorithm)
RASTER_DECLARE_ALGORITHM(ARGB48FromRGB48ExtractionAlgorithm)
RASTER_DECLARE_ALGORITHM(AK1FromRGBW32ExtractionAlgorithm)
RASTER_DECLARE_ALGORITHM(AK8FromW8ExtractionAlgorithm)
RASTER_DECLARE_ALGORITHM(AK8FromRGB24ExtractionAlgorithm)

#undef RASTER_DECLARE_ALGORITHM

#endif
