// What the older raster page keeps of its job for the band source: the job
// and page numbers, the raster data format, what the renderer wants of its
// bands, whether the Ossel compression applies and whether the job option
// "TRVD_FixOssel" fixes its tolerance, the print quality, the converter
// resolution and the colour and black planes' scales, the band height, the
// paper's extra skip and overspray, and the physical media rectangles. Set
// once per job before the first page.
#ifndef LEGACYSTATUS_ARASTERPAGEJOBPARAMETERS_H
#define LEGACYSTATUS_ARASTERPAGEJOBPARAMETERS_H

#include <PrintCore/PMDefinitions.h>

#include <array>
#include <cstdint>

class ACupsOptions;
class AJob;
class IJobSettingsServer;
class IPrinterInformation;
class IRenderer;

namespace classic {

class ARasterPageJobParameters {
public:
    // The page number starts again at 0; resolutions are dots per inch.
    void SetJobParameters(ACupsOptions const& options, long jobID, std::int32_t printQuality,
                          std::array<double, 2> converterResolution, std::array<double, 2> colorRendererResolution);
    // The same from a job and its renderer: the job's ID and options, the
    // quality mode of its print quality, its converter and plane
    // resolutions, raster data format, band height, and the extra skip and
    // overspray of its physical paper size; the renderer's wishes. Raises
    // what the printer information and the settings raise for them, keeping
    // what was stored before; the option alone may be missing or unreadable.
    void SetJobParameters(AJob const& job, IJobSettingsServer& settings, IPrinterInformation& info,
                          IRenderer const& renderer);
    // Called for every page header read.
    void CountPage() { ++pageNumber_; }

    // The tolerance of the colour bands' Ossel compression: by quality band
    // (up to 7, 8 to 12, above 12) either fixed (10, 18, 18) or a linear
    // function of the horizontal colour resolution, never below 0.
    std::int32_t GetOsselTolerance() const;

    long GetJobID() const { return jobID_; }
    std::uint32_t GetPageNumber() const { return pageNumber_; }
    std::uint32_t GetRasterDataFormat() const { return rasterDataFormat_; }
    bool WantsWhiteInfo() const { return wantsWhiteInfo_; }
    std::uint32_t GetWidthGranularity() const { return widthGranularity_; }
    // False for a model whose description says "skip-ossel".
    bool OsselApplies() const { return osselApplies_; }
    bool IsOsselFixed() const { return osselFixed_; }
    std::array<double, 2> GetConverterResolution() const { return converterResolution_; }
    std::array<double, 2> GetColorScale() const { return colorScale_; }
    std::array<double, 2> GetBlackScale() const { return blackScale_; }
    std::uint32_t GetBandHeight() const { return bandHeight_; }
    std::uint32_t GetBandHeightMultiple() const { return bandHeightMultiple_; }
    // In 1/2400 inch: top and left extra skip (bottom and right 0), and the
    // overspray at the job's overspray scale.
    PMRect GetExtraSkip() const { return extraSkip_; }
    PMRect GetOverspray() const { return overspray_; }
    // In points: the physical page, then the physical paper.
    PMRect GetPhysicalPageRect() const { return pageRect_; }
    PMRect GetPhysicalPaperRect() const { return paperRect_; }

private:
    long jobID_ = 0;
    std::uint32_t pageNumber_ = 0;
    std::uint32_t rasterDataFormat_ = 0;
    bool wantsWhiteInfo_ = false;
    std::uint32_t widthGranularity_ = 1;
    bool osselApplies_ = false;
    bool osselFixed_ = false;
    std::int32_t printQuality_ = 0;
    std::array<double, 2> converterResolution_{};
    std::array<double, 2> colorScale_{};
    std::array<double, 2> blackScale_{};
    std::uint32_t bandHeight_ = 0;
    std::uint32_t bandHeightMultiple_ = 0;
    PMRect extraSkip_{};
    PMRect overspray_{};
    PMRect pageRect_{};
    PMRect paperRect_{};
};

}  // namespace classic

#endif
