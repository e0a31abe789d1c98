// Picks the extraction algorithm for a plane by the pair of formats.
// Algorithms keep no state: one of each, made with the factory, serves every
// band of every page.
#ifndef RASTER_AEXTRACTIONALGORITHMFACTORY_H
#define RASTER_AEXTRACTIONALGORITHMFACTORY_H

#include "raster/IExtractionAlgorithm.h"
#include "raster/IRasterFormat.h"

#include <trvutils/ASharedObject.h>

#include <cstdint>
#include <map>
#include <tuple>

class AExtractionAlgorithmFactory {
public:
    using Creator = IExtractionAlgorithm* (*)();

    static AExtractionAlgorithmFactory& Instance();

    // The algorithm (borrowed; it lives as long as the program) for the
    // plane from the source format's data format to the destination's
    // raster data format; null when none is registered.
    IExtractionAlgorithm* Find(const IRasterFormat* source, const IRasterFormat* destination, RasterPlane plane) const;

    AExtractionAlgorithmFactory(const AExtractionAlgorithmFactory&) = delete;
    AExtractionAlgorithmFactory& operator=(const AExtractionAlgorithmFactory&) = delete;

private:
    AExtractionAlgorithmFactory();

    using Key = std::tuple<std::int32_t, std::uint32_t, std::int32_t>;  // plane, source, destination
    std::map<Key, ASharedObjectPtr<IExtractionAlgorithm>> algorithms_;
};

#endif
