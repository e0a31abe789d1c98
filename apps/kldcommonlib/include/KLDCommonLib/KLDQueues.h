// The printing system's queues of a device, over the printing framework.
#ifndef TRV_KLDCOMMONLIB_KLDQUEUES_H
#define TRV_KLDCOMMONLIB_KLDQUEUES_H

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "KLDCommonLib/KLDAppleEventListener.h"
#include "KLDCommonLib/KLDExport.h"

namespace kld {

// The device URI of the queue; for a queue whose URI ends in "dev/null",
// the "Printer URI" of the property list that the PPD's "*%XML:" lines hold
// under "PC WSItem Address". None for an unknown queue or no URI.
KLD_EXPORT std::optional<std::string> SystemURIWithQueueID(const std::string& queue);
// The queues whose device URI is `uri` among the first 256 of the printing
// system's list, the last of them first.
KLD_EXPORT std::vector<std::string> QueueIDsForSystemURI(const std::string& uri);
// The queue's description, or its name; none for an unknown queue.
KLD_EXPORT std::optional<std::string> PrinterNameWithQueueID(const std::string& queue);

// A queue of the printing system as the device list shows it: its ID,
// device URI (as SystemURIWithQueueID gives it), name (as
// PrinterNameWithQueueID gives it) and the "*ModelName" of its PPD (empty
// when it has none).
struct KLDPrintQueue {
    std::string queueID, uri, name, modelName;
};
// The printing system's queues that have a device URI, in its order; at
// most the first 256.
KLD_EXPORT std::vector<KLDPrintQueue> KLDSystemPrintQueues();

// The "*ModelName" value of a PPD's text (read until the first such line,
// at most 4 MiB), without its quotes; empty when it has none.
KLD_EXPORT std::string KLDModelNameOfPPD(std::istream& ppd);

// The three above, for the launch event's listener.
KLD_EXPORT KLDQueueLookup KLDSystemQueueLookup();

}  // namespace kld

#endif
