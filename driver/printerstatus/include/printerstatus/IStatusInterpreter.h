// IStatusInterpreter: turns the printer status into one status event at a
// time through printer information's status-event maps, and carries the
// driver's own internal error code. Implementations are chosen by the class
// name that printer information gives for the role "AStatusInterpreter".
#ifndef STATUS_ISTATUSINTERPRETER_H
#define STATUS_ISTATUSINTERPRETER_H

#include <status/APrinterStatusInfo.h>

#include <io/IIOStatusInterpreter.h>

#include <trvutils/AQVString.h>

#include <cstdint>

class IJobSettingsServer;
class IPrinterInformation;
class IPrinterStatus;

// Internal error codes the job sets.
enum EQVInternalError : std::int32_t {
    kNoQVInternalError = 0,
    kCommunicationTimeoutError = 1,
    kCommunicationFailedError = 2,
    kDuplexerMissingError = 3,
    kOpenFailedError = 4,
    kCustomMediaSizeNotSupportedError = 5,
    kBadCustomMediaSizeError = 6,
    kOpeningPrinterConnectionInternalError = 7,
};

class IStatusInterpreter : public IIOStatusInterpreter {
public:
    // A new interpreter (count 1) of the class printer information names,
    // initialised with the three arguments. AQVNotFoundException for a null
    // argument or an unregistered class.
    static IStatusInterpreter* Create(IPrinterStatus* status, IPrinterInformation* printerInfo,
                                      IJobSettingsServer* jobSettings);

    virtual long Retain() = 0;
    virtual long Release() = 0;
    // A failing update becomes internal error 2.
    virtual void UpdateStatus() = 0;
    // The one event that describes the printer now.
    virtual APrinterStatusInfo GetStatusInfo() = 0;
    bool IsRecoverableErrorPending() override = 0;
    virtual void SetJobParameter(trvutils::AQVString const& parameter) = 0;
    virtual bool IsPrinterReadyForJob() = 0;
    virtual bool ShouldContinueReportStatus() = 0;
    // The printer's own supply-level report for CUPS.
    virtual trvutils::AQVString GetReportLevels() = 0;
    void SetInternalError(std::int32_t code) override = 0;
    std::int32_t GetInternalError() override = 0;
    virtual void Init(IPrinterStatus* status, IPrinterInformation* printerInfo, IJobSettingsServer* jobSettings) = 0;
    virtual ~IStatusInterpreter() = default;
};

// The process-wide map from class name to creator; the first creator of a
// name stays.
using StatusInterpreterCreator = IStatusInterpreter* (*)();
bool RegisterStatusInterpreterClass(char const* name, StatusInterpreterCreator creator);

#endif
