// What the selector does with the launch events it receives itself, and
// how a print-queue request finds its row.
#ifndef PRINTERSELECTOR_LAUNCHREQUESTS_H
#define PRINTERSELECTOR_LAUNCHREQUESTS_H

#include "PrinterSelector/PrinterList.h"

#include <LaunchEvent/LaunchEvent.h>
#include <LaunchEvent/LaunchRequest.h>

#include <optional>
#include <string>
#include <vector>

namespace selector {

struct LaunchRequest {
    enum Kind {
        kIgnore,      // another event, or an empty text
        kQueueLater,  // "oapp" with "prdt": launch once the queue list is in
        kQueueNow,    // "rapp" with "prdt": launch at once
        kFilter,      // the direct object: the new filter text
        kShowWindow,  // neither
    };
    Kind kind = kIgnore;
    std::string text;  // the queue or filter text
};
// What the selector does with a launch event sent to it (the launch event
// library reads the request it carries); "prdt" wins over the direct object.
LaunchRequest ReadIncomingRequest(const launchevent::Event& event);

// Each "[", "]" and "_" becomes a blank.
std::string NormalizeQueueName(std::string name);

struct PrintSystemPrinter {
    std::string name, id;
};
// The first table row whose queue name, normalised, equals that of a
// print-system printer (looked at from the last to the first) whose ID
// starts the queue text. Rows without a queue name never match.
std::optional<std::size_t> RowForQueue(const std::vector<RowRef>& table,
                                       const std::vector<PrintSystemPrinter>& printers, const std::string& queueText);

}  // namespace selector

#endif
