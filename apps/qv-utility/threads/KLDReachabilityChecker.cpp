/*
 * Polls a set of devices on one thread and reports changed answers through the inbox. Each round
 * copies devices_ under lock_, probes without the lock, then takes it again to compare with
 * answers_ and post the differences. startCheckingDevice cuts the pause between rounds short, and
 * roundRunning_ lets a synchronous stop wait out the probes.
 */
#include "KLDReachabilityChecker.h"

#include <utility>
#include <vector>

namespace kld::utility {

KLDReachabilityChecker::KLDReachabilityChecker(Probe probe, Changed changed, double intervalSeconds)
    : probe_(std::move(probe)),
      changed_(std::move(changed)),
      interval_(intervalSeconds),
      mainThread_(std::make_unique<KLDMainThreadInbox>())
{
    thread_ = std::thread([this] { run(); });
}

KLDReachabilityChecker::~KLDReachabilityChecker()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    // Answers still queued are dropped with the inbox.
    mainThread_.reset();
}

void KLDReachabilityChecker::startCheckingDevice(const KLDDeviceInfo& device)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        devices_.insert_or_assign(device.uri(), device);
        added_ = true;
    }
    wake_.notify_all();
}

void KLDReachabilityChecker::stopCheckingDevice(const KLDDeviceInfo& device, bool asynchronous)
{
    std::unique_lock<std::mutex> guard(lock_);
    devices_.erase(device.uri());
    // With the last answer gone too, a later start of the same device reports its first answer
    // again.
    answers_.erase(device.uri());
    // The synchronous form must not be called from the probe, which would then wait for its own
    // round to end.
    if (!asynchronous)
        roundDone_.wait(guard, [this] { return !roundRunning_; });
}

bool KLDReachabilityChecker::isChecking(const KLDDeviceInfo& device) const
{
    std::lock_guard<std::mutex> guard(lock_);
    return devices_.count(device.uri()) != 0;
}

void KLDReachabilityChecker::run()
{
    std::unique_lock<std::mutex> guard(lock_);
    while (!stopping_) {
        std::vector<KLDDeviceInfo> round;
        for (const auto& [uri, device] : devices_)
            round.push_back(device);
        roundRunning_ = true;
        // Cleared under the same hold that copied the devices: one added during the probes sets it
        // again, so the wait below ends at once.
        added_ = false;
        guard.unlock();
        std::vector<std::pair<KLDDeviceInfo, bool>> answers;
        for (const KLDDeviceInfo& device : round)
            answers.emplace_back(device, probe_(device));
        guard.lock();
        roundRunning_ = false;
        roundDone_.notify_all();
        for (const auto& answer : answers) {
            const KLDDeviceInfo& device = answer.first;
            const bool available = answer.second;
            // A device no longer checked keeps what it had.
            if (!devices_.count(device.uri()))
                continue;
            // A first answer is inserted and goes on to the post; a known one does so only when it
            // differs.
            auto [last, added] = answers_.try_emplace(device.uri(), available);
            if (!added && last->second == available)
                continue;
            last->second = available;
            mainThread_->post([this, device, available] { changed_(device, available); });
        }
        wake_.wait_for(guard, interval_, [this] { return stopping_ || added_; });
    }
}

}  // namespace kld::utility
