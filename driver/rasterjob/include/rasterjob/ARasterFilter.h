// ARasterFilter: the CUPS filter job of the raster driver. It runs inside the
// driver process: keeps the print data in a file, converts it to CUPS raster
// with the pre-filter programs, reads the raster page by page and renders it
// into printer commands for the device of DEVICE_URI, reporting to CUPS on
// standard error. Cancelled by SIGTERM (through the signal relay) or by the
// printer's status.
#ifndef RASTERJOB_ARASTERFILTER_H
#define RASTERJOB_ARASTERFILTER_H

#include <frontend/AFilter.h>
#include <frontend/AFilterChain.h>
#include <frontend/AJobStateMonitor.h>

#include <printerstatus/IJobCancellingController.h>
#include <rasterjob/StartedRasterizer.h>

#include <trvutils/ABundle.h>
#include <trvutils/AQVString.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class ACommandSender;
class ARasterBand;
struct PrinterOpening;
class ICommandSender;
class ARasterBandDiskClipper;
class ARasterPage;
class FirstPageAhead;
class PPDView;
class PreFilterErrorRelay;
class AStatusNotification;
class AStatusReporter;
class IAttributeMgr;
class IIOConnection;
class IJobSettingsServer;
class IPrinterInformation;
class IPensConfig;
class IPrinterStatus;
class IRenderer;
class IStatusInterpreter;
namespace com_trv_cups_disc_printer_util_1_0_0 {
class IJobSettings;
}

class ARasterFilter : public AFilter, public IJobCancellingController {
public:
    // Longest wait for a printer that is not ready for the job or whose
    // pen configuration is not known, and for a busy printer at the end of
    // the job; the job then goes on without it. Every 30 s without raster
    // data the printer gets a keep-alive command.
    static constexpr int kReadyWaitSeconds = 120;
    static constexpr int kEndOfJobWaitSeconds = 600;
    static constexpr int kKeepAliveSeconds = 30;

    struct WaitLimits {
        int readySeconds = kReadyWaitSeconds;
        int endOfJobSeconds = kEndOfJobWaitSeconds;
        int keepAliveSeconds = kKeepAliveSeconds;
    };
    // For tests: other limits for the jobs of this process (the driver
    // itself never changes them).
    static void SetWaitLimits(WaitLimits const& limits);

    explicit ARasterFilter(AJob const& job);
    ~ARasterFilter() override;
    // The job's rasterizer runs already: the start program started it with
    // the options of the queue's PPD. Taken over in place of the early start.
    // The start program asked the scheduler for the job's ring: the job
    // takes its answer.
    void SetStartedRasterizer(StartedRasterizer started)
    {
        ringAtScheduler_ = started.ringAtScheduler;
        started_ = std::move(started);
    }
    // The process ends with the job: the model's database is kept to its
    // end, where the system takes its memory back in one go (releasing it
    // walks the whole tree of the model's descriptions, some milliseconds at
    // the end of every job).
    void KeepModelToProcessEnd();

    int GetPID() override;
    void OnSignal(int signal) override;
    bool PrepareOptions(IJobSettingsServer* server, IPrinterInformation* information) override;

    // IJobCancellingController: the status reporter's thread.
    void StopJobOnPrinterError() override { Cancel(2); }
    bool IsJobStopped() override { return IsStopping(false); }
    void CancelJob() override { Cancel(1); }

    // 0 CUPS (SIGTERM), 1 the printer cancels, 2 a printer error.
    void Cancel(int origin);
    bool IsStopping(bool waitOnError);
    // Whether a stop comes soon after a pre-filter ended early: CUPS cancels
    // a job by signalling its filters together, so a pre-filter may end, or
    // cut its output, before the signal reaches this process.
    bool StopFollowsSoon();
    int GetStopLevel() { return monitor_.GetStopLevel(); }
    int GetJobState() { return monitor_.GetJobState(); }

protected:
    void Launch() override;
    void WaitForExit() override;
    void SendSignal(int signal) override;
    void UpdateExitReason() override;

    // The steps a job of another build does its own way.
    // Sets the job's settings (SetJobSettings) once the model is loaded.
    virtual void LoadJobSettings();
    // The job's status interpreter (count 1), once the printer status and
    // the settings server exist.
    virtual IStatusInterpreter* CreateStatusInterpreter();
    // Opens the printer connection described; `connection` receives it
    // (count 1 for the job) as soon as it is made.
    virtual bool OpenPrinterConnection(PrinterOpening const& opening, IIOConnection*& connection);
    // Puts the pen configuration the printer holds into the job's settings,
    // waiting for it up to the ready limit when `wait`.
    virtual void CheckPenConfiguration(bool wait);
    // The job's options applied to its settings and checked, once the
    // status interpreter exists.
    virtual void CheckJobSettings();
    // The renderer of the job's model (count 1), or null.
    virtual IRenderer* CreateRenderer();
    virtual bool PrintPages();
    // Each band once the disc clipper has filled it; after a page's last
    // band, PageRendered.
    virtual void ProcessBand(ARasterBand const& /*band*/) {}
    virtual void PageRendered() {}
    // Whether the raster page itself dumps its rows when the settings ask
    // for raw dumps.
    virtual bool DumpsRawPages() const { return true; }
    // The driver's internal error for the status report (the interpreter's).
    virtual void SetInternalError(std::int32_t code);
    // Just before the job fails on print data that gives no raster.
    virtual void RasterUnreadable() {}

    // Takes over the caller's reference.
    void SetJobSettings(com_trv_cups_disc_printer_util_1_0_0::IJobSettings* settings);
    // Stops the status reporter and releases the interpreter, before what
    // the interpreter stands on goes.
    void ReleaseStatus();
    IAttributeMgr* GetAttributes() const { return attributes_; }
    IPrinterInformation* GetInformation() const { return information_; }
    IJobSettingsServer* GetSettingsServer() const { return server_; }
    IStatusInterpreter* GetInterpreter() const { return interpreter_; }
    IPrinterStatus* GetPrinterStatus() const { return printerStatus_; }
    ICommandSender* GetSender() const;
    trvutils::ABundle const& GetBundle() const { return bundle_; }
    trvutils::AQVString const& GetModel() const { return model_; }
    ARasterPage* GetPage() const { return page_.get(); }

private:
    bool Begin();
    // The system's options a job carries (a custom media size, the grey
    // switch) turned into the model's; false when the job is refused.
    void BeginFailed(std::string const& why);
    bool MapSystemOptions();
    // Says a substitution now, and keeps it for the job's end.
    void Note(std::string const& note);
    // Notes already said, to be said again with RepeatNotes (each once).
    void RememberNotes(std::vector<std::string> const& notes);
    // The media type the job asked for against the one its settings print.
    void NoteMediaSubstitution();
    // The kept notes again, the job's last words.
    void RepeatNotes();
    bool StartJob();
    void FinishDeviceJob();
    void Cleanup();

    void LoadModel();
    void ValidateJobSettings();
    void ValidatePaperSize();
    void UpdateDefaultsFromDevice();
    IPensConfig* FindInstalledPenConfiguration();
    void WaitWhilePrinterBusy();
    void WaitForRasterInput();
    void SendKeepAlive();
    void ReportIPPReasons(bool all);
    void OpenDevice();
    // A new descriptor of the debug copy of the printer data, or -1.
    int OpenDebugTee();
    // The job's record; from the job's start on, the pre-filter chain and
    // each of its filters too (AQVNotReadyException).
    void Validate();
    void WaitReadyForBeginJob();
    // The print data kept and the pre-filters started on it, before the
    // device is opened: they render while the job waits for the printer.
    // Nothing starts when standard input held no byte (RunPreFilters says
    // why the job fails).
    void StartPreFilters();
    // The rasterizer alone started on the print data with the options the
    // queue's PPD and the job's options give, before the model is loaded;
    // nothing starts when the PPD does not give them (StartPreFilters then
    // starts the pre-filters as the model says).
    void StartRasterizerEarly();
    // The start program's rasterizer made the job's chain.
    void TakeOverStartedRasterizer();
    // The rasterizer started early goes on when the model's pre-filters
    // would be started as it was; else it is stopped and they start.
    void SettleEarlyRasterizer();
    // The pre-filters' first page: once more without the imager when it
    // yields no raster.
    void RunPreFilters();
    // True when standard input, not a file argument, held no byte.
    bool CopyStdinToTempFile();
    [[noreturn]] void FailUnreadableDocument(std::string const& why);
    AFilterChain* CreateFilterChain(bool& skip);
    // The chain as the model makes it, its options prepared; with `early`
    // the rasterizer's options from these inputs and job options instead.
    struct EarlyStart;
    std::unique_ptr<AFilterChain> PrepareFilterChain(bool& skip, EarlyStart const* early);
    void StartFilterChain(EarlyStart const* early = nullptr);
    // Starts the chain in place of the one before, which has ended or ends.
    void LaunchFilterChain(std::unique_ptr<AFilterChain> chain);
    // The current rasterizer's copy of the PPD is the one removed on an alarm.
    void RegisterJobPPD();
    bool IsPrinterInError();
    void WaitWhileReporting();
    void ReportSupplyLevels();
    trvutils::AQVString GetPPDAttribute(char const* keyword);
    // The queue's PPD as the job reads it (ACUPSEnvironment::GetQueuePPDView,
    // which raises when there is none).
    PPDView const& GetQueuePPD();

    AJobStateMonitor monitor_;
    std::unique_ptr<AFilterChain> chain_;
    std::unique_ptr<PreFilterErrorRelay> relay_;  // the pre-filters' standard error
    com_trv_cups_disc_printer_util_1_0_0::IJobSettings* jobSettings_ = nullptr;
    IJobSettingsServer* server_ = nullptr;
    IAttributeMgr* attributes_ = nullptr;
    IPrinterInformation* information_ = nullptr;
    IIOConnection* connection_ = nullptr;
    std::unique_ptr<ACommandSender> sender_;
    IPrinterStatus* printerStatus_ = nullptr;
    IStatusInterpreter* interpreter_ = nullptr;
    std::unique_ptr<AStatusReporter> reporter_;
    std::unique_ptr<AStatusNotification> notification_;
    IRenderer* renderer_ = nullptr;
    std::unique_ptr<ARasterPage> page_;
    std::unique_ptr<FirstPageAhead> ahead_;
    PPDView const* queuePPD_ = nullptr;          // the job's record's (ACUPSEnvironment::GetQueuePPDView)
    std::string const* queuePPDText_ = nullptr;  // the bytes it was read from, when they are the file's
    std::optional<StartedRasterizer> started_;
    // The start program's answer, when it asked.
    std::optional<std::string> ringAtScheduler_;
    bool emptyInput_ = false;          // standard input held no byte
    bool inputKept_ = false;           // standard input is in the temporary file (or failed to be)
    std::exception_ptr inputFailure_;  // why it failed, raised where the job starts its pre-filters
    bool skipImager_ = false;          // the chain is the rasterizer alone
    bool cancelled_ = false;
    bool failed_ = false;  // a step failed: the exit status is 1
    // What the job printed other than asked (a media the quality does not
    // allow, a page with nothing on the ring): said as it happens and again
    // at the job's end, so that the job's message says it.
    std::vector<std::string> notes_;
    trvutils::ABundle bundle_;
    trvutils::AQVString bundlePath_;
    trvutils::AQVString model_;
    std::recursive_mutex jobLock_;
    trvutils::AQVString tempPath_;
    int teeFd_ = -1;  // the debug copy of the printer data
};

// The driver bundle of the executable at `processPath`
// (X.bundle/Contents/MacOS/program), else the bundle the build assembled.
trvutils::AQVString DriverBundlePath(trvutils::AQVString const& processPath);

#endif
