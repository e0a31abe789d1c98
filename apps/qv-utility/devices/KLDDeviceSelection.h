// The devices of the application and what its windows reach them by: the
// list (with each device's availability), the transport and model
// configuration of a device, and the reachability checking of the devices
// no window is connected to. Once started, the list holds the devices of
// the print queues the model configurations serve and those the discovery
// finds while it runs; its order (the sort descriptors) persists in the
// user defaults under "KLDDeviceListSortDescriptors".
#ifndef TRV_QVUTILITY_KLDDEVICESELECTION_H
#define TRV_QVUTILITY_KLDDEVICESELECTION_H

#include <AppKit/NSUserDefaults.h>
#include <CoreFoundation/CFDictionary.h>
#include <KLDCommonLib/KLDDeviceInfo.h>
#include <KLDCommonLib/KLDTransport.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KLDDeviceDataSource.h"
#include "KLDReachabilityChecker.h"

namespace kld::utility {

struct KLDDeviceSelectionHooks {
    // The transport of a device (none: not supported).
    std::function<std::shared_ptr<KLDTransport>(const KLDDeviceInfo&)> makeTransport;
    // The model's configuration (a new reference), or null.
    std::function<CFDictionaryRef(const std::string& model)> copyModelConfiguration;
    // The print queues of a device URI.
    std::function<std::vector<std::string>(const std::string& uri)> queueIDsForSystemURI;
    // Whether a device answers now (asked off the main thread).
    KLDReachabilityChecker::Probe probe;
    // Seconds between two rounds of reachability checking.
    double checkInterval = 5.0;
    // The devices of the print queues the model configurations serve.
    std::function<std::vector<KLDDeviceInfo>()> queueDevices;
    // Starts finding devices, each handed to `found` on the main thread,
    // until the answer is let go (null: no discovery).
    std::function<std::shared_ptr<void>(std::function<void(const KLDDeviceInfo&)> found)> startDiscovery;
    // Where the sort descriptors persist (none: they do not).
    appkit::NSUserDefaults* defaults = nullptr;
};

class KLDDeviceSelection {
public:
    explicit KLDDeviceSelection(KLDDeviceSelectionHooks hooks);

    ~KLDDeviceSelection();

    // Reads the sort descriptors, lists the queues' devices and starts the
    // discovery; the devices listed so are handed to reachability checking
    // (when there is a probe). `parameters` are not read.
    void startSelectionWithParameters(CFDictionaryRef parameters = nullptr);
    // Stops the discovery and the reachability checking.
    void stopSelection();
    bool isStarted() const { return started_; }
    std::vector<KLDSortDescriptor> sortDescriptors() const { return dataSource_.sortDescriptors(); }
    // Sorts the list and stores them.
    void setSortDescriptors(std::vector<KLDSortDescriptor> descriptors);

    KLDDeviceDataSource& dataSource() { return dataSource_; }
    const KLDDeviceDataSource& dataSource() const { return dataSource_; }
    // How the discovery is started (empty: there is none).
    const std::function<std::shared_ptr<void>(std::function<void(const KLDDeviceInfo&)>)>& discoveryStarter() const
    {
        return hooks_.startDiscovery;
    }
    std::shared_ptr<KLDTransport> transportWithDeviceInfo(const KLDDeviceInfo& device) const;
    CFDictionaryRef copyConfigurationForPrinterModel(const std::string& model) const;
    std::vector<std::string> queueIDsForSystemURI(const std::string& uri) const;

    void setAvailability(const KLDDeviceInfo& device, bool available);
    void startCheckingDevice(const KLDDeviceInfo& device);
    void stopCheckingDevice(const KLDDeviceInfo& device, bool asynchronous);
    bool isChecking(const KLDDeviceInfo& device) const { return checker_.isChecking(device); }

private:
    void listDevices(const std::vector<KLDDeviceInfo>& devices);

    KLDDeviceSelectionHooks hooks_;
    KLDDeviceDataSource dataSource_;
    std::shared_ptr<void> discovery_;
    bool started_ = false;
    KLDReachabilityChecker checker_;  // last: its answers reach the list
};

}  // namespace kld::utility

#endif
