#include <classicentry/AClassicRasterFilter.h>

#include <classicentry/ClassicJobSettings.h>

#include <legacyprinterinfo/IPrinterInformation.h>
#include <legacyrender/ClassicRenderers.h>
#include <legacyutility/AJobSettings.h>
#include <ticketsettings/APDEManager.h>

#include <frontend/ACUPSLogStream.h>
#include <printerdb/IJobSettingsServer.h>
#include <printerinfo/IPrinterInformation.h>
#include <printerstatus/IStatusInterpreter.h>
#include <render/IRenderer.h>

#include <trvutils/AQVException.h>

#include <exception>

namespace classic {

namespace {

// Both builds' printer information answer this job value.
constexpr std::int32_t kJobValue = -1;
constexpr std::int32_t kRasterUnreadableError = 4;

}  // namespace

void AInterpreterJobStatus::SetInternalError(std::int32_t code)
{
    interpreter_.SetInternalError(code);
}

AClassicRasterFilter::AClassicRasterFilter(AJob const& job) : ARasterFilter(job) {}

AClassicRasterFilter::~AClassicRasterFilter()
{
    if (classicInformation_ != nullptr)
        classicInformation_->Release();
}

void AClassicRasterFilter::LoadJobSettings()
{
    classicInformation_ = ACRPrinterInformation::Create(GetModel(), GetAttributes(), nullptr);
    if (classicInformation_ == nullptr)
        throw trvutils::AQVNotReadyException("Unable to create printer information");
    // The model's settings from the user's caches folder, as the print
    // dialog keeps them.
    APDEManager manager;
    settings_ = ReadClassicJobSettings(GetJob().GetOptions(), *classicInformation_, jobState_, manager);
    IJobSettings* const engine = settings_->GetEngineSettings();
    engine->Retain();
    SetJobSettings(engine);
}

void AClassicRasterFilter::CheckJobSettings()
{
    // The options were applied and checked with the ticket; what the check
    // found goes to the status now that it exists.
    status_ = std::make_unique<AInterpreterJobStatus>(*GetInterpreter());
    status_->SetJobValue(kJobValue);
    if (jobState_.GetJobState() != 0)
        SetInternalError(jobState_.GetJobState());
}

IRenderer* AClassicRasterFilter::CreateRenderer()
{
    IJobSettingsServer& server = *GetSettingsServer();
    // The disc clipper is the page loop's own first step; the dumper
    // follows it when the job's settings ask for raw dumps.
    if (server.GetDumpRawImage())
        processors_.push_back(std::make_unique<ARasterBandDumper>());
    try {
        for (auto const& processor : processors_)
            processor->PrepareJob(GetJob());
        jobParameters_.SetJobParameters(GetJob(), server, *GetInformation());
    } catch (std::exception const& error) {
        ACUPSLogStream(lkError) << "Unable to set the job's raster parameters: " << error.what() << std::endl;
        return nullptr;
    }
    RegisterClassicRenderers();
    return ARasterFilter::CreateRenderer();
}

bool AClassicRasterFilter::PrintPages()
{
    bool const printed = ARasterFilter::PrintPages();
    for (auto const& processor : processors_)
        processor->EndJob();
    return printed;
}

void AClassicRasterFilter::ProcessBand(ARasterBand const& band)
{
    if (!pageBegun_) {
        pageBegun_ = true;
        jobParameters_.CountPage();
        for (auto const& processor : processors_)
            processor->BeginPage(*GetPage());
    }
    for (auto const& processor : processors_)
        processor->ProcessBand(band);
}

void AClassicRasterFilter::PageRendered()
{
    if (!pageBegun_)
        return;
    pageBegun_ = false;
    for (auto const& processor : processors_)
        processor->EndPage();
}

void AClassicRasterFilter::SetInternalError(std::int32_t code)
{
    if (status_)
        status_->SetInternalError(code);
    else
        ARasterFilter::SetInternalError(code);
}

void AClassicRasterFilter::RasterUnreadable()
{
    SetInternalError(kRasterUnreadableError);
}

}  // namespace classic
