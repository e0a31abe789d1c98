// The raster filter job, step by step; each step has a file of its own:
//   ARasterFilterModel.cpp      model and settings (the job's beginning)
//   ARasterFilterDevice.cpp     device and pens (the start of the printer's job)
//   ARasterFilterWaits.cpp      waits, keep-alive and status reports
//   ARasterFilterPreFilters.cpp the pre-filter programs and the first page
//   ARasterFilterPages.cpp      the page loop
//   ARasterFilterStop.cpp       end of job and stopping
// This file holds the job's life: its making, the whole job in order, and
// the process face the filter chain sees.
#include <rasterjob/ARasterFilter.h>

#include "FirstPageAhead.h"
#include "RasterFilterSteps.h"

#include <frontend/ACUPSEnvironment.h>
#include <io/IIOConnection.h>
#include <printerdb/IAttributeMgr.h>
#include <printerdb/IJobSettingsServer.h>
#include <printerinfo/IPrinterInformation.h>
#include <printerstatus/AStatusNotification.h>
#include <printerstatus/AStatusReporter.h>
#include <printerstatus/IPrinterStatus.h>
#include <printerstatus/IStatusInterpreter.h>
#include <queueppd/PPDView.h>
#include <raster/ARasterPage.h>
#include <rasterjob/PreFilterErrorRelay.h>
#include <render/ACommandSender.h>
#include <render/IRenderer.h>

#include <jobsettings/IJobSettings.h>

#include <trvutils/AQVException.h>
#include <trvutils/AUrl.h>

#include "BuildTreeBundle.h"

#include <filesystem>
#include <signal.h>
#include <unistd.h>

using rasterfilter::ReleaseRef;
using trvutils::AQVString;
using trvutils::UTF8Text;

AQVString DriverBundlePath(AQVString const& processPath)
{
    std::filesystem::path const program = UTF8Text(processPath);
    std::filesystem::path const macos = program.parent_path();
    if (macos.filename() == "MacOS" && macos.parent_path().filename() == "Contents")
        return AQVString(macos.parent_path().parent_path().c_str());
    return AQVString(BuildTreeDriverBundle());
}

ARasterFilter::ARasterFilter(AJob const& job) : AFilter(job, ACUPSEnvironment::Instance().GetProcessPath())
{
    bundlePath_ = DriverBundlePath(ACUPSEnvironment::Instance().GetProcessPath());
    bundle_ = trvutils::ABundle(trvutils::AUrl(bundlePath_, true, kCFURLPOSIXPathStyle));
}

ARasterFilter::~ARasterFilter()
{
    ahead_.reset();
    page_.reset();
    ReleaseRef(renderer_);
    notification_.reset();
    reporter_.reset();
    ReleaseRef(interpreter_);
    sender_.reset();
    ReleaseRef(printerStatus_);
    ReleaseRef(connection_);
    ReleaseRef(server_);
    ReleaseRef(information_);
    ReleaseRef(attributes_);
    ReleaseRef(jobSettings_);
    chain_.reset();
}

int ARasterFilter::GetPID()
{
    return static_cast<int>(::getpid());
}

bool ARasterFilter::PrepareOptions(IJobSettingsServer* server, IPrinterInformation* information)
{
    return chain_ && chain_->PrepareOptions(server, information);
}

// ---- the whole job

void ARasterFilter::Launch()
{
    bool result = true;
    try {
        if (Begin()) {
            if (!IsStopping(true))
                result = StartJob();
            if (result && !IsStopping(true)) {
                if (!PrintPages())
                    result = false;
            }
            FinishDeviceJob();
            RepeatNotes();
            Cleanup();
        } else {
            // A rasterizer started before the job could begin has no reader.
            if (chain_) {
                try {
                    chain_->Terminate(SIGTERM);
                } catch (...) {
                }
            }
            result = false;
        }
        Wait();
        if (!result && GetExitReason() == 0)
            SetExitReason(1);
    } catch (...) {
        ChangeState(pstaFinished);
        SetExitReason(1);
        throw;
    }
}

void ARasterFilter::Validate()
{
    AFilter::Validate();
    if (monitor_.GetJobState() == 0)
        return;
    if (!chain_)
        throw trvutils::AQVNotReadyException("'ARasterFilter::Validate()' - inexistent filters chain");
    chain_->Validate();
}

// ---- process face

void ARasterFilter::WaitForExit()
{
    if (chain_) {
        try {
            chain_->Wait();
        } catch (...) {
        }
    }
    SetExitReason(0);
}

void ARasterFilter::SendSignal(int signal)
{
    if (chain_) {
        try {
            chain_->Terminate(signal);
        } catch (...) {
        }
    }
}

void ARasterFilter::UpdateExitReason()
{
    if (chain_ && chain_->GetState() == pstaFinished) {
        int const s = chain_->GetExitReason();
        int const signal = s & 0x7F;
        bool const failedExit = signal == 0 && ((s >> 8) & 0xFF) != 0;
        // A pre-filter still writing when a stopping job closed its pipe
        // ends by the closed pipe: that is the stop, not a failure.
        bool const stoppedPipe = signal == SIGPIPE && monitor_.GetStopLevel() > 0;
        bool const killed = signal != 0 && signal != 0x7F && signal != SIGKILL && signal != SIGTERM && !stoppedPipe;
        if (failedExit || killed) {
            SetExitReason(s);
            return;
        }
    }
    if (monitor_.GetStopLevel() >= 2 || failed_)
        SetExitReason(1);
}
