/*
 * Starts discovery when a queue list arrives, adds the queues to the printer list, and on the
 * first arrival decides what to launch or select.
 */
#include "PrinterSelector/SelectorModel.h"

namespace selector {

SelectorModel::SelectorModel(ModelCatalog& catalog, SavedPrinterStore& saved, DiscoveryThreads::Options discovery,
                             FoundPrinterList::Announce announce)
    : found_(std::move(announce)), saved_(saved), list_(catalog, saved), threads_(found_, std::move(discovery))
{
}

SelectorModel::Arrival SelectorModel::QueueListArrived(CFTypeRef queueList)
{
    Arrival arrival;
    arrival.first = threads_.Start();
    if (!queueList)
        return arrival;
    list_.AddQueues(queueList);
    if (!arrival.first)
        return arrival;
    // A waiting queue takes precedence over the last launched printer; the exchange empties it so
    // it is launched once.
    if (pendingQueue_) {
        arrival.queueLaunch = std::exchange(pendingQueue_, std::nullopt);
        return arrival;
    }
    if (const std::optional<std::string> last = saved_.LastLaunched())
        arrival.selectRow = list_.RowOfAddressString(*last);
    return arrival;
}

}  // namespace selector
