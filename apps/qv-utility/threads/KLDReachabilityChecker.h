// Asks the devices handed to it whether they answer, on a thread of its
// own, one round every interval; each change of a device's answer is told
// on the main thread. Stopping waits for the round that runs.
#ifndef TRV_QVUTILITY_KLDREACHABILITYCHECKER_H
#define TRV_QVUTILITY_KLDREACHABILITYCHECKER_H

#include <KLDCommonLib/KLDDeviceInfo.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "KLDMainThreadInbox.h"

namespace kld::utility {

class KLDReachabilityChecker {
public:
    // `probe` asks one device (on the checker's thread); `changed` hears on
    // the main thread of a device whose answer differs from the last one
    // (the first answer of a device counts as a change).
    using Probe = std::function<bool(const KLDDeviceInfo& device)>;
    using Changed = std::function<void(const KLDDeviceInfo& device, bool available)>;
    KLDReachabilityChecker(Probe probe, Changed changed, double intervalSeconds);
    ~KLDReachabilityChecker();
    KLDReachabilityChecker(const KLDReachabilityChecker&) = delete;
    KLDReachabilityChecker& operator=(const KLDReachabilityChecker&) = delete;

    void startCheckingDevice(const KLDDeviceInfo& device);
    // Asynchronous: the device is left out from the next round; otherwise
    // this waits for a round that asks it now.
    void stopCheckingDevice(const KLDDeviceInfo& device, bool asynchronous);
    bool isChecking(const KLDDeviceInfo& device) const;

private:
    void run();

    Probe probe_;
    Changed changed_;
    std::chrono::duration<double> interval_;
    std::unique_ptr<KLDMainThreadInbox> mainThread_;  // the answers
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::map<std::string, KLDDeviceInfo> devices_;  // by URI
    std::map<std::string, bool> answers_;
    bool roundRunning_ = false;
    std::condition_variable roundDone_;
    bool stopping_ = false;
    bool added_ = false;  // a device to ask at once
    std::thread thread_;
};

}  // namespace kld::utility

#endif
