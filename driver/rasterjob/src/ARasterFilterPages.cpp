// The raster filter job's page loop: the shared page loop over the disc
// clipper's bands of the raster page, with the job's lock, its stop and its
// states; a failed part is reported and fails the job, and the later parts
// still run, so that the printer's job is ended and the device closed in
// order.
#include <rasterjob/ARasterFilter.h>

#include "FirstPageAhead.h"

#include <frontend/ACUPSLogStream.h>
#include <frontend/ACupsOptions.h>
#include <io/IIOConnection.h>
#include <printerdb/IJobSettingsServer.h>
#include <printerinfo/IPrinterInformation.h>
#include <printerstatus/AStatusNotification.h>
#include <printerstatus/AStatusReporter.h>
#include <printerstatus/IPrinterStatus.h>
#include <raster/ARasterPage.h>
#include <render/ACommandSender.h>
#include <render/ARasterBandDiskClipper.h>
#include <render/ARasterDataSourceImplCUPS.h>
#include <render/GrayBand.h>
#include <render/IRenderer.h>
#include <render/RenderPages.h>

#include <trvutils/ILockable.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace {

// Whether an 8-bit RGB band holds ink: a component below 245 (the colour
// conversion may leave white a level or two short of 255); other layouts
// count as inked (their white is not known here), and so do RGB pixels
// standing for RGBW ones (their W channel pending). Rows the page found
// white are not looked at again.
bool Inked(ARasterBand const& band)
{
    if (band.GetComponents() != 3 || band.GetBitsPerPixel() != 24 || band.GetBitOffset() != 0 ||
        band.GetPendingWhite() != nullptr)
        return true;
    std::uint64_t const bytes = band.GetWidth() * 3;
    std::uint8_t const* white = band.GetWhiteInfo();
    for (std::uint64_t y = 0; y < band.GetHeight(); ++y) {
        if (white != nullptr && white[y] == 0xFF)
            continue;
        std::uint8_t const* row = band.GetRow(y);
        if (std::find_if(row, row + bytes, [](std::uint8_t v) { return v < 245; }) != row + bytes)
            return true;
    }
    return false;
}

// The band provider of the data source: the disc clipper over the page,
// made on the first band request, once the first page header has been read
// (the clipper takes the disc diameters from it). A grey job's bands are
// made grey. It keeps whether the page's bands held ink once clipped.
class ClipperBands : public IRasterBandProvider {
public:
    ClipperBands(ARasterPage& page, ACupsOptions const& options, IPrinterInformation* information,
                 IPrinterStatus* status, trvutils::ABundle const& bundle, bool gray,
                 std::function<void(ARasterBand const&)> processBand)
        : page_(page),
          options_(options),
          information_(information),
          status_(status),
          bundle_(bundle),
          gray_(gray),
          processBand_(std::move(processBand))
    {
    }
    void FillBand(ARasterBand& band, std::uint64_t maxRows) override
    {
        if (!clipper_)
            clipper_ = std::make_unique<ARasterBandDiskClipper>(page_, &options_, information_, status_, bundle_);
        clipper_->FillBand(band, maxRows);
        if (gray_)
            MakeBandGray(band);
        if (!band.IsEmpty())
            inked_ = inked_ || Inked(band);
        processBand_(band);
    }
    // The ink of the bands since the last call, before and after masking.
    ARasterBandDiskClipper::Ink TakeInk() { return clipper_ ? clipper_->TakeInk() : ARasterBandDiskClipper::Ink(); }
    // Whether the bands since the last call held ink on the ring (rows
    // skipped unread hold none).
    bool TakeInked()
    {
        bool const inked = inked_;
        inked_ = false;
        return inked;
    }
    std::uint64_t SkipRows(std::uint64_t rows) override
    {
        if (!clipper_)
            clipper_ = std::make_unique<ARasterBandDiskClipper>(page_, &options_, information_, status_, bundle_);
        return clipper_->SkipRows(rows);
    }

private:
    ARasterPage& page_;
    ACupsOptions const& options_;
    IPrinterInformation* information_;
    IPrinterStatus* status_;
    trvutils::ABundle bundle_;
    bool gray_;
    std::function<void(ARasterBand const&)> processBand_;
    std::unique_ptr<ARasterBandDiskClipper> clipper_;
    bool inked_ = false;
};

// The job's lock as the page loop takes it.
class JobLock : public trvutils::ILockable {
public:
    explicit JobLock(std::recursive_mutex& mutex) : mutex_(mutex) {}
    bool Lock(unsigned long long timeout) override
    {
        if (timeout != kWaitForever)
            return mutex_.try_lock();
        mutex_.lock();
        return true;
    }
    int Unlock() override
    {
        mutex_.unlock();
        return 0;
    }

private:
    std::recursive_mutex& mutex_;
};

// The job's state once a step of the loop is done.
int JobStateAfter(RenderStep step)
{
    switch (step) {
    case RenderStep::kJobBegun:
        return 3;
    case RenderStep::kPageStarted:
        return 4;
    case RenderStep::kPageEnded:
        return 5;
    case RenderStep::kDataSent:
        return 6;
    case RenderStep::kJobEnded:
        break;
    }
    return 7;
}

char const* PartName(RenderPhase phase)
{
    switch (phase) {
    case RenderPhase::kBeginJob:
        return "Unable to begin the job";
    case RenderPhase::kPages:
        return "Page";
    case RenderPhase::kSendData:
        return "Sending the data";
    case RenderPhase::kEndJob:
        break;
    }
    return "Ending the job";
}

// What a user can do about a part that failed, in words, for the failures
// whose own text names only what the driver lacks; empty for the others.
std::string WhatToDo(RenderPhase phase, std::exception const& error)
{
    if (phase == RenderPhase::kBeginJob &&
        std::string(error.what()).find("Cannot determine the flow file needed") != std::string::npos)
        return "The printer did not report a serial number this driver knows, and the ink settings sent before "
               "printing depend on it: check that the printer is switched on, connected and ready, then print the "
               "job again";
    return {};
}

}  // namespace

ICommandSender* ARasterFilter::GetSender() const
{
    return sender_.get();
}

IRenderer* ARasterFilter::CreateRenderer()
{
    return IRenderer::Create(server_, sender_.get(), information_, printerStatus_, bundle_);
}

bool ARasterFilter::PrintPages()
{
    sender_ = std::make_unique<ACommandSender>(connection_->GetIOInterface(), notification_.get(), reporter_.get());
    renderer_ = CreateRenderer();
    if (renderer_ == nullptr) {
        ACUPSLogStream(lkError) << "Unable to create the renderer" << std::endl;
        return false;
    }
    ClipperBands bands(*page_, GetJob().GetOptions(), information_, printerStatus_, bundle_,
                       server_->IsGrayscaleColorMode(), [this](ARasterBand const& band) { ProcessBand(band); });
    // On every processor, as the page's rows: the rasterizer waits on the
    // pipe meanwhile.
    ARasterDataSourceImplCUPS source(&bands);
    JobLock lock(jobLock_);
    RenderPagesHooks hooks;
    hooks.stopping = [this] { return IsStopping(true); };
    hooks.printerEndsJob = [this] { return IsPrinterInError(); };
    hooks.jobLock = &lock;
    // A band may wait on the printer; the cancel path must reach it then.
    hooks.lockEachBand = false;
    hooks.stepDone = [this](RenderStep step) {
        monitor_.SetJobState(JobStateAfter(step));
        if (step == RenderStep::kJobBegun)
            Validate();
    };
    std::uint64_t pages = 0;
    hooks.pageDone = [this, &bands, &pages] {
        ++pages;
        bool const inked = bands.TakeInked();
        ARasterBandDiskClipper::Ink const ink = bands.TakeInk();
        if (!IsStopping(false)) {
            std::string const page = "Page " + std::to_string(pages);
            if (!inked)
                Note(page + " prints nothing: nothing of it lies on the disc's printable ring");
            else if (ink.onRing * 2 < ink.beforeMask)
                Note(page + " prints little of itself: " +
                     std::to_string((ink.beforeMask - ink.onRing) * 100 / ink.beforeMask) +
                     " % of its ink lies off the disc's printable ring");
        }
        PageRendered();
        ReportSupplyLevels();
    };
    // A failed part is reported and fails the job, unless the job is being
    // stopped, when parts fail by design.
    hooks.phaseFailed = [this](RenderPhase phase, std::exception const& error) {
        // A cut page fails the job only when no stop follows soon.
        if (phase == RenderPhase::kPages ? StopFollowsSoon() : IsStopping(false))
            return;
        // The scheduler keeps a job's first error line as its message: what
        // to do comes first, the failure's own words after it.
        if (std::string const advice = WhatToDo(phase, error); !advice.empty())
            ACUPSLogStream(lkError) << advice << std::endl;
        ACUPSLogStream(lkError) << PartName(phase) << ": " << error.what() << std::endl;
        failed_ = true;
    };
    RenderPages(*renderer_, source, ahead_.get(), *sender_, hooks);
    return !failed_;
}
