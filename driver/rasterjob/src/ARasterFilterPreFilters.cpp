// The pre-filter programs: the print data kept in a file, the imager (for a
// digital-photo model) and the rasterizer started on it, and the first page
// header read, once more without the imager when it yields no raster.
#include <rasterjob/ARasterFilter.h>

#include "FirstPageAhead.h"
#include "RasterFilterSteps.h"

#include <rasterjob/APreFilters.h>
#include <rasterjob/AlarmCleanup.h>
#include <rasterjob/JobTempFile.h>
#include <rasterjob/ArrangerFailure.h>
#include <rasterjob/CustomDiscSize.h>
#include <rasterjob/PPDRasterizerOptions.h>
#include <rasterjob/ModelPageSetup.h>
#include <rasterjob/PreFilterErrorRelay.h>
#include <rasterjob/PreFilterOptions.h>
#include <rasterjob/SystemColorMode.h>

#include <frontend/ACUPSEnvironment.h>
#include <frontend/ACUPSLogStream.h>
#include <frontend/ACupsOptions.h>
#include <frontend/DumpUtils.h>
#include <frontend/SignalRelay.h>
#include <queueppd/QueueDefaults.h>
#include <printerdb/IJobSettingsServer.h>
#include <printerinfo/IPrinterInformation.h>
#include <raster/ARasterPage.h>
#include <raster/ColorProfileTransform.h>

#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/SystemVersion.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

using trvutils::AQVString;
using trvutils::UTF8Text;

namespace {

// How long the scheduler may take to hold the arranger's reason, and how long
// the driver asks a scheduler that does not answer.
constexpr int kArrangerWaitMilliseconds = 3000;
constexpr int kArrangerMostMilliseconds = 30000;

}  // namespace

bool ARasterFilter::CopyStdinToTempFile()
{
    if (!GetJob().GetFileName().IsEmpty())
        return false;
    bool empty = true;
    std::string name;
    int const fd = JobTempFile(name);
    tempPath_ = AQVString();
    if (fd >= 0) {
        AlarmCleanup::SetTemporaryFile(name.c_str());
        char buffer[4096];
        ssize_t got = 0;
        bool ok = true;
        while (ok && (got = ::read(stdIn_, buffer, sizeof buffer)) != 0) {
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            empty = false;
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
            tempPath_ = AQVString(name.c_str());
        } else {
            // Nothing half-copied stays behind.
            ::unlink(name.c_str());
            AlarmCleanup::SetTemporaryFile(nullptr);
        }
    }
    if (tempPath_.IsEmpty()) {
        std::string const message = "Cannot save stdin data to temporary file \"\"";
        ACUPSLogStream(lkError) << message << std::endl;
        throw trvutils::AQVInternalException(message.c_str());
    }
    ACUPSLogStream(lkDebug) << "copying stdin data to temp print file \"" << UTF8Text(tempPath_) << "\"" << std::endl;
    SetFileName(tempPath_);
    return empty;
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

struct ARasterFilter::EarlyStart {
    RasterizerInputs inputs;
    ACupsOptions options;
};

void ARasterFilter::TakeOverStartedRasterizer()
{
    StartedRasterizer const started = std::move(*started_);
    started_.reset();
    inputKept_ = true;
    tempPath_ = AQVString(started.dataFile.c_str());
    AlarmCleanup::SetTemporaryFile(started.dataFile.c_str());
    SetFileName(tempPath_);
    skipImager_ = true;
    auto chain = std::make_unique<AFilterChain>();
    ARasterizer* const rasterizer = ARasterizer::Create(GetJob());
    if (rasterizer == nullptr)
        throw trvutils::AQVNotReadyException("Unable to create filters chain");
    chain->AddFilter(rasterizer);
    rasterizer->Adopt(started);
    chain->SetFileName(GetFileName());
    chain->SetAdopted(true);
    {
        std::lock_guard<std::recursive_mutex> registry(GetProcessRegistryLock());
        std::lock_guard<std::recursive_mutex> hold(jobLock_);
        chain_ = std::move(chain);
        RegisterJobPPD();
        relay_ = std::make_unique<PreFilterErrorRelay>(stdErr_, started.errorFd);
        chain_->Start(stdIn_, stdOut_, relay_->WriteEnd());
        AlarmCleanup::SetChildren(*chain_);
    }
    // A cancel or the rasterizer's end that came before reaches the job now.
    UnblockHeldSignals(started.heldSignals);
    ACUPSLogStream(lkDebug) << "The driver took over the rasterizer the start program started" << std::endl;
}

void ARasterFilter::StartRasterizerEarly()
{
    if (started_) {
        TakeOverStartedRasterizer();
        return;
    }
    PPDView const& ppd = GetQueuePPD();
    EarlyStart early;
    early.options = GetJob().GetOptions();
    // What the job's beginning makes of the system's options, from the PPD
    // alone: a custom size waits for the model.
    for (char const* name : {"PageSize", "media"}) {
        if (FindCustomDiscSize(&ppd, early.options.Get(name)))
            return;
    }
    std::optional<std::string> const mode =
        ColorModeOfSystemSwitch(ppd, early.options.Get("print-color-mode"), early.options.Get("TRVColorMode"));
    if (mode)
        early.options.Set("TRVColorMode", mode->c_str());
    for (auto const& [name, choice] :
         QueueDefaultsNotNamed(ppd, [&early](char const* n) { return early.options.Get(n) != nullptr; }))
        early.options.Set(name.c_str(), choice.c_str());
    std::optional<RasterizerInputs> const inputs =
        ppdrasterizer::ReadPPDRasterizerInputs(ppd, early.options, static_cast<unsigned>(trvutils::GetSystemVersion()));
    if (!inputs) {
        ACUPSLogStream(lkDebug) << "The queue's PPD does not give the rasterizer's options: it starts with the model"
                                << std::endl;
        return;
    }
    early.inputs = *inputs;
    inputKept_ = true;
    try {
        emptyInput_ = CopyStdinToTempFile();
    } catch (...) {
        inputFailure_ = std::current_exception();
        return;
    }
    if (emptyInput_)
        return;
    skipImager_ = true;
    StartFilterChain(&early);
    ACUPSLogStream(lkDebug) << "The rasterizer started with the options of the queue's PPD" << std::endl;
}

void ARasterFilter::SettleEarlyRasterizer()
{
    auto* const early =
        chain_->GetFilters().size() == 1 ? dynamic_cast<ARasterizer*>(chain_->GetFilters().front()) : nullptr;
    bool skip = skipImager_;
    std::unique_ptr<AFilterChain> model = PrepareFilterChain(skip, nullptr);
    auto* const modelled =
        model->GetFilters().size() == 1 ? dynamic_cast<ARasterizer*>(model->GetFilters().front()) : nullptr;
    if (early != nullptr && modelled != nullptr && early->DescribeLaunch() == modelled->DescribeLaunch()) {
        // The model's copy of the PPD goes with its chain; the early one's
        // stays to be removed on an alarm.
        model.reset();
        RegisterJobPPD();
        skipImager_ = skip;
        ACUPSLogStream(lkDebug) << "The model gives the rasterizer the same options: it goes on" << std::endl;
        return;
    }
    ACUPSLogStream(lkDebug) << "The model gives the pre-filters other options than the queue's PPD: they start again"
                            << std::endl;
    {
        // Nothing the early rasterizer wrote has been read: the raster comes
        // from the model's chain alone.
        std::lock_guard<std::recursive_mutex> registry(GetProcessRegistryLock());
        std::lock_guard<std::recursive_mutex> hold(jobLock_);
        try {
            chain_->Terminate(SIGKILL);
        } catch (...) {
        }
    }
    skipImager_ = skip;
    LaunchFilterChain(std::move(model));
}

void ARasterFilter::StartPreFilters()
{
    if (!inputKept_)
        emptyInput_ = CopyStdinToTempFile();
    else if (inputFailure_)
        std::rethrow_exception(inputFailure_);
    if (emptyInput_)
        return;
    skipImager_ = !information_->IsDigitalPhoto();
    if (chain_)
        SettleEarlyRasterizer();
    else
        StartFilterChain();
}

std::unique_ptr<AFilterChain> ARasterFilter::PrepareFilterChain(bool& skip, EarlyStart const* early)
{
    std::unique_ptr<AFilterChain> chain(CreateFilterChain(skip));
    // The rasterizer reads the queue's PPD as the job does (itself when the
    // job has none).
    PPDView const* queuePPD = nullptr;
    try {
        queuePPD = &GetQueuePPD();
    } catch (trvutils::AQVException const&) {
    }
    for (AFilter* filter : chain->GetFilters()) {
        if (auto* const rasterizer = dynamic_cast<ARasterizer*>(filter))
            rasterizer->UseQueuePPD(queuePPD, queuePPDText_);
    }
    if (early != nullptr) {
        for (AFilter* filter : chain->GetFilters()) {
            if (auto* const rasterizer = dynamic_cast<ARasterizer*>(filter)) {
                rasterizer->GetJob().GetOptions() = early->options;
                rasterizer->UseInputs(early->inputs);
                // Its warnings about the job's options come with the model's chain.
                rasterizer->SetQuiet(true);
            }
        }
    }
    chain->PrepareOptions(server_, information_);
    // What the model's rasterizer held of the job's ring is said again at
    // the job's end, where no later line buries it.
    if (early == nullptr) {
        for (AFilter* filter : chain->GetFilters()) {
            if (auto* const rasterizer = dynamic_cast<ARasterizer*>(filter))
                RememberNotes(rasterizer->GetHeldDiameterMessages());
        }
    }
    if (chain->GetFilters().empty())
        throw trvutils::AQVNotReadyException("Unable to create filters chain");
    return chain;
}

void ARasterFilter::RegisterJobPPD()
{
    for (AFilter* filter : chain_->GetFilters()) {
        if (auto* const rasterizer = dynamic_cast<ARasterizer*>(filter)) {
            std::string const& path = rasterizer->GetJobPPDPath();
            AlarmCleanup::SetJobPPDFile(path.empty() ? nullptr : path.c_str());
        }
    }
}

void ARasterFilter::StartFilterChain(EarlyStart const* early)
{
    LaunchFilterChain(PrepareFilterChain(skipImager_, early));
}

void ARasterFilter::LaunchFilterChain(std::unique_ptr<AFilterChain> chain)
{
    int const original = ::fcntl(stdIn_, F_DUPFD_CLOEXEC, 0);
    {
        // The registry's lock first, as the signal relay takes it before
        // the job's (a cancel): starting the chain takes it too.
        std::lock_guard<std::recursive_mutex> registry(GetProcessRegistryLock());
        std::lock_guard<std::recursive_mutex> hold(jobLock_);
        if (chain_)
            chain_->Wait();
        chain_ = std::move(chain);
        // The chain before removed its copy of the PPD, not this one's.
        RegisterJobPPD();
        // Their standard error passes through the relay, which keeps
        // the rasterizer's reason for a document it cannot read.
        relay_ = std::make_unique<PreFilterErrorRelay>(stdErr_);
        chain_->Start(stdIn_, stdOut_, relay_->WriteEnd());
        relay_->Started();
        AlarmCleanup::SetChildren(*chain_);
    }
    if (original >= 0)
        ::close(original);
}

void ARasterFilter::RunPreFilters()
{
    if (emptyInput_) {
        // The page arranger before the driver hands on nothing when it could
        // not load the document, and tells the scheduler why, or when the
        // document had no pages to print.
        std::string const reason = WaitForArrangerReason([this] { return GetJob().GetPrinterStateMessage(); },
                                                         kArrangerWaitMilliseconds, kArrangerMostMilliseconds);
        if (StopFollowsSoon())
            return;
        FailUnreadableDocument(reason.empty() ? "has no pages to print" : "cannot be read (pdftopdf: " + reason + ")");
    }
    for (;;) {
        WaitWhilePrinterBusy();
        ReportSupplyLevels();
        WaitForRasterInput();
        if (IsStopping(true))
            return;
        page_ = std::make_unique<ARasterPage>();
        ASharedObjectPtr<IRasterFormat> deviceFormat;  // borrowed by the setup until Init
        ARasterPageSetup setup = ModelPageSetup(*information_, *server_, deviceFormat);
        setup.jobId = GetJob().GetJobId();
        // A grey job's bands are made grey, and a dumping job's bands may be
        // dumped, as RGBW: their W channel is made by the page.
        if (server_->IsGrayscaleColorMode() || server_->GetDumpRawImage())
            setup.leavesWhitePending = false;
        // The rasterizer renders a whole page before its first row and then
        // waits on the full pipe while the rows are worked: they get every
        // processor (the row workers' count).
        setup.rowThreads = 0;
        // The rasterizer leaves an RGB raster's colours as they are: the
        // page converts them through the profile it was told of.
        std::unique_lock<std::recursive_mutex> chainHold(jobLock_);
        for (AFilter* filter : chain_->GetFilters()) {
            auto* const rasterizer = dynamic_cast<ARasterizer*>(filter);
            if (rasterizer == nullptr || rasterizer->GetColorProfile().empty())
                continue;
            // A profile that cannot be used leaves the colours as they are,
            // as the rasterizer does with it, and says so.
            try {
                (void)ColorProfileTransform::ForProfile(rasterizer->GetColorProfile());
                setup.colorProfile = rasterizer->GetColorProfile();
                ACUPSLogStream(lkDebug) << "Colours through the profile " << setup.colorProfile << std::endl;
            } catch (trvutils::AQVBadParameterException const& e) {
                ACUPSLogStream(lkWarning) << "Colours as the document has them: " << e.what() << std::endl;
            }
        }
        chainHold.unlock();
        setup.stopRequested = [this] { return IsStopping(false); };
        setup.pageReport = [](std::string const& report) { ACUPSLogStream(lkDebug) << report << std::flush; };
        // Raw page dumps only when the job's settings ask for them (never a
        // job option): into the filter user's private dump folder.
        if (server_->GetDumpRawImage() && DumpsRawPages())
            setup.openRawDump = [](std::string const& name) {
                return DumpUtils::OpenRawDumpFile(AQVString(name.c_str()));
            };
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
        if (skipImager_)
            break;
        ACUPSLogStream(lkDebug) << "Skipping pre-filter for job" << std::endl;
        skipImager_ = true;
        StartFilterChain();
    }
    // The rasterizer has ended or ends now: unless a cancel ended it, what
    // it said is passed on before the one error line that tells the user why.
    if (StopFollowsSoon())
        return;
    std::string reason;
    if (relay_) {
        relay_->Drain(2000);
        reason = relay_->Reason();
    }
    FailUnreadableDocument("cannot be read" + (reason.empty() ? std::string() : " (pdftoraster: " + reason + ")"));
}

void ARasterFilter::FailUnreadableDocument(std::string const& why)
{
    cancelled_ = true;
    Cancel(2);
    RasterUnreadable();
    ACUPSLogStream(lkDebug) << "Unable to open CUPS raster for reading" << std::endl;
    std::string const title = UTF8Text(GetJob().GetTitle());
    ACUPSLogStream(lkError) << "The document " << (title.empty() ? std::string() : "\"" + title + "\" ") << why
                            << std::endl;
    throw trvutils::AQVInternalException("Unable to open CUPS raster for reading");
}
