/*
 * Runs work once after a delay on Qt's event loop, unless it is cancelled first by target and
 * selector. Each request has its own single-shot timer, listed until it fires or is cancelled. The
 * target is only compared here, so it serves purely as an identity.
 */
#include "AppKit/DelayedPerform.h"

#include <QCoreApplication>
#include <QTimer>

#include <list>
#include <utility>

namespace appkit {

namespace {

struct Request {
  const void* target;
  std::string selector;
  QTimer* timer;
};

std::list<Request>& Requests() {
  static std::list<Request> requests;
  return requests;
}

}  // namespace

void PerformAfterDelay(const void* target, std::string selector, double seconds, std::function<void()> work) {
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setSingleShot(true);
  Requests().push_back(Request{target, std::move(selector), timer});
  QObject::connect(timer, &QTimer::timeout, timer, [timer, work = std::move(work)] {
    // The entry goes before the work runs, so the work may itself cancel or schedule requests for
    // the same target. The timer is still emitting its signal, hence the deferred deletion.
    Requests().remove_if([timer](const Request& r) { return r.timer == timer; });
    timer->deleteLater();
    work();
  });
  // Rounds to the nearest millisecond: 0.0126 s gives 13. A zero or negative delay still waits for
  // the event loop and never runs within this call.
  timer->start(seconds <= 0.0 ? 0 : static_cast<int>(seconds * 1000.0 + 0.5));
}

void CancelPreviousPerformRequests(const void* target, std::string_view selector) {
  Requests().remove_if([&](const Request& r) {
    // An empty selector matches every request of the target.
    if (r.target != target || (!selector.empty() && r.selector != selector)) return false;
    r.timer->stop();
    r.timer->deleteLater();
    return true;
  });
}

}  // namespace appkit
