// The selector's printer list: the print queues, then the printers the user
// saved, each a row; the master list holds every row, the table list the
// rows that pass the filter (the same rows, never copies). A printer that
// is both a queue and a saved printer has two rows.
#ifndef PRINTERSELECTOR_PRINTERLIST_H
#define PRINTERSELECTOR_PRINTERLIST_H

#include "PrinterSelector/ModelCatalog.h"
#include "PrinterSelector/PrinterDict.h"
#include "PrinterSelector/SavedPrinters.h"
#include "PrinterSelector/UtilityLauncher.h"

#include <Tolvast/PrinterAddress.h>

#include <CoreFoundation/CFBase.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace selector {

struct PrinterRow {
    std::unique_ptr<tolvast::PrinterAddress> address;
    // The connection picture: the address kind (1 to 5), 0 for none.
    int icon = 0;
    std::optional<std::string> queueName;  // queue rows
    bool isQueue = false;                  // the queue picture
    std::optional<bool> availability;      // last reported found or lost
    std::unique_ptr<UtilityLauncher> launcher;
};
using RowRef = std::shared_ptr<PrinterRow>;

// The Bonjour service name of a queue's "address": up to the first service
// suffix it holds, else the whole text.
std::string BonjourServiceName(const std::string& address);
// The service name a Bonjour printer's IP string holds: up to its first
// service suffix, without percent escapes; nothing when it holds none.
std::optional<std::string> ServiceNameInIPString(const std::optional<std::string>& ip);
// The text with its percent escapes decoded, as the scheduler escapes a
// service's name in a device URI ("Plain%20Disc"); the text as it is when
// an escape is broken or what it decodes to is no UTF-8.
std::string WithoutPercentEscapes(const std::string& text);

class PrinterList {
public:
    // `atModelMenuItems`: items of the AppleTalk model menu; AppleTalk
    // queues are listed only with more than two.
    PrinterList(ModelCatalog& catalog, SavedPrinterStore& saved, int atModelMenuItems = 2);

    const std::vector<RowRef>& Table() const { return table_; }
    const std::vector<RowRef>& Master() const { return master_; }

    // Adds the queues of a print-queue list (an array of queue information
    // dictionaries; anything else adds nothing), then, the first time, the
    // saved printers. Queues of an unknown "protocol", of an unsupported
    // model or missing what their kind needs are left out.
    void AddQueues(CFTypeRef queueList);
    void AddSavedPrinters();
    // A row for a saved address (the list owns it), appended at the end.
    RowRef AddSavedPrinter(std::unique_ptr<tolvast::PrinterAddress> address);
    // Forgets the saved printer of the table row (the first saved entry equal
    // to its address) and removes the row. The table row to select next, if
    // the removed index is still inside the table.
    std::optional<std::size_t> Delete(std::size_t tableIndex);
    // A saved printer added again: the first saved row equal to `address`
    // takes a TCP/IP address's name, and the saved entry equal to it (found
    // by comparing parsed addresses) its string. False when no row matched.
    bool UpdatePrinterAddress(tolvast::PrinterAddress* address);

    void SetFilter(std::optional<std::string> filter);
    const std::optional<std::string>& Filter() const { return filter_; }
    bool MatchesFilter(const PrinterRow& row);
    void Refilter();

    // Discovery reports on the table rows; true when a row was marked.
    bool PrinterFound(const PrinterDict& printer);
    bool PrinterLost(const PrinterDict& printer);

    // The first table row equal to the address string (for the last
    // launched printer).
    std::optional<std::size_t> RowOfAddressString(const std::string& addressString);

private:
    void Add(RowRef row);
    bool Mark(const PrinterDict& printer, bool found);

    ModelCatalog& catalog_;
    SavedPrinterStore& saved_;
    int atModelMenuItems_;
    bool savedLoaded_ = false;
    std::optional<std::string> filter_;
    std::vector<RowRef> master_, table_;
};

}  // namespace selector

#endif
