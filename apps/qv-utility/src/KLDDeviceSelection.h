// The devices of the application and what its windows reach them by: the
// list (with each device's availability), the transport and model
// configuration of a device, and the reachability checking of the devices
// no window is connected to.
#ifndef TRV_QVUTILITY_KLDDEVICESELECTION_H
#define TRV_QVUTILITY_KLDDEVICESELECTION_H

#include <CoreFoundation/CFDictionary.h>
#include <KLDCommonLib/KLDDeviceInfo.h>
#include <KLDCommonLib/KLDTransport.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KLDDeviceDataSource.h"
#include "KLDReachabilityChecker.h"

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
};

class KLDDeviceSelection {
public:
    explicit KLDDeviceSelection(KLDDeviceSelectionHooks hooks);

    KLDDeviceDataSource& dataSource() { return dataSource_; }
    const KLDDeviceDataSource& dataSource() const { return dataSource_; }
    std::shared_ptr<KLDTransport> transportWithDeviceInfo(const KLDDeviceInfo& device) const;
    CFDictionaryRef copyConfigurationForPrinterModel(const std::string& model) const;
    std::vector<std::string> queueIDsForSystemURI(const std::string& uri) const;

    void setAvailability(const KLDDeviceInfo& device, bool available);
    void startCheckingDevice(const KLDDeviceInfo& device);
    void stopCheckingDevice(const KLDDeviceInfo& device, bool asynchronous);
    bool isChecking(const KLDDeviceInfo& device) const { return checker_.isChecking(device); }

private:
    KLDDeviceSelectionHooks hooks_;
    KLDDeviceDataSource dataSource_;
    KLDReachabilityChecker checker_;  // last: its answers reach the list
};

#endif
