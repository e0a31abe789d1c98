// The band provider between the CUPS raster page and the rest of the page
// pipeline: hands on the page's bands with everything outside the printable
// ring of the disc (the hole and the area around the rim) painted white.
// The ring is settled when the clipper is made, from the first page, and
// stays for every page of the job; it never reaches past a page's disc.
#ifndef RENDER_ARASTERBANDDISKCLIPPER_H
#define RENDER_ARASTERBANDDISKCLIPPER_H

#include <raster/ADiscMask.h>
#include <raster/ARasterBand.h>

#include <trvutils/ABundle.h>

#include <cstdint>

class ACupsOptions;
class ARasterPage;
class IPrinterInformation;
class IPrinterStatus;

class ARasterBandDiskClipper : public IRasterBandProvider {
public:
    // Where the ring's diameters came from.
    enum class DiameterSource {
        kPageHeader,     // cupsInteger[1] (outer) and cupsInteger[2] (inner)
        kPlugIn,         // the device-management plug-in, for the printer's URI
        kModelDefaults,  // the model's default diameters
    };

    // Takes the ring from the page's current header, the job's disc-ring
    // option (discring::kOptionName), the plug-in of driverBundle (asked for
    // the printer status's device URI) and the model's defaults; masks only when
    // the model asks for disc clipping. Options, information and status may
    // be null; nothing is retained. The model's missing default diameters,
    // when needed, raise from printer information.
    ARasterBandDiskClipper(ARasterPage& page, const ACupsOptions* options, IPrinterInformation* information,
                           IPrinterStatus* status,
                           const trvutils::ABundle& driverBundle = trvutils::ABundle::MainBundle());

    // The page's next rows (at most 128 of them, whatever maxRows asks),
    // masked to the ring. The page is told what the mask paints wholly
    // white, whose colours it then need not convert.
    void FillBand(ARasterBand& band, std::uint64_t maxRows) override;
    // Drops whole bands of the page's next rows, unread and unmasked.
    std::uint64_t SkipRows(std::uint64_t rows) override;

    bool IsClipping() const { return clipEnabled_; }
    // Radii in millimetres, the outer one the larger, as settled for the job:
    // a missing (0) diameter is the model's default, a swapped pair is put in
    // order, an empty ring is refused for the model's defaults. Each page is
    // masked with this ring held within the page's disc.
    float GetOuterRadius() const { return outerRadius_; }
    float GetInnerRadius() const { return innerRadius_; }
    DiameterSource GetDiameterSource() const { return source_; }

    // A page's ink before and after its masking, counted on a sample of its
    // pixels (every fourth pixel of every fourth row) of 8-bit RGB bands;
    // none for other layouts and for bands not masked.
    struct Ink {
        std::uint64_t beforeMask = 0;
        std::uint64_t onRing = 0;
    };
    // The ink counted since the last call.
    Ink TakeInk();

    // The rows the clipper asks the page for at once.
    static constexpr std::uint64_t kBandRows = 128;

private:
    bool TakePlugInDiameters(IPrinterStatus* status, const trvutils::ABundle& driverBundle);
    // The mask of the current page: the ring held within the page's disc.
    ADiscMask PageMask();

    ARasterPage& page_;
    bool clipEnabled_ = false;
    float outerRadius_ = 0;
    float innerRadius_ = 0;
    DiameterSource source_ = DiameterSource::kPageHeader;
    // What the model's ring leaves of a full-size disc (tenths of a
    // millimetre, both edges); a ring past a smaller page's disc keeps it.
    double rim_ = 0;
    bool toldDisc_ = false;
    Ink ink_;
};

#endif
