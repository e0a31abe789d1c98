// The start of the printer's job: the device opened, the status reporter
// started, the pens the printer holds put into the job's settings, the wait
// for a ready printer, and the pre-filters started.
#include <rasterjob/ARasterFilter.h>

#include "RasterFilterSteps.h"

#include <frontend/ACUPSEnvironment.h>
#include <frontend/ACUPSLogStream.h>
#include <frontend/DumpUtils.h>
#include <io/IIOConnection.h>
#include <io/IPensConfig.h>
#include <printerdb/IJobSettingsServer.h>
#include <printerinfo/IPrinterInformation.h>
#include <printerstatus/AStatusReporter.h>
#include <printerstatus/IPrinterStatus.h>
#include <printerstatus/IStatusInterpreter.h>
#include <printerstatus/OpenPrinter.h>

#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/SettingCodeNames.h>

#include <trvutils/AQVException.h>

#include <chrono>
#include <exception>
#include <fcntl.h>
#include <unistd.h>
#include <mutex>
#include <thread>

using trvutils::AQVString;
using trvutils::UTF8Text;
using namespace rasterfilter;
namespace js = com_trv_cups_disc_printer_util_1_0_0;

// Turns a std::exception from any step into false, which Launch makes a failed exit. The message
// is logged only when the job is not stopping, since a stop itself surfaces here as an exception.
// Anything else thrown passes on to Launch.
bool ARasterFilter::StartJob()
{
    try {
        StartPreFilters();
        {
            // Opening and the state change share one hold of the lock, so another thread taking
            // jobLock_ does not see the device open with the old state. If OpenDevice throws, the
            // state stays as it was.
            std::lock_guard<std::recursive_mutex> hold(jobLock_);
            OpenDevice();
            // A state other than 0 also makes the Validate call below check the filter chain.
            monitor_.SetJobState(2);
        }
        // A reporter that fails to start by throwing does not end the job.
        try {
            reporter_->Start();
        } catch (...) {
        }
        try {
            information_->SetHasStatusEngine(printerStatus_->IsStatusValid());
        } catch (...) {
        }
        CheckPenConfiguration(reporter_ != nullptr);
        WaitReadyForBeginJob();
        RunPreFilters();
        Validate();
        return true;
    } catch (std::exception const& error) {
        if (!IsStopping(false))
            ACUPSLogStream(lkError) << error.what() << std::endl;
    }
    return false;
}

void ARasterFilter::OpenDevice()
{
    try {
        PrinterOpening opening;
        opening.model = model_;
        information_->GetIOInterfaceFactoryNames(opening.connectionNames);
        opening.deviceURI = ACUPSEnvironment::Instance().GetDeviceURI();
        opening.bundle = bundle_;
        opening.ioStatus = interpreter_;
        opening.server = server_;
        opening.outputFd = stdOut_;
        if (server_->GetDontSendPCLToDevice()) {
            // The printer data goes nowhere (but to the debug copy).
            int const null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            // dup2 puts /dev/null under the same descriptor number, so the outputFd stored above
            // remains right.
            if (null < 0 || ::dup2(null, stdOut_) < 0)
                throw trvutils::AQVInternalException("Unable to open /dev/null for the printer data");
            ::close(null);
            opening.type = kIOTypeUniCUPS;
        }
        teeFd_ = OpenDebugTee();
        opening.teeFd = teeFd_;
        // Stands while the open is under way; success resets it below, and a std::exception
        // replaces it with kOpenFailedError if there is an interpreter.
        SetInternalError(kOpeningPrinterConnectionInternalError);
        if (!OpenPrinterConnection(opening, connection_))
            throw trvutils::AQVNotReadyException("Unable to open the printer connection");
        SetInternalError(kNoQVInternalError);
    } catch (std::exception const&) {
        if (interpreter_ != nullptr)
            SetInternalError(kOpenFailedError);
        // Rethrown so that StartJob ends the job start.
        throw;
    }
}

bool ARasterFilter::OpenPrinterConnection(PrinterOpening const& opening, IIOConnection*& connection)
{
    return OpenPrinter(*information_, *printerStatus_, opening, connection);
}

// Returns -1 when no debug copy is wanted or none could be opened. Exceptions are swallowed, so
// trouble with the copy does not stop the printing.
int ARasterFilter::OpenDebugTee()
{
    int descriptor = -1;
    try {
        // Asked by the job's settings (never a job option) or by the
        // marker only root can place; the copy goes to the filter user's
        // private dump folder. The marker counts for one job.
        if (server_->GetPrintToDisk() || DumpUtils::IsPCLDumpRequested())
            descriptor = DumpUtils::OpenDebugPCLFile();
        ::unlink(DumpUtils::GetTempFileURL().GetSystemPath(0).GetUTF8String());
        if (descriptor >= 0)
            ACUPSLogStream(lkDebug) << "Copying the printer data to "
                                    << DumpUtils::GetFolderPath(DumpUtils::kDumpTypePCL) << "/"
                                    << DumpUtils::kPCLDumpFileName << std::endl;
    } catch (...) {
    }
    return descriptor;
}

// Looks up the configuration named in the job's settings, offers it to the printer status and
// returns what the status then holds. Without a registry, null is offered. A null result means the
// pens are not known yet.
IPensConfig* ARasterFilter::FindInstalledPenConfiguration()
{
    IPensConfig* jobs = nullptr;
    if (IPensConfigRegistry* registry = information_->GetPenConfigurationRegistry())
        jobs = registry->FindByName(server_->GetPenConfig());
    printerStatus_->UpdatePenConfig(jobs);
    return printerStatus_->GetPenConfig();
}

// With wait false the printer is asked once; otherwise it is asked again each second until an
// answer, a stop or the deadline.
void ARasterFilter::CheckPenConfiguration(bool wait)
{
    IPensConfig* installed = FindInstalledPenConfiguration();
    // The deadline is on the steady clock, so a change of the system time neither shortens nor
    // extends the wait.
    auto const deadline = SecondsFromNow(readyWaitSeconds);
    while (wait && installed == nullptr) {
        // Tested on each round, so a stop is noticed after about one second of sleep instead of at
        // the deadline. The exception leaves StartJob before the pre-filters are run.
        if (IsStopping(false))
            throw trvutils::AQVInternalException("Stopping.");
        if (std::chrono::steady_clock::now() >= deadline) {
            ACUPSLogStream(lkDebug) << "The printer's pen configuration is not known after " << readyWaitSeconds.load()
                                    << " s; going on" << std::endl;
            // Running out of time is no error: the job goes on with the pens its settings already
            // name.
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        installed = FindInstalledPenConfiguration();
    }
    if (installed == nullptr)
        return;
    // The job prints with the cartridges the printer holds.
    try {
        AQVString const name = installed->GetName();
        if (name == server_->GetPenConfig())
            return;
        js::ISetting* setting = jobSettings_->SettingFromCodeName(AQVString(js::codenames::kQVPenConfig));
        js::ISettingValue* value = setting != nullptr ? setting->FindValueByCodeName(name.GetCFString()) : nullptr;
        // A configuration the settings do not know, or do not allow, leaves the job's own choice
        // standing.
        if (value == nullptr || !setting->IsValidValue(value))
            return;
        setting->SetValue(value, true, false);
        setting->SetWeight(10000);
        // Runs after both value and weight are set, so the validation works on the finished
        // change.
        ValidateJobSettings();
        ACUPSLogStream(lkDebug) << "Pen configuration of the printer: " << UTF8Text(name) << std::endl;
    } catch (...) {
    }
}
