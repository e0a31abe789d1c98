#include "PrinterSelector/DiscoveryThreads.h"

#include "PrinterSelector/AppleTalk.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFRunLoop.h>

#include <qvpdm/PrinterBrowser.h>

namespace selector {

namespace {

class BrowserReports : public qvpdm::APDMPrinterBrowserDelegate {
public:
    explicit BrowserReports(FoundPrinterList& found) : found_(found) {}
    void printerBrowserDidFindPrinters(qvpdm::APDMPrinterBrowser*, CFPropertyListRef printers) override
    {
        if (printers)
            found_.Found(PrintersOfReport(printers));
    }
    void printerBrowserDidRemovePrinters(qvpdm::APDMPrinterBrowser*, CFPropertyListRef printers) override
    {
        if (printers)
            found_.Removed(PrintersOfReport(printers));
    }
    void printerBrowserDidNotBrowse(qvpdm::APDMPrinterBrowser*, CFDictionaryRef) override {}

private:
    FoundPrinterList& found_;
};

}  // namespace

std::vector<PrinterDict> PrintersOfReport(CFPropertyListRef report)
{
    std::vector<PrinterDict> printers;
    if (!report || CFGetTypeID(report) != CFArrayGetTypeID())
        return printers;
    const auto array = static_cast<CFArrayRef>(report);
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
        const void* item = CFArrayGetValueAtIndex(array, i);
        if (item && CFGetTypeID(item) == CFDictionaryGetTypeID())
            printers.emplace_back(static_cast<CFDictionaryRef>(item));
    }
    return printers;
}

DiscoveryThreads::DiscoveryThreads(FoundPrinterList& found, Options options)
    : found_(found), options_(std::move(options))
{
}

DiscoveryThreads::~DiscoveryThreads()
{
    Stop();
}

bool DiscoveryThreads::Start()
{
    if (started_)
        return false;
    started_ = true;
    threads_.emplace_back(&DiscoveryThreads::BrowserThread, this);
    threads_.emplace_back(&DiscoveryThreads::AppleTalkThread, this);
    threads_.emplace_back(&DiscoveryThreads::SweepThread, this);
    return true;
}

void DiscoveryThreads::Stop()
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
    threads_.clear();
}

int DiscoveryThreads::SweepPasses()
{
    std::lock_guard<std::mutex> hold(lock_);
    return passes_;
}

bool DiscoveryThreads::WaitOrStop(std::chrono::milliseconds pause)
{
    std::unique_lock<std::mutex> hold(lock_);
    wake_.wait_for(hold, pause, [this] { return stop_; });
    return !stop_;
}

void DiscoveryThreads::BrowserThread()
{
    if (!options_.browse)
        return;
    BrowserReports reports(found_);
    qvpdm::APDMPrinterBrowser* browser = qvpdm::APDMPrinterBrowser::create();
    if (!browser)
        return;
    browser->scheduleInRunLoop(CFRunLoopGetCurrent(), kCFRunLoopDefaultMode);
    browser->setDelegate(&reports);
    browser->browse();
    while (WaitOrStop(std::chrono::milliseconds(0)))
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.25, false);
    browser->setDelegate(nullptr);
    browser->stop();
    browser->removeFromRunLoop(CFRunLoopGetCurrent(), kCFRunLoopDefaultMode);
    browser->release();
}

void DiscoveryThreads::AppleTalkThread()
{
    // Until AppleTalk answers with its zones; without a stack it never does.
    while (!AppleTalkStackUsable()) {
        if (!WaitOrStop(std::chrono::milliseconds(1000)))
            return;
    }
}

void DiscoveryThreads::SweepThread()
{
    const std::optional<LocalNetwork> local = options_.localNetwork ? options_.localNetwork() : std::nullopt;
    if (!local)
        return;
    NetworkSweep sweep(SweptHosts(*local), found_, options_.query, options_.pace);
    const auto keepGoing = [this] {
        std::lock_guard<std::mutex> hold(lock_);
        return !stop_;
    };
    using Clock = std::chrono::steady_clock;
    Clock::time_point nextSweep = Clock::now();
    while (keepGoing()) {
        try {
            if (Clock::now() >= nextSweep) {
                sweep.Sweep(keepGoing);
                nextSweep = Clock::now() + options_.resweep;
            } else {
                sweep.Recheck(keepGoing);
            }
        } catch (...) {
            // This round ends; the next one starts after the pause.
        }
        {
            std::lock_guard<std::mutex> hold(lock_);
            ++passes_;
        }
        if (!WaitOrStop(options_.recheck))
            return;
    }
}

}  // namespace selector
