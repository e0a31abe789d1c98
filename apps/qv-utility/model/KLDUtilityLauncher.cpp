/*
 * Decides whether this application connects a device and remembers the outcome. A launch runs
 * wholly inside one call: the window is marked busy, the model is checked, connect runs, and the
 * mark is taken off. Windows serve as set keys and are not dereferenced.
 */
#include "KLDUtilityLauncher.h"

#include <utility>

namespace kld::utility {

KLDUtilityLauncher::KLDUtilityLauncher(std::function<bool(const std::string& model)> servesModel)
    : servesModel_(std::move(servesModel))
{
}

std::optional<KLDLaunchResult> KLDUtilityLauncher::launchUtilityWithDevice(const KLDDeviceInfo& device,
                                                                           const void* window,
                                                                           const std::function<bool()>& connect)
{
    if (isLaunchingInProgressForWindow(window))
        return std::nullopt;
    // The mark is set before connect runs, so a nested request for the same window during the
    // connection gets no result instead of a second launch.
    launching_.insert(window);
    // An earlier success is forgotten first, so a launch that fails now leaves
    // hasLaunchedDeviceHere false.
    launchedHere_.erase(device.uri());
    const std::string model = device.model();
    KLDLaunchResult result = KLDLaunchResult::noUtility;
    // An unknown model goes ahead, since it can be read after connecting; without a servesModel
    // function every model does.
    if (model.empty() || !servesModel_ || servesModel_(model)) {
        // An empty connect function counts as a failed connection.
        result = connect && connect() ? KLDLaunchResult::launched : KLDLaunchResult::notConnected;
        if (result == KLDLaunchResult::launched)
            launchedHere_.insert(device.uri());
    }
    launching_.erase(window);
    return result;
}

bool KLDUtilityLauncher::hasLaunchedDeviceHere(const KLDDeviceInfo& device) const
{
    return launchedHere_.count(device.uri()) > 0;
}

std::string KLDUtilityLauncher::utilityNameWithDevice(const KLDDeviceInfo& device) const
{
    const std::string model = device.model();
    return model.empty() ? device.uri() : model;
}

}  // namespace kld::utility
