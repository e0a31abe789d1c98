// The older filter job's status: the printer status and the status
// interpreter of the model's roles, the printer connection's status set up
// over them, the internal errors the job raises while it opens the printer
// and the raster, and the status reporter thread that writes the printer's
// condition to CUPS.
//
// The job calls, in this order:
//   AJobStatus status(engineInformation);        // status, interpreter, job value
//   status.OpenPrinter(opening, pens, connection); // internal error 7, then 0
//   status.StartReporter(job, notification);      // the reporter thread
//   ... ACommandSender(io, notification, status.GetReporter()) ...
//   status.ReportRasterOpenFailure();              // just before "Unable to open
//                                                  // CUPS raster for reading"
//   status.StopReporter();                         // or the destructor
// The job keeps the connection (count 1 from OpenPrinter) and releases it
// after this object is gone or its reporter stopped. A job that opens the
// printer and runs the reporter itself takes GetReportedInterpreter for
// them and calls BeginOpening, AttachConnection (once the connection has
// its IO interface) and Opened around its own opening.
#ifndef LEGACYSTATUS_AJOBSTATUS_H
#define LEGACYSTATUS_AJOBSTATUS_H

#include <legacystatus/IStatusInformation.h>

#include <status/APrinterStatusInfo.h>

#include <cstdint>
#include <memory>

class IIOConnection;
class IIOStatusInterpreter;
class IJobCancellingController;
class IPrinterInformation;
class IStatusNotification;
class IStatusInterpreter;
class IStatusReporter;
struct PrinterOpening;

namespace classic {

class ADescriptionStatusInformation;
class IPrinterStatus;
class IStatusInterpreter;

class AJobStatus {
public:
    // The printer status and the interpreter of the classes the older build
    // names for the model's roles (ADescriptionStatusInformation), and the
    // job value of the older printer information (-1 for every job). The
    // printer information is borrowed and must outlive this object. The
    // creation's errors pass out ("ACRPrinterStatus::Create - not
    // registered: " and the name, and the like).
    explicit AJobStatus(::IPrinterInformation& information);
    // The same over any description of the status questions (borrowed); the
    // printer cannot be opened through OpenPrinter then, only through the
    // three steps below.
    explicit AJobStatus(IStatusInformation const& information);
    ~AJobStatus();
    AJobStatus(AJobStatus const&) = delete;
    AJobStatus& operator=(AJobStatus const&) = delete;

    // Opens the printer as the newer job's OpenPrinter does, with the
    // interpreter as the IO chain's status and the older printer status
    // initialised over the connection: BeginOpening, the connection and its
    // IO interface, AttachConnection, the connection opened, Opened. False,
    // with internal error 7 left, when no connection is made for the device
    // URI; errors of the steps pass out. `connection` receives the
    // connection (count 1 for the caller) as soon as it is made.
    bool OpenPrinter(PrinterOpening const& opening, std::int32_t penConfiguration, IIOConnection*& connection);

    // The three steps of OpenPrinter, for a job that opens the connection
    // itself. Internal error 7.
    void BeginOpening();
    // What the connection's IO interface reports to (give it to
    // IIOConnection::CreateIOInterface).
    IIOStatusInterpreter* GetIOStatus();
    // Once the connection has its IO interface: the printer status
    // initialised over it, then given the job's pen configuration.
    void AttachConnection(IIOConnection& connection, std::int32_t penConfiguration);
    // Once the connection is open: internal error 0.
    void Opened();

    // What the printer status answers for the pen configuration after it
    // was set: the job's when the printer reports no pens, the pens' own
    // configuration, or -1 for pens no configuration has.
    std::int32_t GetPenConfiguration() const;

    // Starts the reporter thread over the interpreter, polling by the
    // interpreter's intervals; both arguments are borrowed until
    // StopReporter or the destructor. Nothing while one runs.
    void StartReporter(IJobCancellingController& controller, IStatusNotification& notification);
    // The running reporter (for the command sender); null before
    // StartReporter and after StopReporter.
    IStatusReporter* GetReporter();
    // Stops and joins the reporter thread; nothing when none runs.
    void StopReporter();

    // Internal error 4: the job cannot open the raster.
    void ReportRasterOpenFailure();
    // The printer's condition now: 1 for a recoverable error, 2 for a fatal
    // one, 0 otherwise (also when no event can be built).
    int GetPrinterCondition();

    // For the renderer and the tests; owned by this object.
    IPrinterStatus& GetPrinterStatus();
    IStatusInterpreter& GetInterpreter();
    // The same interpreter as the newer job's reporter, IO chain and steps
    // take one: its update, current event, recoverable error and internal
    // error; ready for a job, no level report, job parameters ignored. Its
    // count is the older interpreter's: Retain what is kept beyond this
    // object, and Release it before this object goes.
    ::IStatusInterpreter& GetReportedInterpreter();

    // The job value the older printer information gives every job.
    static constexpr std::int32_t kJobValue = -1;

private:
    class AReportedInterpreter;
    class AReporter;

    void Create();

    ::IPrinterInformation* engine_ = nullptr;
    std::unique_ptr<ADescriptionStatusInformation> owned_;
    IStatusInformation const* information_ = nullptr;
    IPrinterStatus* status_ = nullptr;           // count 1, ours
    IStatusInterpreter* interpreter_ = nullptr;  // count 1, ours
    std::unique_ptr<AReportedInterpreter> reported_;
    std::unique_ptr<AReporter> reporter_;
};

}  // namespace classic

#endif
