/*
 * Describes a raster format and turns a source band into a colour plane and a black plane. Extract
 * first lets SelectPlanes empty the windows that are not wanted, then runs the colour and black
 * steps for those that still have content. Both steps end in ExtractPlane, which asks the
 * algorithm factory for a conversion from the source format to this one.
 */
#include "raster/ARasterFormat.h"

#include "raster/AExtractionAlgorithmFactory.h"
#include "raster/ARasterBand.h"

#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>

ARasterFormat::ARasterFormat(std::uint32_t dataFormat, RasterDataFormat rasterDataFormat)
    : dataFormat_(dataFormat), rasterDataFormat_(rasterDataFormat)
{
}

ARasterFormat::ARasterFormat(std::uint32_t dataFormat, RasterDataFormat rasterDataFormat,
                             const ARasterFormatDescription& description)
    : dataFormat_(dataFormat),
      rasterDataFormat_(rasterDataFormat),
      colorSpace_(description.colorSpace),
      name_(description.name),
      hasColor_(description.hasColor),
      hasBlack_(description.hasBlack),
      hasFiller_(description.hasFiller),
      bitsPerComponent_(description.bitsPerComponent),
      colorComponents_(description.colorComponents),
      blackBitsPerPixel_(description.blackBitsPerPixel)
{
}

std::uint64_t ARasterFormat::Extract(IRasterFormat* sourceFormat, const ARasterBand& source, ARasterBand* windows,
                                     ARasterBand* bands, const ARasterInfo* infos)
{
    // Has to run before the emptiness tests below, since a plane is dropped by discarding its
    // window.
    SelectPlanes(source, windows, bands);
    std::uint64_t rows = 0;
    if (!windows[kColorPlane].IsEmpty())
        rows = ExtractColor(sourceFormat, source, windows, bands, infos);
    // When both planes are extracted, the black plane's row count is the result; the two are not
    // added.
    if (!windows[kBlackPlane].IsEmpty())
        return ExtractBlack(sourceFormat, source, windows, bands, infos);
    return rows;
}

// Keeps both planes; a format that chooses between them by content does so in its own version.
void ARasterFormat::SelectPlanes(const ARasterBand&, ARasterBand*, ARasterBand*) {}

bool ARasterFormat::IsBlackAndWhite(const ARasterBand&) const
{
    // Detection needs to know the pixel layout, so this general version refuses instead of giving
    // an answer that could drop a plane.
    throw trvutils::AQVBadParameterException("Unsupported input raster format for B&W detection");
}

std::uint64_t ARasterFormat::ExtractPlane(RasterPlane plane, IRasterFormat* sourceFormat, const ARasterBand& source,
                                          ARasterBand* windows, const ARasterInfo* infos)
{
    // Tested here as well as in Extract, as the source may be empty while the window is not.
    if (windows[plane].IsEmpty() || source.IsEmpty())
        return 0;
    IExtractionAlgorithm* algorithm = AExtractionAlgorithmFactory::Instance().Find(sourceFormat, this, plane);
    if (algorithm == nullptr)
        return 0;  // no conversion between these formats: the plane stays as laid out
    // The algorithm gets the whole array of windows, not just the one for this plane.
    return algorithm->Extract(source, windows, infos, 1);
}

std::uint64_t ARasterFormat::ExtractColor(IRasterFormat* sourceFormat, const ARasterBand& source, ARasterBand* windows,
                                          ARasterBand*, const ARasterInfo* infos)
{
    return ExtractPlane(kColorPlane, sourceFormat, source, windows, infos);
}

std::uint64_t ARasterFormat::ExtractBlack(IRasterFormat* sourceFormat, const ARasterBand& source, ARasterBand* windows,
                                          ARasterBand*, const ARasterInfo* infos)
{
    return ExtractPlane(kBlackPlane, sourceFormat, source, windows, infos);
}
