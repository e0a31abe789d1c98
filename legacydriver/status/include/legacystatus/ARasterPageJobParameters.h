// What the older raster page keeps of its job for the band source: the job
// and page numbers, the print quality, the converter and colour-renderer
// resolutions, and whether the Ossel tolerance is fixed by the job option
// "TRVD_FixOssel". Set once per job before the first page.
#ifndef LEGACYSTATUS_ARASTERPAGEJOBPARAMETERS_H
#define LEGACYSTATUS_ARASTERPAGEJOBPARAMETERS_H

#include <array>
#include <cstdint>

class ACupsOptions;
class AJob;
class IJobSettingsServer;
class IPrinterInformation;

namespace classic {

class ARasterPageJobParameters {
public:
    // The page number starts again at 0; resolutions are dots per inch.
    void SetJobParameters(ACupsOptions const& options, long jobID, std::int32_t printQuality,
                          std::array<double, 2> converterResolution, std::array<double, 2> colorRendererResolution);
    // The same from a job: its ID and options, the quality mode of its print
    // quality, the converter resolution and the colour renderer's input
    // resolution of its settings. Raises what the printer information raises
    // for them; the option alone may be missing or unreadable.
    void SetJobParameters(AJob const& job, IJobSettingsServer& settings, IPrinterInformation& info);
    // Called for every page header read.
    void CountPage() { ++pageNumber_; }

    // The tolerance of the colour bands' Ossel compression: by quality band
    // (up to 7, 8 to 12, above 12) either fixed (10, 18, 18) or a linear
    // function of the horizontal colour resolution, never below 0.
    std::int32_t GetOsselTolerance() const;

    long GetJobID() const { return jobID_; }
    std::uint32_t GetPageNumber() const { return pageNumber_; }
    bool IsOsselFixed() const { return osselFixed_; }
    std::array<double, 2> GetColorScale() const { return colorScale_; }

private:
    long jobID_ = 0;
    std::uint32_t pageNumber_ = 0;
    bool osselFixed_ = false;
    std::int32_t printQuality_ = 0;
    std::array<double, 2> converterResolution_{};
    std::array<double, 2> colorScale_{};
};

}  // namespace classic

#endif
