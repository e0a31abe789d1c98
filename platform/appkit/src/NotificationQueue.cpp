/*
 * Holds notifications until the event loop next turns and posts one for each name, in the order
 * the names were first queued. The first entry starts a zero timer, and PostWaiting then empties
 * the queue.
 */
#include "AppKit/NotificationQueue.h"

#include <CoreFoundation/CFNotificationCenter.h>

#include <QCoreApplication>
#include <QTimer>

#include <string>
#include <utility>
#include <vector>

#include "AppKit/CFQtString.h"

namespace appkit {

namespace {

struct Waiting {
  QString name;
  const void* object;
};

std::vector<Waiting>& Queue() {
  static std::vector<Waiting> queue;
  return queue;
}

void PostWaiting() {
  // The queue is emptied before posting, so a notification queued by an observer starts a fresh
  // timer and waits for the next turn.
  std::vector<Waiting> waiting = std::exchange(Queue(), {});
  for (const Waiting& w : waiting) {
    CFStringRef name = CreateCFString(w.name);
    if (!name) continue;
    CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(), name, w.object, nullptr, true);
    CFRelease(name);
  }
}

}  // namespace

void EnqueueNotificationCoalescingOnName(CFStringRef name, const void* object) {
  const QString text = ToQString(name);
  for (const Waiting& w : Queue()) {
    // The first object wins: queueing A with x, then A with y, posts A once with x.
    if (w.name == text) return;
  }
  if (Queue().empty()) QTimer::singleShot(0, QCoreApplication::instance(), PostWaiting);
  Queue().push_back(Waiting{text, object});
}

}  // namespace appkit
