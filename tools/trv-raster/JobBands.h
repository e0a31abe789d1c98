// The raster filter job's band provider over the disc clipper.
#ifndef TRV_RASTER_JOBBANDS_H
#define TRV_RASTER_JOBBANDS_H

#include <frontend/ACupsOptions.h>
#include <raster/ARasterPage.h>
#include <printerinfo/IPrinterInformation.h>
#include <raster/ARasterBand.h>
#include <render/ARasterBandDiskClipper.h>

#include <trvutils/ABundle.h>
#include <trvutils/AQVString.h>
#include <trvutils/AUrl.h>

#include <memory>
#include <utility>

// The job's band provider: makes the disc clipper on the first band request
// and hands every request on to it.
class JobBands : public IRasterBandProvider {
public:
    JobBands(ARasterPage& page, const ACupsOptions& options, IPrinterInformation& info, trvutils::AQVString bundle)
        : page_(page), options_(options), info_(info), bundle_(std::move(bundle))
    {
    }
    void FillBand(ARasterBand& band, std::uint64_t maxRows) override { Clipper().FillBand(band, maxRows); }
    std::uint64_t SkipRows(std::uint64_t rows) override { return Clipper().SkipRows(rows); }
    ARasterBandDiskClipper& Clipper()
    {
        if (!clipper_) {
            const trvutils::ABundle bundle(trvutils::AUrl(bundle_, true, kCFURLPOSIXPathStyle));
            // No printer status: the tool talks to no printer.
            clipper_ = std::make_unique<ARasterBandDiskClipper>(page_, &options_, &info_, nullptr, bundle);
        }
        return *clipper_;
    }

private:
    ARasterPage& page_;
    const ACupsOptions& options_;
    IPrinterInformation& info_;
    trvutils::AQVString bundle_;
    std::unique_ptr<ARasterBandDiskClipper> clipper_;
};

#endif
