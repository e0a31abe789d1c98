/*
 * Turns a launch event into what the selector should do, and finds the table row that belongs to a
 * queue named in such a request.
 */
#include "PrinterSelector/LaunchRequests.h"

namespace selector {

LaunchRequest ReadIncomingRequest(const launchevent::Event& event)
{
    LaunchRequest request;
    const std::optional<launchevent::LaunchRequest> read = launchevent::ReadLaunchRequest(event);
    if (!read)
        return request;
    if (read->printQueue) {
        // A queue or address that is present but empty leaves the request as constructed; it does
        // not fall through to showing the window.
        if (read->printQueue->empty())
            return request;
        request.kind = read->reopen ? LaunchRequest::kQueueNow : LaunchRequest::kQueueLater;
        request.text = *read->printQueue;
        return request;
    }
    if (read->address) {
        if (read->address->empty())
            return request;
        request.kind = LaunchRequest::kFilter;
        request.text = *read->address;
        return request;
    }
    request.kind = LaunchRequest::kShowWindow;
    return request;
}

std::string NormalizeQueueName(std::string name)
{
    for (char& c : name) {
        // One space per character, so the length stays: "Lab_[2]" becomes "Lab  2 ".
        if (c == '[' || c == ']' || c == '_')
            c = ' ';
    }
    return name;
}

std::optional<std::size_t> RowForQueue(const std::vector<RowRef>& table,
                                       const std::vector<PrintSystemPrinter>& printers, const std::string& queueText)
{
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (!table[i]->queueName)
            continue;
        const std::string rowName = NormalizeQueueName(*table[i]->queueName);
        for (auto it = printers.rbegin(); it != printers.rend(); ++it) {
            // The queue text only has to begin with the printer's id, while the names must be
            // equal once both are normalized.
            if (NormalizeQueueName(it->name) == rowName && queueText.rfind(it->id, 0) == 0)
                return i;
        }
    }
    return std::nullopt;
}

}  // namespace selector
