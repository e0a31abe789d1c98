// The found-printer list the discovery threads share with the window: every
// report appended in order of arrival (never merged), dropped by removal
// reports, each find and loss announced.
#ifndef PRINTERSELECTOR_FOUNDPRINTERS_H
#define PRINTERSELECTOR_FOUNDPRINTERS_H

#include "PrinterSelector/PrinterDict.h"

#include <functional>
#include <mutex>
#include <vector>

namespace selector {

class FoundPrinterList {
public:
    // How finds and losses are announced; by default through the main-thread
    // hand-over as the found and lost notifications with the dictionary.
    using Announce = std::function<void(bool found, const PrinterDict& printer)>;
    FoundPrinterList();
    explicit FoundPrinterList(Announce announce);

    // Appends the printers, then announces each one found (after the lock
    // is released).
    void Found(const std::vector<PrinterDict>& printers);
    // Drops every entry whose "DeviceURI" equals that of one of `printers`
    // (an entry without one is kept), announcing each drop as lost with the
    // removal's dictionary, under the lock.
    void Removed(const std::vector<PrinterDict>& printers);

    // The list under its lock, for readers that wait (the panels).
    std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(lock_); }
    // The lock without waiting; not owned when it is busy.
    std::unique_lock<std::mutex> TryLock() { return std::unique_lock<std::mutex>(lock_, std::try_to_lock); }
    // Read only with one of the locks held.
    const std::vector<PrinterDict>& Entries() const { return entries_; }

private:
    Announce announce_;
    std::mutex lock_;
    std::vector<PrinterDict> entries_;
};

// Posts the found or lost notification with the dictionary on the main thread.
void AnnounceOnMainThread(bool found, const PrinterDict& printer);

}  // namespace selector

#endif
