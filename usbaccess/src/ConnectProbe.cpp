/*
 * Runs non-blocking connects to several ports in parallel and watches them from a repeating run
 * loop timer. Start opens the sockets and queues them as one attempt, Tick polls the queued
 * attempts and reports the finished ones, and Cancel only marks attempts for the next tick. The
 * timer sits on the run loop only while attempts are pending. ShutDown must stop the timer before
 * it clears the state a tick uses, which is what the invalidation helper is for.
 */
#include "ConnectProbe.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <utility>

namespace si {
namespace {

// Holds the owner's lock, when there is one, for a scope.
class OptionalHold {
 public:
  // Only a lock that was really acquired is remembered, so Unlock never releases one this scope
  // does not hold.
  explicit OptionalHold(Lock* lock) : lock_(lock && lock->Acquire() == 0 ? lock : nullptr) {}
  ~OptionalHold() { Unlock(); }
  OptionalHold(const OptionalHold&) = delete;
  OptionalHold& operator=(const OptionalHold&) = delete;
  // Clearing the pointer makes a second call do nothing, so Tick can unlock early and still run
  // the destructor.
  void Unlock() {
    if (lock_) lock_->Release();
    lock_ = nullptr;
  }

 private:
  Lock* lock_;
};

// Lives on the waiting caller's stack and is shared with the callout; the caller may not return
// before `finished` is set.
struct Handover {
  CFRunLoopTimerRef timer = nullptr;
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
};

// Runs on the run loop's thread, so no other callout of that loop is in progress there. Notifying
// under the mutex keeps the waiter from destroying the handover while it is still in use.
void InvalidateCallout(CFRunLoopTimerRef, void* info) {
  auto* handover = static_cast<Handover*>(info);
  CFRunLoopTimerInvalidate(handover->timer);
  CFRelease(handover->timer);
  std::lock_guard<std::mutex> hold(handover->mutex);
  handover->finished = true;
  handover->done.notify_all();
}

// A non-blocking connect of `address` to `port`: the socket while the
// connection is under way, -2 when it completed at once, -1 on failure.
int Connect(const sockaddr_in& address, std::uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in target = address;
  target.sin_port = htons(port);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
    close(fd);
    return -2;
  }
  // The normal answer of a non-blocking connect; Tick later learns the outcome from the socket.
  if (errno == EINPROGRESS) return fd;
  close(fd);
  return -1;
}

}  // namespace

int InvalidateHelper::InvalidateOnRunLoop(CFRunLoopTimerRef timer, CFRunLoopRef runLoop) {
  if (!timer || !runLoop) return -1;
  {
    LockHolder hold(lock_);
    // A non-null timer_ marks this helper as busy, so a second handover is refused until the first
    // has ended.
    if (timer_) return -1;
    timer_ = timer;
  }
  Handover handover;
  handover.timer = timer;
  CFRunLoopTimerContext context{0, &handover, nullptr, nullptr, nullptr};
  // Due now and with interval 0, so it fires once.
  CFRunLoopTimerRef once =
      CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent(), 0, 0, 0, InvalidateCallout, &context);
  if (!once) {
    LockHolder hold(lock_);
    timer_ = nullptr;
    return -1;
  }
  CFRunLoopAddTimer(runLoop, once, kCFRunLoopDefaultMode);
  // A sleeping run loop is woken to notice the new timer, as the caller blocks below until it has
  // fired.
  CFRunLoopWakeUp(runLoop);
  {
    std::unique_lock<std::mutex> wait(handover.mutex);
    // The predicate covers a callout that finished before this wait began, and spurious wakeups.
    handover.done.wait(wait, [&handover] { return handover.finished; });
  }
  CFRunLoopTimerInvalidate(once);
  CFRelease(once);
  LockHolder hold(lock_);
  timer_ = nullptr;
  return 0;
}

int ConnectProbe::Initialise(Callback callback, CFRunLoopRef runLoop, Lock* lock) {
  OptionalHold hold(lock);
  if (!callback || !runLoop || runLoop_) return -1;
  CFRunLoopTimerContext context{0, this, nullptr, nullptr, nullptr};
  // Only created here; Start puts it on the run loop. runLoop_ is set after this succeeds, since
  // the other methods take it as the sign of being initialised.
  timer_ = CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent(), 0.01, 0, 0, TickCallout, &context);
  if (!timer_) return -1;
  callback_ = callback;
  runLoop_ = runLoop;
  lock_ = lock;
  return 0;
}

int ConnectProbe::Start(const SocketAddress* address, void* cookie, const std::vector<std::uint16_t>& ports) {
  OptionalHold hold(lock_);
  if (!address || address->size() < sizeof(sockaddr_in) || ports.empty() || !runLoop_) return -1;
  sockaddr_in target;
  std::memcpy(&target, address->data(), sizeof target);
  if (target.sin_family != AF_INET) return -1;
  Attempt attempt;
  attempt.cookie = cookie;
  for (std::uint16_t port : ports) {
    int fd = Connect(target, port);
    // With two ports, the first under way and the second connected at once, the first socket is
    // closed and 1 returned. The attempt was never queued, so no tick can report it. Ports that
    // fail at once are just skipped.
    if (fd == -2) {
      Close(attempt);
      return 1;
    }
    if (fd >= 0) attempt.sockets.push_back(fd);
  }
  if (attempt.sockets.empty()) return -1;
  pending_.push_back(std::move(attempt));
  if (!scheduled_) {
    CFRunLoopTimerSetNextFireDate(timer_, CFAbsoluteTimeGetCurrent());
    CFRunLoopAddTimer(runLoop_, timer_, kCFRunLoopDefaultMode);
    scheduled_ = true;
  }
  return 0;
}

int ConnectProbe::Cancel(void* cookie) {
  OptionalHold hold(lock_);
  if (!runLoop_) return -1;
  for (Attempt& attempt : pending_) {
    // Only marked: the next tick closes the sockets and erases the entry without a report.
    if (attempt.cookie == cookie) attempt.remaining = -1;
  }
  return 0;
}

void ConnectProbe::Close(Attempt& attempt) {
  for (int& fd : attempt.sockets) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void ConnectProbe::TickCallout(CFRunLoopTimerRef, void* info) { static_cast<ConnectProbe*>(info)->Tick(); }

void ConnectProbe::Tick() {
  std::vector<std::pair<void*, int>> reports;
  OptionalHold hold(lock_);
  for (auto attempt = pending_.begin(); attempt != pending_.end();) {
    int report = -1;  // -1: the attempt goes on
    bool drop = false;
    if (attempt->remaining > 0) {
      // 600 ticks of 10 ms make about 6 seconds; the tick that then finds 0 left reports failure.
      --attempt->remaining;
      // A zero-time poll of every socket still tried.
      std::vector<pollfd> polled;
      for (int fd : attempt->sockets) {
        if (fd >= 0) polled.push_back(pollfd{fd, POLLIN | POLLOUT, 0});
      }
      if (polled.empty()) {
        report = 0;
      } else if (poll(polled.data(), polled.size(), 0) > 0) {
        for (const pollfd& ready : polled) {
          if (ready.revents == 0) continue;
          int error = 0;
          socklen_t size = sizeof error;
          // A refused connection also makes the socket ready, so SO_ERROR has to tell success from
          // failure.
          if (getsockopt(ready.fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
            report = 1;
            break;
          }
          close(ready.fd);
          // The closed descriptor's number may be reused by the process, so it is struck out
          // before a later poll or Close could touch it.
          for (int& fd : attempt->sockets) {
            if (fd == ready.fd) fd = -1;
          }
        }
      }
    } else if (attempt->remaining == 0) {
      report = 0;
    } else {
      drop = true;  // cancelled
    }
    if (report >= 0) {
      reports.emplace_back(attempt->cookie, report);
      drop = true;
    }
    if (drop) {
      Close(*attempt);
      attempt = pending_.erase(attempt);
    } else {
      ++attempt;
    }
  }
  // An idle probe takes its timer off the loop instead of waking it every 10 ms; the timer is kept
  // for the next Start.
  if (pending_.empty() && scheduled_) {
    CFRunLoopRemoveTimer(runLoop_, timer_, kCFRunLoopDefaultMode);
    scheduled_ = false;
  }
  Callback callback = callback_;
  // Reported outside the lock: a callback may start the next attempt.
  hold.Unlock();
  for (const auto& [cookie, result] : reports)
    callback(cookie, result);
}

void ConnectProbe::ShutDown() {
  CFRunLoopTimerRef timer = nullptr;
  CFRunLoopRef runLoop = nullptr;
  Lock* lock = lock_;
  {
    OptionalHold hold(lock);
    // Taking the timer out makes a repeated call, such as the destructor's after an explicit
    // ShutDown, skip the invalidation.
    timer = std::exchange(timer_, nullptr);
    runLoop = runLoop_;
  }
  if (timer && CFRunLoopGetCurrent() == runLoop) {
    CFRunLoopTimerInvalidate(timer);
    CFRelease(timer);
  } else if (timer) {
    // Invalidated on the run loop's thread, with the lock given up: a tick
    // under way there finishes first.
    InvalidateHelper helper;
    // A failed handover has not released the timer, so it is invalidated and released here
    // instead.
    if (helper.InvalidateOnRunLoop(timer, runLoop) != 0) {
      CFRunLoopTimerInvalidate(timer);
      CFRelease(timer);
    }
  }
  OptionalHold hold(lock);
  for (Attempt& attempt : pending_)
    Close(attempt);
  pending_.clear();
  runLoop_ = nullptr;
  callback_ = nullptr;
  lock_ = nullptr;
  scheduled_ = false;
}

}  // namespace si
