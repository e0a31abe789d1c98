// Converts one band of page pixels into one plane of the output format,
// recording blank rows in the plane's white information.
#ifndef RASTER_IEXTRACTIONALGORITHM_H
#define RASTER_IEXTRACTIONALGORITHM_H

#include <cstdint>

class ARasterBand;
class ARasterInfo;

class IExtractionAlgorithm {
public:
    // windows and infos are arrays of two, indexed by RasterPlane. Answers
    // the source band's height. flag is not used.
    virtual std::uint64_t Extract(const ARasterBand& source, ARasterBand* windows, const ARasterInfo* infos,
                                  std::int32_t flag) = 0;
    virtual long Retain() = 0;
    virtual long Release() = 0;
    virtual ~IExtractionAlgorithm() = default;
};

class AExtractionAlgorithm : public IExtractionAlgorithm {
public:
    std::uint64_t Extract(const ARasterBand& source, ARasterBand* windows, const ARasterInfo* infos,
                          std::int32_t flag) override;
};

#endif
