#include <rasterjob/ARasterFilter.h>

#include "FirstPageAhead.h"

#include <rasterjob/APreFilters.h>
#include <rasterjob/CustomPaperCheck.h>
#include <rasterjob/ModelPageSetup.h>
#include <rasterjob/AlarmCleanup.h>
#include <rasterjob/JobSettingsCheck.h>
#include <rasterjob/JobSettingsLoad.h>

#include <frontend/ACUPSEnvironment.h>
#include <frontend/ACUPSLogStream.h>
#include <frontend/ARasterPage.h>
#include <raster/ABucket.h>
#include <io/IIOConnection.h>
#include <io/IIOInterface.h>
#include <io/IPensConfig.h>
#include <platterline/DriverDefaults.h>
#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttributeMgr.h>
#include <printerdb/ADriverDefaults.h>
#include <printerdb/IAttributeMgr.h>
#include <printerdb/IJobSettingsServer.h>
#include <printerinfo/IPrinterInformation.h>
#include <render/ACommandSectionList.h>
#include <render/ACommandSender.h>
#include <render/ARasterBandDiskClipper.h>
#include <render/ARasterDataSourceImplCUPS.h>
#include <render/IRenderer.h>
#include <status/AStatusNotification.h>
#include <status/AStatusReporter.h>
#include <status/IPrinterStatus.h>
#include <status/IStatusInterpreter.h>

#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/ISettingsContainer.h>

#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/AUrl.h>

#include <cups/cups.h>
#include <cups/ppd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <sys/select.h>
#include <thread>
#include <unistd.h>

#ifndef TRV_DRIVER_BUNDLE
#define TRV_DRIVER_BUNDLE ""
#endif

using trvutils::AQVString;
namespace js = com_trv_cups_disc_printer_util_1_0_0;

namespace {

std::string Text(AQVString const& s)
{
    char const* utf8 = s.GetUTF8String();
    return utf8 != nullptr ? utf8 : "";
}

template <typename T>
void ReleaseRef(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

// How long a page that ended early waits for a cancel that may have cut it.
constexpr std::uint64_t kCutPageStopWaitMicroseconds = 2 * 1000 * 1000;

// The waits' limits of this process's jobs.
std::atomic<int> readyWaitSeconds{ARasterFilter::kReadyWaitSeconds};
std::atomic<int> endOfJobWaitSeconds{ARasterFilter::kEndOfJobWaitSeconds};
std::atomic<int> keepAliveSeconds{ARasterFilter::kKeepAliveSeconds};

std::chrono::steady_clock::time_point SecondsFromNow(std::atomic<int> const& seconds)
{
    return std::chrono::steady_clock::now() + std::chrono::seconds(seconds.load());
}

// The band provider of the data source: the disc clipper over the page,
// made on the first band request, once the first page header has been read
// (the clipper takes the disc diameters from it).
class ClipperBands : public IRasterBandProvider {
public:
    ClipperBands(ARasterPage& page, ACupsOptions const& options, IPrinterInformation* information,
                 IPrinterStatus* status, trvutils::ABundle const& bundle)
        : page_(page), options_(options), information_(information), status_(status), bundle_(bundle)
    {
    }
    void FillBand(ARasterBand& band, std::uint64_t maxRows) override
    {
        if (!clipper_)
            clipper_ = std::make_unique<ARasterBandDiskClipper>(page_, &options_, information_, status_, bundle_);
        clipper_->FillBand(band, maxRows);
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
    std::unique_ptr<ARasterBandDiskClipper> clipper_;
};

}  // namespace

AQVString DriverBundlePath(AQVString const& processPath)
{
    std::filesystem::path const program = Text(processPath);
    std::filesystem::path const macos = program.parent_path();
    if (macos.filename() == "MacOS" && macos.parent_path().filename() == "Contents")
        return AQVString(macos.parent_path().parent_path().c_str());
    return AQVString(TRV_DRIVER_BUNDLE);
}

void ARasterFilter::SetWaitLimits(WaitLimits const& limits)
{
    readyWaitSeconds = limits.readySeconds;
    endOfJobWaitSeconds = limits.endOfJobSeconds;
    keepAliveSeconds = limits.keepAliveSeconds;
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
            Cleanup();
        } else {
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

bool ARasterFilter::Begin()
{
    try {
        ::setlocale(LC_MESSAGES, "");
        LoadModel();
        interpreter_->SetInternalError(kOpeningPrinterConnectionInternalError);
        OpenDriverDefaults(stdErr_);
        CheckJobSettings();
        UpdateDefaultsFromDevice();
        notification_ = std::make_unique<AStatusNotification>(stdErr_, AStatusNotification::JobEnvironment());
        ReportIPPReasons(true);
        reporter_ = std::make_unique<AStatusReporter>(
            new AStatusReporterImpl(this, interpreter_, notification_.get()));
        Validate();
        monitor_.SetJobState(1);
        return true;
    } catch (std::exception const& error) {
        ACUPSLogStream(lkError) << "Unable to begin the job: " << error.what() << std::endl;
    } catch (...) {
        ACUPSLogStream(lkError) << "Unable to begin the job" << std::endl;
    }
    return false;
}

AQVString ARasterFilter::GetPPDAttribute(char const* keyword)
{
    ppd_file_t* ppd = ACUPSEnvironment::Instance().GetPPD();
    ppd_attr_t* attr = ppd != nullptr ? ppdFindAttr(ppd, keyword, nullptr) : nullptr;
    if (attr == nullptr || attr->value == nullptr)
        throw trvutils::AQVNotFoundException("Attribute not found in ppd");
    return AQVString(attr->value);
}

void ARasterFilter::LoadModel()
{
    model_ = GetPPDAttribute("TRVProductName");
    std::filesystem::path const xmldata =
        std::filesystem::path(Text(bundlePath_)) / "Contents/Resources/XMLData";
    attributes_ = AAttributeMgr::Create();
    AKorvathAttribLoadPolicy policy(AKorvathAttribLoadPolicy::kCodeBaseTessik, 1);
    attributes_->Load(AQVString(xmldata.c_str()), kLoadTypeFull, policy, AQVString("Printers"));
    attributes_->SetVariable(AQVString("$pm-res$"),
                             AQVString((std::filesystem::path(Text(bundlePath_)) / "Contents/Resources")
                                           .c_str()));
    information_ = IPrinterInformation::Create(model_, attributes_);
    if (information_ == nullptr)
        throw trvutils::AQVNotReadyException("Unable to create printer information");
    LoadJobSettings();
    server_ = IJobSettingsServer::Create(jobSettings_);
    printerStatus_ = IPrinterStatus::Create(information_);
    if (server_ == nullptr || printerStatus_ == nullptr)
        throw trvutils::AQVNotReadyException("Unable to create the printer status");
    interpreter_ = IStatusInterpreter::Create(printerStatus_, information_, server_);
    if (interpreter_ == nullptr)
        throw trvutils::AQVNotReadyException("Unable to create the status interpreter");
}

void ARasterFilter::LoadJobSettings()
{
    // A PPD without a cache name gets the settings of the description too.
    AQVString cache;
    try {
        cache = GetPPDAttribute("TRVSettingsCache");
    } catch (trvutils::AQVNotFoundException const&) {
    }
    jobSettings_ = ::LoadJobSettings(cache, bundle_, *information_, *attributes_);
}

void ARasterFilter::CheckJobSettings()
{
    if (jobSettings_ == nullptr)
        return;
    ASharedObjectPtr<js::ISettingsContainer> container(
        BuildSettingsContainer(GetJob().GetOptions(), ACUPSEnvironment::Instance().GetPPD()), false);
    if (container) {
        ApplyApplicationSettings(*jobSettings_, *container);
        ValidatePaperSize();
    }
    SelectBooleanValue(*jobSettings_, "QVIsAutomaticAllowed", false);
    ValidateJobSettings();
    RewriteCustomPaperRects(*jobSettings_, *information_, GetJob().GetTitle());
}

void ARasterFilter::ValidateJobSettings()
{
    if (!jobSettings_->MakeValid(true, true, nullptr))
        throw trvutils::AQVNotFoundException("Cannot validate IJobSettings");
}

void ARasterFilter::ValidatePaperSize()
{
    // Paper problems do not stop the job: the status interpreter reports them.
    std::int32_t const error = CheckPaperSize(*jobSettings_, *information_);
    if (error != kNoQVInternalError)
        interpreter_->SetInternalError(error);
}

void ARasterFilter::UpdateDefaultsFromDevice()
{
    // The installed options the device reports become driver defaults and
    // job settings (not asked of a device over a wireless link).
    AQVString const uri = ACUPSEnvironment::Instance().GetDeviceURI();
    if (Text(uri).rfind("bluetooth:", 0) != 0)
        UpdateDriverDefaults(uri, model_, attributes_, jobSettings_);
}

bool ARasterFilter::StartJob()
{
    try {
        {
            std::lock_guard<std::recursive_mutex> hold(jobLock_);
            OpenDevice();
            monitor_.SetJobState(2);
        }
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
        NameList names;
        information_->GetIOInterfaceFactoryNames(names);
        AQVString const uri = ACUPSEnvironment::Instance().GetDeviceURI();
        connection_ = ACRIOConnection::CreateForPrinter(model_, uri, names, bundle_);
        if (connection_ == nullptr)
            throw trvutils::AQVNotReadyException("Unable to open the printer connection");
        AQVString const className = information_->GetClassName(connection_->GetIOInterfaceFactoryRole());
        connection_->CreateIOInterface(ABucket(), className, interpreter_);
        printerStatus_->Init(connection_, information_, server_);
        interpreter_->SetInternalError(kOpeningPrinterConnectionInternalError);
        ABucket parameters;
        parameters.Set("IODeviceURIKey", uri);
        parameters.Set("IOStdOutFdKey", stdOut_);
        parameters.Set("IOTeeOutFdKey", -1);
        connection_->Open(parameters);
        interpreter_->SetInternalError(kNoQVInternalError);
    } catch (std::exception const&) {
        if (interpreter_ != nullptr)
            interpreter_->SetInternalError(kOpenFailedError);
        throw;
    }
}

IPensConfig* ARasterFilter::FindInstalledPenConfiguration()
{
    IPensConfig* jobs = nullptr;
    if (IPensConfigRegistry* registry = information_->GetPenConfigurationRegistry())
        jobs = registry->FindByName(server_->GetPenConfig());
    printerStatus_->UpdatePenConfig(jobs);
    return printerStatus_->GetPenConfig();
}

void ARasterFilter::CheckPenConfiguration(bool wait)
{
    IPensConfig* installed = FindInstalledPenConfiguration();
    auto const deadline = SecondsFromNow(readyWaitSeconds);
    while (wait && installed == nullptr) {
        if (IsStopping(false))
            throw trvutils::AQVInternalException("Stopping.");
        if (std::chrono::steady_clock::now() >= deadline) {
            ACUPSLogStream(lkDebug) << "The printer's pen configuration is not known after "
                                    << readyWaitSeconds.load() << " s; going on" << std::endl;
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
        js::ISetting* setting = jobSettings_->SettingFromCodeName(AQVString("QVPenConfig"));
        js::ISettingValue* value = setting != nullptr ? setting->FindValueByCodeName(name.GetCFString()) : nullptr;
        if (value == nullptr || !setting->IsValidValue(value))
            return;
        setting->SetValue(value, true, false);
        setting->SetWeight(10000);
        ValidateJobSettings();
        ACUPSLogStream(lkDebug) << "Pen configuration of the printer: " << Text(name) << std::endl;
    } catch (...) {
    }
}

void ARasterFilter::WaitReadyForBeginJob()
{
    try {
        interpreter_->UpdateStatus();
        auto const deadline = SecondsFromNow(readyWaitSeconds);
        while (!IsStopping(false) && !interpreter_->IsPrinterReadyForJob()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ACUPSLogStream(lkDebug) << "The printer is not ready after " << readyWaitSeconds.load()
                                        << " s; going on" << std::endl;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    } catch (...) {
    }
}

void ARasterFilter::WaitWhilePrinterBusy()
{
    if (!reporter_)
        return;
    try {
        // A recoverable error is reported first, then waited out (the user
        // mends it, or cancels the job).
        interpreter_->UpdateStatus();
        while (interpreter_->IsRecoverableErrorPending()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (IsStopping(false) || reporter_->GetLastStatusInfo().GetErrorCode() != 0)
                break;
        }
        APrinterStatusInfo last = reporter_->GetLastStatusInfo();
        while (!IsStopping(false) && last.GetErrorCode() != 0 && last.GetEventType() == 4) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            last = reporter_->GetLastStatusInfo();
        }
    } catch (...) {
    }
}

void ARasterFilter::WaitForRasterInput()
{
    // Polled each second for a cancel; the printer gets a keep-alive command
    // each time the pre-filters keep it waiting for the keep-alive interval.
    auto keepAlive = SecondsFromNow(keepAliveSeconds);
    while (!IsStopping(false)) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(stdIn_, &readable);
        timeval timeout{1, 0};
        int const n = ::select(stdIn_ + 1, &readable, nullptr, nullptr, &timeout);
        if (n != 0 && !(n < 0 && errno == EINTR))
            break;
        if (std::chrono::steady_clock::now() >= keepAlive) {
            SendKeepAlive();
            keepAlive = SecondsFromNow(keepAliveSeconds);
        }
    }
}

void ARasterFilter::SendKeepAlive()
{
    try {
        trvutils::ABuffer const command = information_->GetPDLCommand(information_->GetKeepAliveCommandName());
        if (command.size() == 0 || connection_ == nullptr)
            return;
        if (!sender_)
            sender_ =
                std::make_unique<ACommandSender>(connection_->GetIOInterface(), notification_.get(), reporter_.get());
        ACommandSectionList list;
        list.Append(command);
        sender_->Send(list);
        sender_->Flush(true);
        ACUPSLogStream(lkDebug) << "Sent the keep-alive command" << std::endl;
    } catch (trvutils::AQVNotFoundException const&) {
        ACUPSLogStream(lkDebug) << "No keep-alive command for the model" << std::endl;
    } catch (std::exception const& error) {
        ACUPSLogStream(lkDebug) << "Keep-alive command not sent: " << error.what() << std::endl;
    }
}

void ARasterFilter::CopyStdinToTempFile()
{
    if (!GetJob().GetFileName().IsEmpty())
        return;
    char name[1024] = {0};
    int const fd = cupsTempFd(name, sizeof name);
    tempPath_ = AQVString();
    if (fd >= 0) {
        AlarmCleanup::SetTemporaryFile(name);
        char buffer[4096];
        ssize_t got = 0;
        bool ok = true;
        while (ok && (got = ::read(stdIn_, buffer, sizeof buffer)) != 0) {
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            for (ssize_t done = 0; done < got;) {
                ssize_t const put = ::write(fd, buffer + done, static_cast<std::size_t>(got - done));
                if (put < 0 && errno == EINTR)
                    continue;
                if (put <= 0) {
                    ok = false;
                    break;
                }
                done += put;
            }
        }
        ::close(fd);
        if (ok && got == 0) {
            tempPath_ = AQVString(name);
        } else {
            // Nothing half-copied stays behind.
            ::unlink(name);
            AlarmCleanup::SetTemporaryFile(nullptr);
        }
    }
    if (tempPath_.IsEmpty()) {
        std::string const message = "Cannot save stdin data to temporary file \"\"";
        ACUPSLogStream(lkError) << message << std::endl;
        throw trvutils::AQVInternalException(message.c_str());
    }
    ACUPSLogStream(lkDebug) << "copying stdin data to temp print file \"" << Text(tempPath_) << "\"" << std::endl;
    SetFileName(tempPath_);
}

AFilterChain* ARasterFilter::CreateFilterChain(bool& skip)
{
    auto chain = std::make_unique<AFilterChain>();
    if (!skip) {
        if (AImager* imager = AImager::Create(GetJob()))
            chain->AddFilter(imager);
        else
            skip = true;
    }
    ARasterizer* rasterizer = ARasterizer::Create(GetJob());
    if (rasterizer == nullptr)
        throw trvutils::AQVNotReadyException("Unable to create filters chain");
    chain->AddFilter(rasterizer);
    chain->SetFileName(GetFileName());
    return chain.release();
}

void ARasterFilter::RunPreFilters()
{
    CopyStdinToTempFile();
    bool skip = !information_->IsDigitalPhoto();
    for (;;) {
        int const original = ::fcntl(stdIn_, F_DUPFD_CLOEXEC, 0);
        {
            std::lock_guard<std::recursive_mutex> hold(jobLock_);
            if (chain_)
                chain_->Wait();
            chain_.reset(CreateFilterChain(skip));
            chain_->PrepareOptions(server_, information_);
            if (chain_->GetFilters().empty())
                throw trvutils::AQVNotReadyException("Unable to create filters chain");
            chain_->Start(stdIn_, stdOut_, stdErr_);
            AlarmCleanup::SetChildren(*chain_);
        }
        if (original >= 0)
            ::close(original);
        WaitWhilePrinterBusy();
        ReportSupplyLevels();
        WaitForRasterInput();
        if (IsStopping(true))
            return;
        page_ = std::make_unique<ARasterPage>();
        ASharedObjectPtr<IRasterFormat> deviceFormat;  // borrowed by the setup until Init
        ARasterPageSetup setup = ModelPageSetup(*information_, *server_, deviceFormat);
        setup.jobId = GetJob().GetJobId();
        setup.stopRequested = [this] { return IsStopping(false); };
        page_->Init(setup, stdIn_);
        if (page_->OpenRaster()) {
            // A stream without a single page header is no raster either; a
            // header the page refuses raises and fails the job.
            ahead_ = std::make_unique<FirstPageAhead>(*page_);
            if (ahead_->ReadFirstPage())
                return;
        }
        if (IsStopping(true))
            return;
        if (skip)
            break;
        ACUPSLogStream(lkDebug) << "Skipping pre-filter for job" << std::endl;
        skip = true;
    }
    cancelled_ = true;
    Cancel(2);
    ACUPSLogStream(lkError) << "Unable to open CUPS raster for reading" << std::endl;
    throw trvutils::AQVInternalException("Unable to open CUPS raster for reading");
}

bool ARasterFilter::PrintPages()
{
    sender_ = std::make_unique<ACommandSender>(connection_->GetIOInterface(), notification_.get(), reporter_.get());
    renderer_ = IRenderer::Create(server_, sender_.get(), information_, printerStatus_, bundle_);
    if (renderer_ == nullptr) {
        ACUPSLogStream(lkError) << "Unable to create the renderer" << std::endl;
        return false;
    }
    ClipperBands bands(*page_, GetJob().GetOptions(), information_, printerStatus_, bundle_);
    ARasterDataSourceImplCUPS source(&bands);
    // A failed step is reported and fails the job (unless the job is being
    // stopped, when steps fail by design); the later steps still run, so
    // that the printer's job is ended and the device closed in order.
    auto failedStep = [this](char const* step, std::exception const& error) {
        if (IsStopping(false))
            return;
        ACUPSLogStream(lkError) << step << ": " << error.what() << std::endl;
        failed_ = true;
    };
    try {
        std::lock_guard<std::recursive_mutex> hold(jobLock_);
        renderer_->StartJob();
        monitor_.SetJobState(3);
    } catch (std::exception const& error) {
        failedStep("Unable to begin the job", error);
        return !failed_;
    }
    try {
        while (!IsStopping(true)) {
            {
                std::lock_guard<std::recursive_mutex> hold(jobLock_);
                if (!source.StartPage(ahead_.get()))
                    break;
                renderer_->StartPage();
                monitor_.SetJobState(4);
            }
            while (!IsStopping(true) && !source.IsLastBand())
                renderer_->ProcessOneSystemBand(&source);
            {
                std::lock_guard<std::recursive_mutex> hold(jobLock_);
                if (!sender_->IsCancelled())
                    renderer_->EndPage();
                source.EndPage(IsStopping(true));
                monitor_.SetJobState(5);
            }
            ReportSupplyLevels();
        }
    } catch (std::exception const& error) {
        // CUPS cancels a job by signalling its filters together: the
        // pre-filters' raster may be cut before the signal reaches this
        // process. A cut page fails the job only when no stop follows soon.
        monitor_.TimedWaitForStopLevel(1, kCutPageStopWaitMicroseconds);
        failedStep("Page", error);
    }
    try {
        // Everything queued is written; a cancel that was no printer error
        // still lets the end-of-job commands out.
        if (!sender_->IsCancelled())
            sender_->Flush(true);
        std::lock_guard<std::recursive_mutex> hold(jobLock_);
        if (sender_->IsCancelled() && !IsPrinterInError())
            sender_->ClearCancel();
        monitor_.SetJobState(6);
    } catch (std::exception const& error) {
        failedStep("Sending the data", error);
    }
    try {
        std::lock_guard<std::recursive_mutex> hold(jobLock_);
        if (sender_->WasPurged())
            renderer_->EndPage();
        if (!IsPrinterInError())
            renderer_->EndJob();
        monitor_.SetJobState(7);
    } catch (std::exception const& error) {
        failedStep("Ending the job", error);
    }
    return !failed_;
}

void ARasterFilter::FinishDeviceJob()
{
    ReportIPPReasons(false);
    try {
        if (sender_) {
            if (IsPrinterInError()) {
                if (connection_ != nullptr && connection_->GetIOInterface() != nullptr)
                    connection_->GetIOInterface()->Abort();
                sender_->Stop();
            } else {
                sender_->Flush(true);
                sender_->Stop();
                WaitWhileReporting();
                connection_->Close();
            }
        } else if (connection_ != nullptr && !IsPrinterInError()) {
            connection_->Close();
        }
    } catch (std::exception const& error) {
        if (!IsStopping(false)) {
            ACUPSLogStream(lkError) << error.what() << std::endl;
            failed_ = true;
        }
    }
    sender_.reset();
    ReleaseRef(renderer_);
    monitor_.SetJobState(8);
}

void ARasterFilter::Cleanup()
{
    ::close(stdIn_);
    if (IsStopping(false) && chain_) {
        try {
            chain_->Terminate(SIGTERM);
        } catch (...) {
        }
    }
    if (chain_) {
        try {
            chain_->Wait();
        } catch (...) {
        }
    }
    if (reporter_) {
        if (monitor_.GetStopLevel() == 2 && !cancelled_) {
            reporter_->ReleaseBlockedReport();
            monitor_.RaiseStopLevel(3);
            monitor_.TimedWaitForStopLevel(4, 10000000);
        }
        reporter_.reset();
    }
    ReleaseRef(connection_);
    ReportIPPReasons(false);
    ADriverDefaults::Instance().Commit();
    if (!tempPath_.IsEmpty()) {
        ::unlink(tempPath_.GetUTF8String());
        AlarmCleanup::SetTemporaryFile(nullptr);
    }
    monitor_.SetJobState(9);
}

void ARasterFilter::WaitWhileReporting()
{
    try {
        interpreter_->UpdateStatus();
        // A busy printer (a recoverable error pending) keeps the job, and
        // its status reports, going up to the end-of-job limit; reporting
        // alone up to 30 s.
        auto const deadline = SecondsFromNow(endOfJobWaitSeconds);
        int count = 30;
        bool goOn = interpreter_->ShouldContinueReportStatus();
        bool busy = interpreter_->IsRecoverableErrorPending();
        while (!IsStopping(false) && count > 0) {
            if (busy)
                count = 30;
            else if (goOn)
                --count;
            else
                break;
            if (std::chrono::steady_clock::now() >= deadline) {
                ACUPSLogStream(lkDebug) << "The printer kept the job waiting for " << endOfJobWaitSeconds.load()
                                        << " s; going on" << std::endl;
                break;
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
            goOn = interpreter_->ShouldContinueReportStatus();
            busy = interpreter_->IsRecoverableErrorPending();
        }
    } catch (...) {
    }
}

void ARasterFilter::ReportSupplyLevels()
{
    try {
        if (notification_ && ACUPSEnvironment::Instance().GetCUPSVersion() >= 0x120)
            notification_->WriteRawText(interpreter_->GetReportLevels());
    } catch (...) {
    }
}

void ARasterFilter::ReportIPPReasons(bool all)
{
    if (!notification_ || information_ == nullptr)
        return;
    ReasonList reasons;
    try {
        if (all)
            information_->GetAllStatusReasons(reasons);
        else
            information_->GetReportableStatusReasons(reasons);
        notification_->ClearReasons(reasons);
    } catch (...) {
    }
    for (IIPPReason* reason : reasons) {
        if (reason != nullptr)
            reason->Release();
    }
}

// ---- cancellation

bool ARasterFilter::IsPrinterInError()
{
    if (interpreter_ == nullptr)
        return false;
    try {
        int const type = interpreter_->GetStatusInfo().GetEventType();
        return type == 4 || type == 5;
    } catch (...) {
        return false;
    }
}

void ARasterFilter::Cancel(int origin)
{
    std::lock_guard<std::recursive_mutex> hold(jobLock_);
    bool inError = true;
    int level = 2;
    if (origin != 2) {
        inError = IsPrinterInError();
        // A repeated cancel from CUPS writes nothing and keeps the alarm.
        if (origin == 0 && !cancelled_) {
            cancelled_ = true;
            if (notification_)
                notification_->ReportMessage(2, "Canceling job");
            int timeout = 10;
            try {
                if (information_ != nullptr && information_->GetCompleteCancelingSequenceTimeout() > 0)
                    timeout = information_->GetCompleteCancelingSequenceTimeout();
            } catch (...) {
            }
            ::alarm(static_cast<unsigned>(timeout));
        }
        level = inError ? 2 : (origin <= 1 ? 1 : 0);
    }
    if (!monitor_.RaiseStopLevel(level))
        return;
    int const state = monitor_.GetJobState();
    if (state == 2) {
        if (chain_) {
            try {
                chain_->Terminate(SIGTERM);
            } catch (...) {
            }
        }
    } else if (state >= 3 && state <= 5) {
        if (sender_)
            sender_->Cancel();
        if (connection_ != nullptr && connection_->GetIOInterface() != nullptr)
            connection_->GetIOInterface()->DeliverCancelSignal(inError);
        if (renderer_ != nullptr)
            renderer_->Cancel(inError);
    }
}

bool ARasterFilter::IsStopping(bool waitOnError)
{
    if (monitor_.GetStopLevel() == 0 && waitOnError && reporter_ && interpreter_ != nullptr) {
        bool fatal = false;
        try {
            fatal = interpreter_->GetStatusInfo().GetEventType() == 5;
        } catch (...) {
        }
        if (fatal) {
            reporter_->Start();
            monitor_.WaitForStopLevel(2);
        }
    }
    return monitor_.GetStopLevel() != 0;
}

void ARasterFilter::OnSignal(int signal)
{
    if (signal != SIGTERM)
        return;
    if (monitor_.GetStopLevel() == 3) {
        monitor_.RaiseStopLevel(4);
        return;
    }
    Cancel(0);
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
        bool const killed = signal != 0 && signal != 0x7F && signal != SIGKILL && signal != SIGTERM;
        if (failedExit || killed) {
            SetExitReason(s);
            return;
        }
    }
    if (monitor_.GetStopLevel() >= 2 || failed_)
        SetExitReason(1);
}
