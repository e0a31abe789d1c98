// The raster filter job's first step: the model from the queue's PPD, its
// database, printer information and job settings, the job's options applied
// and checked, the driver defaults opened and updated from the device, and
// the status machinery set up.
#include <rasterjob/ARasterFilter.h>
#include <rasterjob/JobLanguage.h>

#include "RasterFilterSteps.h"

#include <rasterjob/CustomDiscSize.h>
#include <rasterjob/CustomPaperCheck.h>
#include <rasterjob/JobSettingsCheck.h>
#include <rasterjob/JobSettingsLoad.h>
#include <queueppd/QueueDefaults.h>
#include <rasterjob/SystemColorMode.h>

#include <defaults/DriverDefaults.h>
#include <frontend/ACUPSEnvironment.h>
#include <frontend/ACUPSLogStream.h>
#include <frontend/ACupsOptions.h>
#include <printerdb/DriverDatabase.h>
#include <printerdb/IAttributeMgr.h>
#include <printerdb/IJobSettingsServer.h>
#include <printerinfo/IPrinterInformation.h>
#include <printerstatus/AStatusNotification.h>
#include <printerstatus/AStatusReporter.h>
#include <printerstatus/IPrinterStatus.h>
#include <printerstatus/IStatusInterpreter.h>

#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISettingsContainer.h>
#include <jobsettings/SettingCodeNames.h>

#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>

#include <discring/DiscRingOption.h>

#include <algorithm>
#include <clocale>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using trvutils::AQVString;
using trvutils::UTF8Text;
namespace js = com_trv_cups_disc_printer_util_1_0_0;

bool ARasterFilter::Begin()
{
    try {
        SetJobLanguage(ACUPSEnvironment::Instance().GetLanguage());
        // The rasterizer renders while the model, the databases and the
        // device's status load.
        StartRasterizerEarly();
        // The system's options become the model's before the model reads
        // the job's options (the older build reads them as it loads).
        if (!MapSystemOptions())
            return false;
        LoadModel();
        SetInternalError(kOpeningPrinterConnectionInternalError);
        OpenDriverDefaults(stdErr_);
        CheckJobSettings();
        NoteMediaSubstitution();
        UpdateDefaultsFromDevice();
        {
            std::lock_guard<std::recursive_mutex> hold(jobLock_);
            notification_ =
                std::make_unique<AStatusNotification>(stdErr_, AStatusNotification::JobEnvironment(&GetQueuePPD()));
            // A cancel that came while the model loaded is said now.
            if (cancelled_)
                notification_->ReportMessage(2, "Canceling job");
        }
        ReportIPPReasons(true);
        reporter_ = std::make_unique<AStatusReporter>(new AStatusReporterImpl(this, interpreter_, notification_.get()));
        Validate();
        monitor_.SetJobState(1);
        return true;
    } catch (std::exception const& error) {
        BeginFailed(error.what());
    } catch (...) {
        BeginFailed("");
    }
    return false;
}

// A job cancelled while the printer was still being asked about breaks
// that conversation: the cancel, not an error the user must read.
void ARasterFilter::BeginFailed(std::string const& why)
{
    ACUPSLogStream(lkDebug) << "The job cannot begin; waiting for a cancel that may follow" << std::endl;
    const bool stopping = StopFollowsSoon();
    ACUPSLogStream(stopping ? lkDebug : lkError) << "Unable to begin the job" << (why.empty() ? "" : ": ") << why
                                                 << (stopping ? " (the job is being cancelled)" : "") << std::endl;
}

bool ARasterFilter::MapSystemOptions()
{
    ACupsOptions& options = GetJob().GetOptions();
    PPDView const& ppd = GetQueuePPD();
    // A custom size is the disc of that size, in both options the page
    // size is read from; the first that asks for one decides.
    for (char const* name : {"PageSize", "media"}) {
        std::optional<CustomDiscSize> const size =
            NamesCustomSize(options.Get(name)) ? FindCustomDiscSize(&ppd, options.Get(name)) : std::nullopt;
        if (!size)
            continue;
        if (size->pageSize.empty()) {
            ACUPSLogStream(lkError) << size->message << std::endl;
            return false;
        }
        ACUPSLogStream(lkInfo) << size->message << std::endl;
        options.Set("PageSize", size->pageSize.c_str());
        options.Set("media", size->pageSize.c_str());
        break;
    }
    // A ring given as a collection (lp -o 'TRVClippingDiameters={...}')
    // reaches filters only through the job's attributes at the scheduler
    // (the start program asked already for a job it started).
    if (options.Get(discring::kOptionName) == nullptr) {
        std::string const ring =
            ringAtScheduler_ ? *ringAtScheduler_ : GetJob().GetCollectionAttribute(discring::kOptionName);
        if (!ring.empty()) {
            ACUPSLogStream(lkDebug) << "The job's " << discring::kOptionName << " at the scheduler: " << ring
                                    << std::endl;
            options.Set(discring::kOptionName, ring.c_str());
        }
    }
    std::optional<std::string> const mode =
        ColorModeOfSystemSwitch(ppd, options.Get("print-color-mode"), options.Get("TRVColorMode"));
    if (mode) {
        ACUPSLogStream(lkDebug) << "print-color-mode=" << options.Get("print-color-mode") << ": TRVColorMode=" << *mode
                                << std::endl;
        options.Set("TRVColorMode", mode->c_str());
    }
    // The queue's defaults of the options the job does not name, once the
    // system's grey switch has named its colour mode.
    for (auto const& [name, choice] :
         QueueDefaultsNotNamed(ppd, [&](char const* n) { return options.Get(n) != nullptr; })) {
        ACUPSLogStream(lkDebug) << "The queue's default " << name << "=" << choice << std::endl;
        options.Set(name.c_str(), choice.c_str());
    }
    return true;
}

void ARasterFilter::Note(std::string const& note)
{
    ACUPSLogStream(lkWarning) << note << std::endl;
    notes_.push_back(note);
}

void ARasterFilter::RememberNotes(std::vector<std::string> const& notes)
{
    for (std::string const& note : notes) {
        if (std::find(notes_.begin(), notes_.end(), note) == notes_.end())
            notes_.push_back(note);
    }
}

void ARasterFilter::RepeatNotes()
{
    for (std::string const& note : notes_)
        ACUPSLogStream(lkWarning) << note << std::endl;
}

void ARasterFilter::NoteMediaSubstitution()
{
    char const* const asked = GetJob().GetOptions().Get("MediaType");
    if (asked == nullptr || *asked == '\0' || server_ == nullptr)
        return;
    std::string const used = UTF8Text(server_->GetMediaTypeCodeName());
    if (used.empty() || used == asked)
        return;
    char const* const quality = GetJob().GetOptions().Get("OutputMode");
    Note("The media type \"" + std::string(asked) + "\" is not printed" +
         (quality != nullptr ? " at the quality \"" + std::string(quality) + "\"" : std::string()) +
         " (the printer's rules forbid it): printed as \"" + used + "\"");
}

PPDView const& ARasterFilter::GetQueuePPD()
{
    if (queuePPD_ == nullptr) {
        ACUPSEnvironment& environment = ACUPSEnvironment::Instance();
        queuePPD_ = &environment.GetQueuePPDView();
        queuePPDText_ = environment.GetQueuePPDViewText();
    }
    return *queuePPD_;
}

AQVString ARasterFilter::GetPPDAttribute(char const* keyword)
{
    char const* const value = GetQueuePPD().AttributeValue(keyword, nullptr);
    if (value == nullptr)
        throw trvutils::AQVNotFoundException((std::string("The queue's PPD has no \"") + keyword + "\"").c_str());
    return AQVString(value);
}

void ARasterFilter::LoadModel()
{
    model_ = GetPPDAttribute("TRVProductName");
    attributes_ = LoadDriverDatabase(bundle_, DriverBundleResources(bundlePath_));
    information_ = IPrinterInformation::Create(model_, attributes_);
    if (information_ == nullptr)
        throw trvutils::AQVNotReadyException("Unable to create printer information");
    LoadJobSettings();
    server_ = IJobSettingsServer::Create(jobSettings_);
    printerStatus_ = IPrinterStatus::Create(information_);
    if (server_ == nullptr || printerStatus_ == nullptr)
        throw trvutils::AQVNotReadyException("Unable to create the printer status");
    interpreter_ = CreateStatusInterpreter();
    if (interpreter_ == nullptr)
        throw trvutils::AQVNotReadyException("Unable to create the status interpreter");
}

void ARasterFilter::KeepModelToProcessEnd()
{
    if (attributes_ == nullptr)
        return;
    // A holder never deleted: what it holds is still reachable at the end.
    static auto* const kept = new std::vector<ASharedObjectPtr<IAttributeMgr>>;
    kept->emplace_back(attributes_, true);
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

void ARasterFilter::SetJobSettings(js::IJobSettings* settings)
{
    rasterfilter::ReleaseRef(jobSettings_);
    jobSettings_ = settings;
}

IStatusInterpreter* ARasterFilter::CreateStatusInterpreter()
{
    return IStatusInterpreter::Create(printerStatus_, information_, server_);
}

void ARasterFilter::ReleaseStatus()
{
    reporter_.reset();
    rasterfilter::ReleaseRef(interpreter_);
}

void ARasterFilter::SetInternalError(std::int32_t code)
{
    interpreter_->SetInternalError(code);
}

void ARasterFilter::CheckJobSettings()
{
    if (jobSettings_ == nullptr)
        return;
    ASharedObjectPtr<js::ISettingsContainer> container(BuildSettingsContainer(GetJob().GetOptions(), &GetQueuePPD()),
                                                       false);
    if (container) {
        ApplyApplicationSettings(*jobSettings_, *container);
        ValidatePaperSize();
    }
    SelectBooleanValue(*jobSettings_, js::codenames::kQVIsAutomaticAllowed, false);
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
        SetInternalError(error);
}

void ARasterFilter::UpdateDefaultsFromDevice()
{
    // The installed options the device reports become driver defaults and
    // job settings (not asked of a device over a wireless link).
    AQVString const uri = ACUPSEnvironment::Instance().GetDeviceURI();
    if (UTF8Text(uri).rfind("bluetooth:", 0) != 0)
        UpdateDriverDefaults(uri, model_, attributes_, jobSettings_);
}
