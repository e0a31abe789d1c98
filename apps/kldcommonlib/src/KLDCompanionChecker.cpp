/*
 * Polls the modification times of a set of folders and one applications folder from a worker
 * thread, and hands the callback a bit mask of what changed. start() runs tick() at once and then
 * after each interval, until stop() wakes and joins the thread.
 */
#include "KLDCommonLib/KLDCompanionChecker.h"

#include <sys/stat.h>

#include <utility>

namespace kld {

namespace {

bool Differ(const timespec& a, const timespec& b)
{
    return a.tv_sec != b.tv_sec || a.tv_nsec != b.tv_nsec;
}

}  // namespace

KLDCompanionChecker::KLDCompanionChecker(std::vector<KLDWatchedFolder> folders, std::string applicationsFolder,
                                         Callback callback, std::chrono::milliseconds interval)
    : folders_(std::move(folders)),
      applicationsFolder_(std::move(applicationsFolder)),
      callback_(std::move(callback)),
      interval_(interval)
{
}

int KLDCompanionChecker::tick()
{
    int changes = 0;
    for (auto& folder : folders_) {
        struct stat info;
        // A folder that can't be read counts as time zero, so its removal and its return both show
        // up as changes.
        const timespec now = stat(folder.path.c_str(), &info) == 0 ? info.st_mtim : timespec{};
        if (Differ(now, folder.modified)) {
            folder.modified = now;
            changes |= kCompanionFolders;
        }
    }
    struct stat info;
    const timespec now = stat(applicationsFolder_.c_str(), &info) == 0 ? info.st_mtim : timespec{};
    // The first pass only records the time, as there is nothing earlier to compare with.
    if (seenEntries_ && Differ(now, entriesModified_))
        changes |= kEntries;
    seenEntries_ = true;
    entriesModified_ = now;
    return changes;
}

void KLDCompanionChecker::start()
{
    if (thread_.joinable())
        return;
    stopping_ = false;
    thread_ = std::thread([this] {
        std::unique_lock<std::mutex> hold(lock_);
        while (!stopping_) {
            // tick() and the callback run unlocked, so stop() can set the flag during a long
            // callback.
            hold.unlock();
            const int changes = tick();
            if (changes && callback_)
                callback_(changes);
            hold.lock();
            wake_.wait_for(hold, interval_, [this] { return stopping_; });
        }
    });
}

void KLDCompanionChecker::stop()
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Set under the lock, or the wake-up could fall between the worker's check and its wait.
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

}  // namespace kld
