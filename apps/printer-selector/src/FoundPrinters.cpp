/*
 * Keeps the printers reported as found, removes them again by DeviceURI, and tells an announcer of
 * each change, which by default posts a Tolvast notification on the main thread.
 */
#include "PrinterSelector/FoundPrinters.h"

#include <Tolvast/MethodInvoker.h>

#include <utility>

namespace selector {

void AnnounceOnMainThread(bool found, const PrinterDict& printer)
{
    tolvast::postInMainThreadNotification(
        found ? tolvast::kRKPrinterFoundNotification : tolvast::kRKPrinterLostNotification, printer.get());
}

FoundPrinterList::FoundPrinterList() : announce_(AnnounceOnMainThread) {}

FoundPrinterList::FoundPrinterList(Announce announce) : announce_(std::move(announce)) {}

void FoundPrinterList::Found(const std::vector<PrinterDict>& printers)
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Duplicates are kept: a printer reported twice has two entries, and one removal then
        // erases both and announces twice.
        entries_.insert(entries_.end(), printers.begin(), printers.end());
    }
    for (const PrinterDict& printer : printers)
        announce_(true, printer);
}

void FoundPrinterList::Removed(const std::vector<PrinterDict>& printers)
{
    std::lock_guard<std::mutex> hold(lock_);
    for (const PrinterDict& removal : printers) {
        const std::optional<std::string> uri = removal.Text("DeviceURI");
        // A removal without a URI has to be skipped here, since two absent texts compare equal and
        // it would erase every entry that lacks a URI.
        if (!uri)
            continue;
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->Text("DeviceURI") == uri) {
                it = entries_.erase(it);
                announce_(false, removal);
            } else {
                ++it;
            }
        }
    }
}

}  // namespace selector
