// PPD updaters: carry installed options and the printer's own values into a
// PPD being generated or into the driver defaults. An updater handles the
// keywords the model's description lists under its class name; for each it
// has a reader (where the value comes from) and a writer (where it goes).
//
// Calling order: Create (which initialises), one update form, Release.
#ifndef PPDGEN_IPPDUPDATER_H
#define PPDGEN_IPPDUPDATER_H

#include <trvutils/AQVString.h>

#include <map>
#include <string>
#include <vector>

class PPDView;

namespace PPDGeneration {

using trvutils::AQVString;

class IPPD;
class IPPDPrinterInfo;

// Driver default key ("Default" and the keyword, or the keyword itself) to
// value; owned by the caller.
using DriverDefaults = std::map<AQVString, AQVString>;

class IPPDUpdater {
public:
    // The registered class, initialised with the input (may be null) and
    // the keywords the input lists for the class; count 1. Raises
    // AQVNotFoundException "IPPDUpdater::Create - not registered: <name>".
    static IPPDUpdater* Create(AQVString const& className, IPPDPrinterInfo* printerInfo);

    virtual long Retain() = 0;
    virtual long Release() = 0;
    // Keeps (retains) the input and copies the keywords; called by Create.
    virtual void Initialize(IPPDPrinterInfo* printerInfo, std::vector<AQVString> const& keywords) = 0;
    // Values read from the printer into the document; false without one.
    virtual bool UpdateFromDevice(IPPD* document, AQVString const& deviceURI) = 0;
    // The installed PPD's values into the document (`installed` may be
    // null: every keyword skipped); false without a document.
    virtual bool UpdateFromInstalledPPD(IPPD* document, PPDView const* installed) = 0;
    // Values read from the printer into the defaults map (may be null).
    virtual bool UpdateDefaults(AQVString const& deviceURI, DriverDefaults* defaults) = 0;
    virtual ~IPPDUpdater() = default;
};

// Makes a new updater (count 1) or null.
using UpdaterCreator = IPPDUpdater* (*)();

// True when entered; the first creator of a name stays.
bool RegisterUpdater(std::string const& className, UpdaterCreator creator);
bool IsUpdaterRegistered(std::string const& className);
// Every registered name in ascending byte order (the list is emptied first).
void GetRegisteredUpdaters(std::vector<std::string>& names);

}  // namespace PPDGeneration

#endif
