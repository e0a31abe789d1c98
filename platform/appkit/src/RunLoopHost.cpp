/*
 * Lets Qt's event loop drive the main CFRunLoop. A readable descriptor or the timer starts a pass,
 * and after each pass the timer is set again for the next CF timer's fire date.
 */
#include "AppKit/RunLoopHost.h"

#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFRunLoop.h>
#include <CoreFoundation/CFRunLoopHost.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cmath>

namespace appkit {

RunLoopHost* RunLoopHost::attach() {
  static RunLoopHost* host = nullptr;
  // Without a QCoreApplication nothing is created, and a later call tries again.
  if (!host && QCoreApplication::instance()) host = new RunLoopHost;
  return host;
}

RunLoopHost::RunLoopHost() : QObject(QCoreApplication::instance()) {
  const int fd = _CFRunLoopHostAttachMain();
  notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { runPass(); });
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  timer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer_, &QTimer::timeout, this, [this] { runPass(); });
  armTimer();
}

void RunLoopHost::runPass() {
  _CFRunLoopHostRunPass();
  armTimer();
}

void RunLoopHost::armTimer() {
  const CFAbsoluteTime next = CFRunLoopGetNextTimerFireDate(CFRunLoopGetMain(), kCFRunLoopDefaultMode);
  if (next == 0.0) {
    timer_->stop();
    return;
  }
  // Rounded up so the pass does not come early: 12.3 ms becomes 13. The wait is capped at one day
  // to fit an int, so a timer 30 hours off takes a 24-hour wait, an early pass and then the
  // remaining 6.
  const double ms = std::ceil((next - CFAbsoluteTimeGetCurrent()) * 1000.0);
  timer_->start(ms <= 0.0 ? 0 : (ms > 86400000.0 ? 86400000 : static_cast<int>(ms)));
}

}  // namespace appkit
