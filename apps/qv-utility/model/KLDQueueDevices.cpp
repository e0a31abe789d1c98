#include "KLDQueueDevices.h"

#include <AppKit/CFQtString.h>
#include <KLDCommonLib/KLDConstants.h>

#include <QString>
#include <QStringList>

#include <CFOwner.h>
#include <string>

namespace kld::utility {

namespace {

bool IsServed(CFDictionaryRef configurations, const QString& model)
{
    if (model.isEmpty())
        return false;
    __CFOwner<CFStringRef> key(appkit::CreateCFString(model));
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
        if (!device)
            continue;
        bool served = device->connectionType() == KLDDeviceInfo::kUSB &&
            IsServed(configurations, QString::fromStdString(device->model()));
        for (const QString& word : QString::fromStdString(queue.modelName).split(QChar(' '), Qt::SkipEmptyParts))
            served = served || IsServed(configurations, word);
        if (served)
            devices.push_back(*device);
    }
    return devices;
}

}  // namespace kld::utility
