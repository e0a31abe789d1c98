// IPrinterStatus: the printer's status for one job: the IO interface and
// device URI of the job's connection, the pen configuration of the installed
// cartridges, the device subtype, and the status values, read through locked
// snapshots. Implementations are chosen by the class name that printer
// information gives for the role "APrinterStatus".
#ifndef STATUS_IPRINTERSTATUS_H
#define STATUS_IPRINTERSTATUS_H

#include <printerstatus/APrinterStatusSnapshot.h>

#include <trvutils/ADictionary.h>
#include <trvutils/AQVString.h>

#include <cstdint>

class IIOConnection;
class IIOInterface;
class IJobSettingsServer;
class IPenRegistry;
class IPensConfig;
class IPensConfigRegistry;
class IPrinterInformation;

class IPrinterStatus {
public:
    // A new, not yet initialised status (count 1) of the class that printer
    // information names; null when that class is not registered.
    static IPrinterStatus* Create(IPrinterInformation* printerInfo);

    virtual long Retain() = 0;
    virtual long Release() = 0;
    virtual void Init(IIOConnection* connection, IPrinterInformation* printerInfo, IJobSettingsServer* jobSettings) = 0;
    // Whether status values come from the printer.
    virtual bool IsStatusValid() = 0;
    // Refreshes the values; raises what the source raises.
    virtual void UpdateStatus() = 0;
    virtual std::int32_t GetDynamicCounterValue(bool endOfJob) = 0;
    virtual std::int64_t GetDynamicCounterValue64(bool endOfJob) = 0;
    virtual trvutils::ADictionary GetStatusDictionary() = 0;
    // Hands the value down the connection's IO interface chain.
    virtual void PassToIOInterface(long value) = 0;
    // Updates, then takes the configuration the status yields, else the
    // default (borrowed; may be null).
    virtual void UpdatePenConfig(IPensConfig* defaultConfig) = 0;
    // The configuration of the installed cartridges (borrowed; may be null).
    virtual IPensConfig* GetPenConfig() = 0;
    // 2 for a "Drellmar" serial number, 1 for "Drell" or "Vosk", else 0.
    virtual std::int32_t GetDeviceSubtype() = 0;
    virtual std::int32_t GetStatusFlags() = 0;
    // AQVInternalException "Status is not initialized" without a source.
    virtual APrinterStatusSnapshot CreateSnapshot() = 0;
    virtual trvutils::AQVString GetDeviceURI() = 0;
    virtual ~IPrinterStatus() = default;
    virtual std::int32_t GetConnectionType() = 0;
    virtual IIOInterface* GetIOInterface() = 0;  // borrowed
    // The registry's configuration matching the installed cartridges, with
    // their drop volumes and everyday status; null when none matches.
    virtual IPensConfig* CreatePenConfigFromStatus() = 0;
    virtual void SetPenConfig(IPensConfig* config) = 0;
    virtual IPenRegistry* GetPenRegistry() = 0;
    virtual IPensConfigRegistry* GetPensConfigRegistry() = 0;
    // The job's settings that the plug-in is told about.
    virtual void FillJobParameters(IJobSettingsServer* jobSettings, trvutils::ADictionary& parameters) = 0;
    virtual trvutils::ADictionary GetOptionParameters() = 0;
};

// The process-wide map from class name to creator; the first creator of a
// name stays.
using PrinterStatusCreator = IPrinterStatus* (*)();
bool RegisterPrinterStatusClass(char const* name, PrinterStatusCreator creator);

#endif
