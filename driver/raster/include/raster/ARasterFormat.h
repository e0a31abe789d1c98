// The raster format implementation; immutable after creation. Created as
// ASharedObject<ARasterFormat> by the format factory.
#ifndef RASTER_ARASTERFORMAT_H
#define RASTER_ARASTERFORMAT_H

#include "raster/IRasterFormat.h"

// Answers what a raster format's colour and black planes look like, and declares the extraction of
// those planes from a source band. A description carries the values for the second constructor;
// one left at its defaults describes a format without planes. The getters read private fields that
// have no setters, so their answers hold for the object's life. Band work goes through virtual
// methods, which lets a subclass choose planes band by band, as the RGB24 format with alternative
// 8-bit black does.
struct ARasterFormatDescription {
    const char* name = "";
    const char* colorSpace = "";
    bool hasColor = false;
    bool hasBlack = false;
    bool hasFiller = false;
    std::int32_t bitsPerComponent = 0;
    std::int32_t colorComponents = 0;
    std::int32_t blackBitsPerPixel = 0;
};

class ARasterFormat : public IRasterFormat {
public:
    // A format with empty strings, no planes and all numbers 0 but the codes.
    ARasterFormat(std::uint32_t dataFormat, RasterDataFormat rasterDataFormat);
    ARasterFormat(std::uint32_t dataFormat, RasterDataFormat rasterDataFormat,
                  const ARasterFormatDescription& description);

    bool HasColor() const override { return hasColor_; }
    bool HasBlack() const override { return hasBlack_; }
    bool HasFiller() const override { return hasFiller_; }
    // Asks through the virtual getters, so a subclass that overrides either one is respected; a
    // filler component alone does not count as a plane.
    bool HasAnyPlane() const override { return HasColor() || HasBlack(); }
    // Covers the colour plane only: 3 components of 8 bits give 24, and 0 components give 0
    // whatever the depth. Black has its own figure.
    std::int32_t GetColorBitsPerPixel() const override { return colorComponents_ * bitsPerComponent_; }
    std::int32_t GetBitsPerComponent() const override { return bitsPerComponent_; }
    std::int32_t GetColorComponents() const override { return colorComponents_; }
    std::int32_t GetBlackBitsPerPixel() const override { return blackBitsPerPixel_; }
    std::uint8_t GetColorBlankValue() const override { return HasColor() ? 0xFF : 0; }
    // A subclass may use another blank (RGB24 with alternative black answers 0xFF), so ask the
    // format instead of assuming 0.
    std::uint8_t GetBlackBlankValue() const override { return 0; }
    void GetColorSpace(trvutils::AQVString& colorSpace) const override { colorSpace = colorSpace_; }
    // Refers to the member itself, so the reference must not outlive the format, unlike
    // GetColorSpace, which assigns to the caller's string.
    const trvutils::AQVString& GetName() const override { return name_; }
    std::uint64_t Extract(IRasterFormat* sourceFormat, const ARasterBand& source, ARasterBand* windows,
                          ARasterBand* bands, const ARasterInfo* infos) override;
    // Tests the code alone, not the filler flag: every code but RGBW32 answers true.
    bool CheckDataFormatA() const override { return dataFormat_ != kDataFormatRGBW32; }
    bool CheckDataFormatB() const override { return CheckDataFormatA(); }
    std::uint32_t GetDataFormat() const override { return dataFormat_; }
    RasterDataFormat GetRasterDataFormat() const override { return rasterDataFormat_; }
    void SelectPlanes(const ARasterBand& source, ARasterBand* windows, ARasterBand* bands) override;
    // Raises AQVBadParameterException: only formats that alternate their
    // planes tell black-and-white bands apart.
    bool IsBlackAndWhite(const ARasterBand& source) const override;
    std::uint64_t ExtractColor(IRasterFormat* sourceFormat, const ARasterBand& source, ARasterBand* windows,
                               ARasterBand* bands, const ARasterInfo* infos) override;
    std::uint64_t ExtractBlack(IRasterFormat* sourceFormat, const ARasterBand& source, ARasterBand* windows,
                               ARasterBand* bands, const ARasterInfo* infos) override;

private:
    std::uint64_t ExtractPlane(RasterPlane plane, IRasterFormat* sourceFormat, const ARasterBand& source,
                               ARasterBand* windows, const ARasterInfo* infos);

    std::uint32_t dataFormat_;
    RasterDataFormat rasterDataFormat_;
    trvutils::AQVString colorSpace_;
    trvutils::AQVString name_;
    bool hasColor_ = false;
    bool hasBlack_ = false;
    bool hasFiller_ = false;
    std::int32_t bitsPerComponent_ = 0;
    std::int32_t colorComponents_ = 0;
    // Kept apart from bitsPerComponent_ because the depths can differ, such as 1-bit black beside
    // 8-bit colour.
    std::int32_t blackBitsPerPixel_ = 0;
};

#endif
