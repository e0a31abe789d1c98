#include "PrinterSelector/LaunchRequests.h"

namespace selector {

LaunchRequest ReadLaunchRequest(const launchevent::Event& event)
{
    LaunchRequest request;
    if (event.eventClass != launchevent::kCoreEventClass ||
        (event.eventID != launchevent::kOpenApplication && event.eventID != launchevent::kReopenApplication))
        return request;
    if (const launchevent::Parameter* queue = event.Find("prdt")) {
        if (queue->type == launchevent::kTypeList || queue->text.empty())
            return request;
        request.kind =
            event.eventID == launchevent::kOpenApplication ? LaunchRequest::kQueueLater : LaunchRequest::kQueueNow;
        request.text = queue->text;
        return request;
    }
    if (const launchevent::Parameter* direct = event.Find(launchevent::kDirectObject)) {
        if (direct->type == launchevent::kTypeList || direct->text.empty())
            return request;
        request.kind = LaunchRequest::kFilter;
        request.text = direct->text;
        return request;
    }
    request.kind = LaunchRequest::kShowWindow;
    return request;
}

std::string NormalizeQueueName(std::string name)
{
    for (char& c : name) {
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
            if (NormalizeQueueName(it->name) == rowName && queueText.rfind(it->id, 0) == 0)
                return i;
        }
    }
    return std::nullopt;
}

}  // namespace selector
