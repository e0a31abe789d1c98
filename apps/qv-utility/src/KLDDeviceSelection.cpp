/*
 * Puts the device list, the reachability checker and the caller's hooks behind one object. The
 * checker's answers and setAvailability take the same path into the list,
 * KLDSetAvailabilityAndNotify. A hook that was left empty gives a null or empty answer instead of
 * being called.
 */
#include "KLDDeviceSelection.h"

#include <utility>

#include "KLDDeviceDataSourceNotifications.h"

// An empty probe is replaced by one that answers false. The checker reads hooks_, so hooks_ has to
// stay declared before it in the class; its answers go to dataSource_, which must be built first
// as well.
KLDDeviceSelection::KLDDeviceSelection(KLDDeviceSelectionHooks hooks)
    : hooks_(std::move(hooks)),
      checker_(
          hooks_.probe ? hooks_.probe : [](const KLDDeviceInfo&) { return false; },
          [this](const KLDDeviceInfo& device, bool available) {
              KLDSetAvailabilityAndNotify(dataSource_, device, available);
          },
          hooks_.checkInterval)
{
}

std::shared_ptr<KLDTransport> KLDDeviceSelection::transportWithDeviceInfo(const KLDDeviceInfo& device) const
{
    return hooks_.makeTransport ? hooks_.makeTransport(device) : nullptr;
}

CFDictionaryRef KLDDeviceSelection::copyConfigurationForPrinterModel(const std::string& model) const
{
    return hooks_.copyModelConfiguration ? hooks_.copyModelConfiguration(model) : nullptr;
}

std::vector<std::string> KLDDeviceSelection::queueIDsForSystemURI(const std::string& uri) const
{
    return hooks_.queueIDsForSystemURI ? hooks_.queueIDsForSystemURI(uri) : std::vector<std::string>{};
}

void KLDDeviceSelection::setAvailability(const KLDDeviceInfo& device, bool available)
{
    KLDSetAvailabilityAndNotify(dataSource_, device, available);
}

void KLDDeviceSelection::startCheckingDevice(const KLDDeviceInfo& device)
{
    checker_.startCheckingDevice(device);
}

void KLDDeviceSelection::stopCheckingDevice(const KLDDeviceInfo& device, bool asynchronous)
{
    checker_.stopCheckingDevice(device, asynchronous);
}
