// The three discovery threads of the selector's window, started together
// once: the printer browser's (its plug-ins' reports), the AppleTalk one
// (asks once a second whether AppleTalk answers; here it never does) and
// the network sweep's: a sweep of the local network at once, then a
// re-check of the printers it found every `recheck`, and a sweep again
// every `resweep`. Each stops through a flag and a condition: Stop returns
// once the questions under way have had their time.
#ifndef PRINTERSELECTOR_DISCOVERYTHREADS_H
#define PRINTERSELECTOR_DISCOVERYTHREADS_H

#include "PrinterSelector/FoundPrinters.h"
#include "PrinterSelector/NetworkSweep.h"

#include <CoreFoundation/CFPropertyList.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace selector {

// The printer dictionaries of a browser report (an array); other items and
// other payloads are left out.
std::vector<PrinterDict> PrintersOfReport(CFPropertyListRef report);

class DiscoveryThreads {
public:
    struct Options {
        bool browse = true;  // run the printer browser's plug-ins
        DeviceIDQuery query = SnmpDeviceIDQuery();
        // This computer's address and network, which is swept.
        std::function<std::optional<LocalNetwork>()> localNetwork;
        SweepPace pace;
        std::chrono::milliseconds recheck{5000};
        std::chrono::milliseconds resweep{600000};
    };
    DiscoveryThreads(FoundPrinterList& found, Options options);
    ~DiscoveryThreads();
    DiscoveryThreads(const DiscoveryThreads&) = delete;
    DiscoveryThreads& operator=(const DiscoveryThreads&) = delete;

    // Starts the threads; a second call does nothing. False when they had
    // already been started.
    bool Start();
    void Stop();
    bool Started() const { return started_; }
    // Re-checks and sweeps finished so far (each counts as a pass).
    int SweepPasses();

private:
    void BrowserThread();
    void AppleTalkThread();
    void SweepThread();
    bool WaitOrStop(std::chrono::milliseconds pause);

    FoundPrinterList& found_;
    Options options_;
    bool started_ = false;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false;
    int passes_ = 0;
    std::vector<std::thread> threads_;
};

}  // namespace selector

#endif
