// The devices of the print queues whose model the model configurations
// serve: a queue's model is that of its USB device URI, else any word of
// its PPD's model name. Each device has the queue's URI, name and ID.
#ifndef TRV_QVUTILITY_KLDQUEUEDEVICES_H
#define TRV_QVUTILITY_KLDQUEUEDEVICES_H

#include <CoreFoundation/CFDictionary.h>
#include <KLDCommonLib/KLDDeviceInfo.h>
#include <KLDCommonLib/KLDQueues.h>

#include <vector>

namespace kld::utility {

std::vector<KLDDeviceInfo> KLDQueueDevicesServed(const std::vector<KLDPrintQueue>& queues,
                                                 CFDictionaryRef configurations);

}  // namespace kld::utility

#endif
