/*
 * Runs a function after a delay, once or repeatedly, on a QTimer that needs a running event loop.
 */
#include "AppKit/Timer.h"

#include <QTimer>

#include <cmath>
#include <utility>

namespace appkit {

Timer::Timer() : timer_(std::make_unique<QTimer>()) {
  timer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] {
    // The work may invalidate or reschedule this timer.
    std::function<void()> fire = fire_;
    // Dropped before the call, not after, so that work which schedules this timer again keeps its
    // new function.
    if (timer_->isSingleShot()) fire_ = nullptr;
    if (fire) fire();
  });
}

Timer::~Timer() = default;

void Timer::schedule(double seconds, bool repeats, std::function<void()> fire) {
  fire_ = std::move(fire);
  timer_->setSingleShot(!repeats);
  // Rounded up to whole milliseconds, so 0.0105 s waits 11. The result is held between 0 and one
  // day.
  const double ms = std::ceil(seconds * 1000.0);
  timer_->start(ms <= 0.0 ? 0 : (ms > 86400000.0 ? 86400000 : static_cast<int>(ms)));
}

void Timer::invalidate() {
  timer_->stop();
  fire_ = nullptr;
}

bool Timer::isValid() const { return timer_->isActive(); }

}  // namespace appkit
