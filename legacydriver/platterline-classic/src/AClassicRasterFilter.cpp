#include <classicentry/AClassicRasterFilter.h>

#include <classicentry/ClassicJobSettings.h>

#include <legacyprinterinfo/IPrinterInformation.h>
#include <legacyrender/ClassicRenderers.h>
#include <legacystatus/AStatusInterpreter.h>
#include <legacyutility/AJobSettings.h>
#include <legacyutility/AEnumeratedValueType.h>
#include <legacyutility/SettingCodeNames.h>
#include <legacyutility/Variant.h>
#include <ticketsettings/APDEManager.h>

#include <frontend/ACUPSLogStream.h>
#include <printerdb/IJobSettingsServer.h>
#include <printerinfo/IPrinterInformation.h>
#include <printerstatus/IStatusInterpreter.h>
#include <printerstatus/OpenPrinter.h>
#include <render/IRenderer.h>

#include <trvutils/AQVException.h>

#include <exception>

namespace classic {

AClassicRasterFilter::AClassicRasterFilter(AJob const& job) : ARasterFilter(job) {}

AClassicRasterFilter::~AClassicRasterFilter()
{
    // The job's interpreter is the status's own.
    ReleaseStatus();
    status_.reset();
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

::IStatusInterpreter* AClassicRasterFilter::CreateStatusInterpreter()
{
    status_ = std::make_unique<AJobStatus>(*GetInformation());
    ::IStatusInterpreter& interpreter = status_->GetReportedInterpreter();
    interpreter.Retain();
    return &interpreter;
}

void AClassicRasterFilter::CheckJobSettings()
{
    // The options were applied and checked with the ticket; what the check
    // found goes to the status now that it exists.
    if (jobState_.GetJobState() != 0)
        SetInternalError(jobState_.GetJobState());
}

bool AClassicRasterFilter::OpenPrinterConnection(PrinterOpening const& opening, IIOConnection*& connection)
{
    std::int32_t pens = kQVNoPens;
    try {
        if (ASetting* const setting = settings_->SettingFromCodeName(AQVString(kSettingCodeNames[kSettingPenConfig])))
            pens = variant_cast<AEnumeratedValueType<InstalledPensType>>(setting->GetValue()).GetIdentifier();
    } catch (std::exception const&) {
        // A setting without a pen configuration: none.
    }
    PrinterOpening own = opening;
    own.ioStatus = status_->GetIOStatus();
    status_->BeginOpening();
    if (!ARasterFilter::OpenPrinterConnection(own, connection))
        return false;
    status_->AttachConnection(*connection, pens);
    status_->Opened();
    return true;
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
    } catch (std::exception const& error) {
        ACUPSLogStream(lkError) << "Unable to set the job's raster parameters: " << error.what() << std::endl;
        return nullptr;
    }
    RegisterClassicRenderers();
    IRenderer* const renderer = ARasterFilter::CreateRenderer();
    if (renderer == nullptr)
        return nullptr;
    // The pages learn what the renderer wants of its bands.
    try {
        jobParameters_.SetJobParameters(GetJob(), server, *GetInformation(), *renderer);
    } catch (std::exception const& error) {
        ACUPSLogStream(lkError) << "Unable to set the job's raster parameters: " << error.what() << std::endl;
        renderer->Release();
        return nullptr;
    }
    return renderer;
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

void AClassicRasterFilter::RasterUnreadable()
{
    status_->ReportRasterOpenFailure();
    // The job ends before the reporter polls again: the debug log says
    // which internal error the status now holds.
    ACUPSLogStream(lkDebug) << "Internal error " << status_->GetInterpreter().GetInternalError() << " set" << std::endl;
}

}  // namespace classic
