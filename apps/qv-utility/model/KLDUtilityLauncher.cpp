#include "KLDUtilityLauncher.h"

#include <utility>

namespace kld::utility {

KLDUtilityLauncher::KLDUtilityLauncher(std::function<bool(const std::string& model)> servesModel)
    : servesModel_(std::move(servesModel))
{
}

void KLDUtilityLauncher::launchUtilityWithDevice(const KLDDeviceInfo& device, const KLDLaunchOptions& options,
                                                 const void* window)
{
    if (!delegate_ || isLaunchingInProgressForWindow(window))
        return;
    launching_.insert(window);
    launchedByDelegate_.erase(device.uri());
    const std::string model = device.model();
    int result = kNoUtility;
    if (model.empty() || !servesModel_ || servesModel_(model)) {
        result =
            delegate_->utilityLauncherRequestsToLaunchDevice(this, device, options) == 0 ? kLaunched : kDelegateFailed;
        if (result == kLaunched)
            launchedByDelegate_.insert(device.uri());
    }
    launching_.erase(window);
    if (delegate_)
        delegate_->utilityLauncherFinishedLaunchingForDevice(this, device, options, result);
}

bool KLDUtilityLauncher::hasDelegateLaunchedDevice(const KLDDeviceInfo& device) const
{
    return launchedByDelegate_.count(device.uri()) > 0;
}

std::string KLDUtilityLauncher::utilityNameWithDevice(const KLDDeviceInfo& device) const
{
    const std::string model = device.model();
    return model.empty() ? device.uri() : model;
}

}  // namespace kld::utility
