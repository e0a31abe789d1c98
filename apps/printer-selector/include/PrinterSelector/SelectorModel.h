// The selector window's model: the printer list, the found-printer list and
// the discovery threads, and the steps of the first print-queue list.
#ifndef PRINTERSELECTOR_SELECTORMODEL_H
#define PRINTERSELECTOR_SELECTORMODEL_H

#include "PrinterSelector/DiscoveryThreads.h"
#include "PrinterSelector/LaunchRequests.h"
#include "PrinterSelector/PrinterList.h"

#include <CoreFoundation/CFBase.h>

#include <functional>
#include <optional>
#include <string>

namespace selector {

class SelectorModel {
public:
    SelectorModel(ModelCatalog& catalog, SavedPrinterStore& saved, DiscoveryThreads::Options discovery,
                  FoundPrinterList::Announce announce = AnnounceOnMainThread);

    PrinterList& List() { return list_; }
    FoundPrinterList& Found() { return found_; }
    DiscoveryThreads& Threads() { return threads_; }

    // What the window does after a print-queue list arrived.
    struct Arrival {
        bool first = false;                      // remove the overlay
        std::optional<std::string> queueLaunch;  // launch the utility of this queue text
        std::optional<std::size_t> selectRow;    // select (and scroll to) this table row
    };
    // The first arrival starts the threads (once); a list then adds its
    // queues and, the first time, the saved printers; on the first arrival a
    // pending queue request is handed back, else the last launched printer's
    // row is chosen.
    Arrival QueueListArrived(CFTypeRef queueList);

    // A queue request that waits for the first list.
    void SetPendingQueueLaunch(std::string queueText) { pendingQueue_ = std::move(queueText); }

private:
    FoundPrinterList found_;
    SavedPrinterStore& saved_;
    PrinterList list_;
    DiscoveryThreads threads_;
    std::optional<std::string> pendingQueue_;
};

}  // namespace selector

#endif
