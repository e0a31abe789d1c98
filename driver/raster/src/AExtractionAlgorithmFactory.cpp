/*
 * Builds a fixed table of pixel extraction algorithms and looks them up by plane, source data
 * format and destination raster format. The constructor fills the map once, when Instance is first
 * called, and Find only reads it afterwards. The map keeps the created objects, and Find hands out
 * plain pointers to them.
 */
#include "raster/AExtractionAlgorithmFactory.h"

#include "ExtractionAlgorithms.h"

#include <trvutils/ASharedObject.h>

namespace {

template <class T>
IExtractionAlgorithm* Make()
{
    return ASharedObject<T>::Create();
}

}  // namespace

AExtractionAlgorithmFactory& AExtractionAlgorithmFactory::Instance()
{
    static AExtractionAlgorithmFactory factory;
    return factory;
}

AExtractionAlgorithmFactory::AExtractionAlgorithmFactory()
{
    using F = IRasterFormat;
    struct Entry {
        RasterPlane plane;
        std::uint32_t source;
        std::initializer_list<F::RasterDataFormat> destinations;
        Creator creator;
    };
    // Combined destinations such as kRGB24_K1 appear under both planes, so the plane has to be
    // part of the key. No key occurs twice here; emplace would silently keep the earlier entry if
    // one did.
    const Entry entries[] = {
        {kColorPlane, kDataFormatRGB24, {F::kXRGB32, F::kXRGB32_K1}, &Make<ARGB32FromRGB24ExtractionAlgorithm>},
        {kColorPlane,
         kDataFormatRGB24,
         {F::kRGB24, F::kRGB24_K1, F::kRGB24_K8, F::kRGB24_AltK8},
         &Make<ARGB24FromRGB24ExtractionAlgorithm>},
        {kColorPlane, kDataFormatRGBW32, {F::kXRGB32, F::kXRGB32_K1}, &Make<ARGB32FromRGBW32ExtractionAlgorithm>},
        {kColorPlane,
         kDataFormatRGBW32,
         {F::kRGB24, F::kRGB24_K1, F::kRGB24_K8, F::kRGB24_AltK8},
         &Make<ARGB24FromRGBW32ExtractionAlgorithm>},
        {kColorPlane, kDataFormatRGB48, {F::kRGB48}, &Make<ARGB48FromRGB48ExtractionAlgorithm>},
        {kBlackPlane,
         kDataFormatRGBW32,
         {F::kK1, F::kRGB24_K1, F::kXRGB32_K1},
         &Make<AK1FromRGBW32ExtractionAlgorithm>},
        {kBlackPlane, kDataFormatGray8, {F::kK8, F::kRGB24_K8, F::kRGB24_AltK8}, &Make<AK8FromW8ExtractionAlgorithm>},
        {kBlackPlane,
         kDataFormatRGB24,
         {F::kK8, F::kRGB24_K8, F::kRGB24_AltK8},
         &Make<AK8FromRGB24ExtractionAlgorithm>},
    };
    // The creator runs once per destination, so formats listed in one entry still get separate
    // algorithm objects.
    for (const Entry& e : entries)
        for (F::RasterDataFormat d : e.destinations)
            algorithms_.emplace(Key{e.plane, e.source, d}, ASharedObjectPtr<IExtractionAlgorithm>(e.creator(), false));
}

IExtractionAlgorithm* AExtractionAlgorithmFactory::Find(const IRasterFormat* source, const IRasterFormat* destination,
                                                        RasterPlane plane) const
{
    if (source == nullptr || destination == nullptr)
        return nullptr;
    // Any plane other than kColorPlane is looked up as black. A combination absent from the table
    // yields null, which callers must check.
    const Key key{plane == kColorPlane ? kColorPlane : kBlackPlane, source->GetDataFormat(),
                  destination->GetRasterDataFormat()};
    const auto it = algorithms_.find(key);
    return it == algorithms_.end() ? nullptr : it->second.Get();
}
