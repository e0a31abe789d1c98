// Watches the companion folders and the applications folder by their
// modification times on a thread of its own, every interval, and tells its
// callback (on that thread) what changed; the caller carries the
// corrections to the main thread. Stopping wakes the thread and joins it.
#ifndef TRV_KLDCOMMONLIB_KLDCOMPANIONCHECKER_H
#define TRV_KLDCOMMONLIB_KLDCOMPANIONCHECKER_H

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KLDCommonLib/KLDCompanionApps.h"
#include "KLDCommonLib/KLDExport.h"

namespace kld {

class KLD_EXPORT KLDCompanionChecker {
public:
    enum Change { kCompanionFolders = 1, kEntries = 2 };
    using Callback = std::function<void(int changes)>;

    KLDCompanionChecker(std::vector<KLDWatchedFolder> folders, std::string applicationsFolder, Callback callback,
                        std::chrono::milliseconds interval = std::chrono::milliseconds(200));
    ~KLDCompanionChecker() { stop(); }
    KLDCompanionChecker(const KLDCompanionChecker&) = delete;
    KLDCompanionChecker& operator=(const KLDCompanionChecker&) = delete;

    void start();
    void stop();
    // One look: what changed since the last (the first look only notes the
    // applications folder's time).
    int tick();

private:
    std::vector<KLDWatchedFolder> folders_;
    std::string applicationsFolder_;
    Callback callback_;
    std::chrono::milliseconds interval_;
    bool seenEntries_ = false;
    timespec entriesModified_{};
    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace kld

#endif
