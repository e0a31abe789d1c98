// A raster format: how the pixels of a band are laid out and which printer
// planes (black, colour) they feed.
#ifndef RASTER_IRASTERFORMAT_H
#define RASTER_IRASTERFORMAT_H

#include <trvutils/AQVString.h>

#include <cstdint>

class ARasterBand;
class ARasterInfo;

// Data-format codes: the pixel layout of a page or of a format.
enum RasterDataFormatCode : std::uint32_t {
    kDataFormatGray1 = 0x1,
    kDataFormatGray8 = 0x2,
    kDataFormatRGB24Packed = 0x4,
    kDataFormatRGB24 = 0x8,
    kDataFormatXRGB32 = 0x10,
    kDataFormatRGBX32 = 0x20,
    kDataFormatRGBW32 = 0x40,
    kDataFormatCMYK32 = 0x80,
    kDataFormatRGB48 = 0x100,
    kDataFormatRGBW64 = 0x200,
    kDataFormatUnknown = 0xFF00,
};

// Plane indices of the window, band and info arrays handed to Extract.
enum RasterPlane : std::int32_t {
    kBlackPlane = 0,
    kColorPlane = 1,
};

class IRasterFormat {
public:
    // A format's identity for the choice of extraction algorithm.
    enum RasterDataFormat : std::int32_t {
        kRGB24_K8 = 0,
        kRGB24_K1 = 1,
        kXRGB32_K1 = 2,
        kK8 = 3,
        kRGB24_AltK8 = 4,
        kK2 = 5,
        kK1 = 6,
        kRGB24 = 7,
        kXRGB32 = 8,
        kRGB48 = 9,
        kNone = 10,
    };

    virtual bool HasColor() const = 0;
    virtual bool HasBlack() const = 0;
    virtual bool HasFiller() const = 0;
    virtual bool HasAnyPlane() const = 0;
    virtual std::int32_t GetColorBitsPerPixel() const = 0;
    virtual std::int32_t GetBitsPerComponent() const = 0;
    virtual std::int32_t GetColorComponents() const = 0;
    virtual std::int32_t GetBlackBitsPerPixel() const = 0;
    // The bytes that paint colour and black storage white.
    virtual std::uint8_t GetColorBlankValue() const = 0;
    virtual std::uint8_t GetBlackBlankValue() const = 0;
    virtual void GetColorSpace(trvutils::AQVString& colorSpace) const = 0;
    virtual const trvutils::AQVString& GetName() const = 0;
    // Converts one input band into the output planes. windows, bands and
    // infos are arrays of two, indexed by RasterPlane; a plane the format
    // lacks is an empty band. Answers the rows of the last plane converted.
    virtual std::uint64_t Extract(IRasterFormat* sourceFormat, const ARasterBand& source, ARasterBand* windows,
                                  ARasterBand* bands, const ARasterInfo* infos) = 0;
    virtual bool CheckDataFormatA() const = 0;
    virtual bool CheckDataFormatB() const = 0;
    virtual std::uint32_t GetDataFormat() const = 0;
    virtual RasterDataFormat GetRasterDataFormat() const = 0;
    virtual long Retain() = 0;
    virtual long Release() = 0;
    virtual ~IRasterFormat() = default;
    virtual void SelectPlanes(const ARasterBand& source, ARasterBand* windows, ARasterBand* bands) = 0;
    virtual bool IsBlackAndWhite(const ARasterBand& source) const = 0;
    virtual std::uint64_t ExtractColor(IRasterFormat* sourceFormat, const ARasterBand& source, ARasterBand* windows,
                                       ARasterBand* bands, const ARasterInfo* infos) = 0;
    virtual std::uint64_t ExtractBlack(IRasterFormat* sourceFormat, const ARasterBand& source, ARasterBand* windows,
                                       ARasterBand* bands, const ARasterInfo* infos) = 0;
};

#endif
