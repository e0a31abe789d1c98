/*
 * Picks out the print queues whose model has a dictionary in the configurations and returns them
 * as devices, in queue order. Each queue is first made into a device, then tried by the model from
 * its USB URI, then by the words of its model name until one matches.
 */
#include "KLDQueueDevices.h"

#include <KLDCommonLib/KLDConstants.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <algorithm>
#include <string>
#include <string_view>

#include "KLDCFText.h"

namespace kld::utility {

namespace {

bool IsServed(CFDictionaryRef configurations, std::string_view model)
{
    // Blanks in a row, or a leading one, make empty words; they match nothing.
    if (model.empty())
        return false;
    // The view may be a slice of a longer name, so the key is made from its length. Bytes that are
    // no UTF-8 give a null key, which counts as not served.
    const TRVCFOwner<CFStringRef> key = KLDCFString(model);
    const void* entry = key ? CFDictionaryGetValue(configurations, key) : nullptr;
    return entry && CFGetTypeID(entry) == CFDictionaryGetTypeID();
}

}  // namespace

std::vector<KLDDeviceInfo> KLDQueueDevicesServed(const std::vector<KLDPrintQueue>& queues,
                                                 CFDictionaryRef configurations)
{
    std::vector<KLDDeviceInfo> devices;
    if (!configurations || CFGetTypeID(configurations) != CFDictionaryGetTypeID())
        return devices;
    for (const KLDPrintQueue& queue : queues) {
        const std::optional<KLDDeviceInfo> device =
            KLDDeviceInfo::deviceInfoWithDictionary({{std::string(kKLDDeviceInfoURIKey), queue.uri},
                                                     {std::string(kKLDDeviceInfoNameKey), queue.name},
                                                     {std::string(kKLDDeviceInfoQueueIDKey), queue.queueID}});
        // A queue whose values make no device is passed over, and the others still go on.
        if (!device)
            continue;
        bool served = device->connectionType() == KLDDeviceInfo::kUSB && IsServed(configurations, device->model());
        // Any word of the model name (words are parted by blanks).
        const std::string_view name = queue.modelName;
        // For "AB 220", the first word runs from 0 to 2 and the next starts at 3; there find gives
        // npos, which min cuts to the size 6, and at becomes 7, ending the loop. A model already
        // served by its URI skips the words.
        for (std::size_t at = 0; !served && at < name.size();) {
            const std::size_t end = std::min(name.find(' ', at), name.size());
            served = IsServed(configurations, name.substr(at, end - at));
            at = end + 1;
        }
        if (served)
            devices.push_back(*device);
    }
    return devices;
}

}  // namespace kld::utility
