/*
 * Computes the fading alphas of blinking devices from the clock it is given. startAnimateDevices
 * fills the animated_ list and wakes the thread, which then calls drawFrame once per interval
 * until the list is empty again. The list and the stop flag are shared between threads under
 * lock_, while the repaint request goes out after drawFrame has let go of its own hold.
 */
#include "KLDDeviceBlinker.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <utility>

namespace kld::utility {

KLDDeviceBlinker::KLDDeviceBlinker(Clock clock, std::function<void()> requestRepaint, bool runThread)
    : clock_(std::move(clock)), requestRepaint_(std::move(requestRepaint))
{
    if (runThread)
        thread_ = std::thread([this] { animationThreadEntry(); });
}

KLDDeviceBlinker::~KLDDeviceBlinker()
{
    {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void KLDDeviceBlinker::startAnimateDevices(const std::vector<KLDDeviceInfo>& devices)
{
    {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        const double now = clock_();
        for (const KLDDeviceInfo& device : devices) {
            const auto same = std::find_if(animated_.begin(), animated_.end(),
                                           [&](const Animated& entry) { return entry.device.isEqual(device); });
            // A device has one entry at most: a repeated start resets it in place, since alphaOf
            // returns the first match.
            if (same != animated_.end())
                *same = {device, now, 1.0, false};
            else
                animated_.push_back({device, now, 1.0, false});
        }
    }
    wake_.notify_all();
}

std::optional<double> KLDDeviceBlinker::alphaOf(const KLDDeviceInfo& device) const
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    for (const Animated& entry : animated_)
        if (entry.device.isEqual(device))
            return entry.alpha;
    return std::nullopt;
}

bool KLDDeviceBlinker::isBlinking() const
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return !animated_.empty();
}

void KLDDeviceBlinker::drawFrame()
{
    bool repaint = false;
    {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        const double now = clock_();
        for (Animated& entry : animated_) {
            // Capped at the duration: an entry started at 10 gives t 0.25 and alpha about 0.71 at
            // 10.25, and t 3 and alpha 1 from 13 on.
            const double t = std::min(std::fabs(now - entry.start), kDuration);
            entry.alpha = std::fabs(std::cos(std::numbers::pi * t));
            entry.done = t >= kDuration;
            repaint = true;
        }
        // Entries leave after repaint was set, so the frame that ends a blink still asks for a
        // repaint.
        std::erase_if(animated_, [](const Animated& entry) { return entry.done; });
    }
    if (repaint && requestRepaint_)
        requestRepaint_();
}

void KLDDeviceBlinker::animationThreadEntry()
{
    const auto interval = std::chrono::duration<double>(kFrameInterval);
    std::unique_lock<std::recursive_mutex> hold(lock_);
    while (!stopping_) {
        if (animated_.empty()) {
            wake_.wait(hold, [this] { return stopping_ || !animated_.empty(); });
            continue;
        }
        wake_.wait_for(hold, interval, [this] { return stopping_; });
        if (stopping_)
            break;
        // Released so that requestRepaint_ runs without the lock; the mutex is recursive, so
        // drawFrame's own release would not free it.
        hold.unlock();
        drawFrame();
        hold.lock();
    }
}

}  // namespace kld::utility
