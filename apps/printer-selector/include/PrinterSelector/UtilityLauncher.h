// Starts the utility application of a printer's model and hands it the
// printer in one launch event ("aevt"/"oapp"): the address string as direct
// object, the action under "odoc", a Bonjour printer's URI under "pURI".
#ifndef PRINTERSELECTOR_UTILITYLAUNCHER_H
#define PRINTERSELECTOR_UTILITYLAUNCHER_H

#include <Tolvast/PrinterAddress.h>

#include <LaunchEvent/ApplicationRegistry.h>
#include <LaunchEvent/LaunchEvent.h>

#include <functional>
#include <optional>
#include <string>

namespace selector {

// The action of a filter text: what follows "action:" (found without regard
// to case) up to the next ";" or the end.
std::optional<std::string> ActionOfFilter(const std::optional<std::string>& filter);

// The event for a printer: nothing when the address string is not UTF-8.
std::optional<launchevent::Event> LaunchEventFor(tolvast::PrinterAddress* address,
                                                 const std::optional<std::string>& action);

class UtilityLauncher {
public:
    // The model's "Utility Name" for an address.
    using UtilityNameOf = std::function<std::optional<std::string>(tolvast::PrinterAddress*)>;
    UtilityLauncher(UtilityNameOf utilityName, std::string ownBundlePath, launchevent::LaunchWait wait = {});

    // Finds the utility: "<name>.app" in the applications folder, else
    // beside this application's bundle.
    void Prepare(tolvast::PrinterAddress* address);
    // Prepares when not found yet, then starts the utility when it is not
    // running and sends it the event. False when nothing was sent.
    bool Launch(tolvast::PrinterAddress* address, const std::optional<std::string>& filter);

    bool found() const { return found_; }
    const std::string& utilityName() const { return utilityName_; }
    const std::string& utilityPath() const { return utilityPath_; }

private:
    UtilityNameOf nameOf_;
    std::string ownBundlePath_;
    launchevent::LaunchWait wait_;
    bool found_ = false;
    std::string utilityName_, utilityPath_;
};

// The utility name the model database gives an address.
std::optional<std::string> UtilityNameFromModelDB(tolvast::PrinterAddress* address);

}  // namespace selector

#endif
