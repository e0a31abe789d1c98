// The PDL command server: turns a command key of the printer description
// ("pdl-...") into the exact bytes to send for the current job. The model's
// description names the server class for the role "APDLServer".
#ifndef PDL_IPDLSERVER_H
#define PDL_IPDLSERVER_H

#include <trvutils/ABuffer.h>
#include <trvutils/ADictionary.h>
#include <trvutils/AQVString.h>

class IJobSettingsServer;
class IPrinterInformation;

class IPDLServer {
public:
    // The server of the class that the printer information names for
    // "APDLServer", initialised (count 1), or null when the class is not
    // registered or cannot be made. Raises only what Init raises.
    static IPDLServer* Create(IPrinterInformation* printerInfo, IJobSettingsServer* jobSettings);

    // Merges page and job parameters ("RasterWidth", "DynamicCounterValue");
    // a key present in both takes the new value.
    virtual void SetParameters(trvutils::ADictionary const& parameters) = 0;
    // The bytes of the key; empty when nothing is to be sent (no generator for
    // the key, or its condition does not hold). A missing template and a bad
    // placeholder raise.
    virtual trvutils::ABuffer GetCommand(trvutils::AQVString const& key) = 0;
    virtual long Retain() = 0;
    virtual long Release() = 0;
    // Registers the generators, then keeps the printer information (borrowed)
    // and retains the job-settings server.
    virtual void Init(IPrinterInformation* printerInfo, IJobSettingsServer* jobSettings) = 0;

protected:
    virtual ~IPDLServer() = default;
};

#endif
