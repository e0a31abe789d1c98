// Running a loop in one mode: each pass fires the due timers, serves the
// signalled sources, then sleeps in poll() on the loop's wake descriptor and
// the mode's file descriptors until the next timer, the end of the run or a
// wake-up.
#include <CoreFoundation/CFRunLoop.h>
#include <CoreFoundation/CFRunLoopHost.h>

#include "CFRunLoopInternal.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

CFRunLoopTimerRef Ref(__CFRunLoopTimer* t) { return reinterpret_cast<CFRunLoopTimerRef>(static_cast<__CFObject*>(t)); }

const __CFRunLoopMode* FindMode(const __CFRunLoop* rl, const std::string& mode) {
  auto found = rl->modes.find(mode);
  return found == rl->modes.end() ? nullptr : &found->second;
}

bool ModeEmptyLocked(const __CFRunLoop* rl, const std::string& mode) {
  const __CFRunLoopMode* m = FindMode(rl, mode);
  return !m || m->Empty();
}

// The next fire date of a repeating timer that fired for `fired` at `now`:
// the first date of its rhythm after now (missed dates are skipped).
CFAbsoluteTime NextFireDate(CFAbsoluteTime fired, CFTimeInterval interval, CFAbsoluteTime now) {
  CFAbsoluteTime next = fired + interval;
  if (next > now) return next;
  double missed = std::floor((now - fired) / interval);
  next = fired + (missed + 1.0) * interval;
  return next > now ? next : now + interval;
}

// Fires the mode's due timers, earliest first. Answers nothing: timers do
// not count as handled sources.
void DoTimers(__CFRunLoop* rl, const std::string& mode) {
  std::vector<std::pair<__CFRunLoopTimer*, CFAbsoluteTime>> due;  // with the fire date seen
  {
    std::lock_guard<std::mutex> guard(__CFRunLoopLock());
    const __CFRunLoopMode* m = FindMode(rl, mode);
    if (!m) return;
    const CFAbsoluteTime now = CFAbsoluteTimeGetCurrent();
    for (__CFRunLoopTimer* t : m->timers) {
      if (t->valid && !t->firing && t->fireDate <= now) {
        CFRetain(t);
        due.emplace_back(t, t->fireDate);
      }
    }
  }
  std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
    return a.first->order != b.first->order ? a.first->order < b.first->order : a.second < b.second;
  });
  for (auto& [t, seen] : due) {
    CFRunLoopTimerCallBack callout = nullptr;
    void* info = nullptr;
    CFAbsoluteTime fired = 0.0;
    {
      // An earlier callout may have removed or invalidated it.
      std::lock_guard<std::mutex> guard(__CFRunLoopLock());
      const __CFRunLoopMode* m = FindMode(rl, mode);
      if (t->valid && !t->firing && t->loop == rl && m &&
          std::find(m->timers.begin(), m->timers.end(), t) != m->timers.end()) {
        t->firing = true;
        callout = t->callout;
        info = t->context.info;
        fired = t->fireDate;
      }
    }
    if (callout) {
      callout(Ref(t), info);
      bool invalidate = false;
      void* released = nullptr;
      {
        std::lock_guard<std::mutex> guard(__CFRunLoopLock());
        t->firing = false;
        if (!t->valid && !t->infoReleased) {
          t->infoReleased = true;
          released = t->context.info;
        }
        // A callout that set a new fire date keeps it.
        if (t->valid && t->fireDate == fired) {
          if (t->interval > 0.0) {
            t->fireDate = NextFireDate(fired, t->interval, CFAbsoluteTimeGetCurrent());
          } else {
            invalidate = true;
          }
        }
      }
      if (released && t->context.release) t->context.release(released);
      if (invalidate) CFRunLoopTimerInvalidate(Ref(t));
    }
    CFRelease(Ref(t));
  }
}

// Serves the mode's signalled sources, lowest order first; answers whether
// one was served.
bool DoSources(__CFRunLoop* rl, const std::string& mode) {
  std::vector<__CFRunLoopSource*> ready;
  {
    std::lock_guard<std::mutex> guard(__CFRunLoopLock());
    const __CFRunLoopMode* m = FindMode(rl, mode);
    if (!m) return false;
    for (__CFRunLoopSource* s : m->sources) {
      if (s->valid && s->signalled.load(std::memory_order_acquire)) {
        CFRetain(s);
        ready.push_back(s);
      }
    }
  }
  std::stable_sort(ready.begin(), ready.end(),
                   [](const __CFRunLoopSource* a, const __CFRunLoopSource* b) { return a->order < b->order; });
  bool served = false;
  for (__CFRunLoopSource* s : ready) {
    bool valid;
    {
      std::lock_guard<std::mutex> guard(__CFRunLoopLock());
      valid = s->valid;
    }
    if (valid && s->signalled.exchange(false, std::memory_order_acq_rel)) {
      if (s->context.perform) s->context.perform(s->context.info);
      served = true;
    }
    CFRelease(s);
  }
  return served;
}

bool AnySignalledLocked(const __CFRunLoop* rl, const std::string& mode) {
  const __CFRunLoopMode* m = FindMode(rl, mode);
  if (!m) return false;
  return std::any_of(m->sources.begin(), m->sources.end(),
                     [](const __CFRunLoopSource* s) { return s->valid && s->signalled.load(); });
}

CFAbsoluteTime NextTimerLocked(const __CFRunLoop* rl, const std::string& mode) {
  CFAbsoluteTime next = std::numeric_limits<double>::infinity();
  if (const __CFRunLoopMode* m = FindMode(rl, mode)) {
    for (const __CFRunLoopTimer* t : m->timers) {
      if (t->valid && !t->firing) next = std::min(next, t->fireDate);
    }
  }
  return next;
}

// One read takes the whole count of an eventfd.
void DrainWakeFd(__CFRunLoop* rl) {
  uint64_t count;
  ssize_t n = read(rl->wakeFd, &count, sizeof count);
  (void)n;
  rl->wakePending = false;
}

// Sleeps until the wake-up, a descriptor event or `until`; serves the
// descriptors that became ready and answers whether any did.
bool Wait(__CFRunLoop* rl, const std::string& mode, CFAbsoluteTime until) {
  std::vector<pollfd> fds;
  std::vector<__CFRunLoopSource*> watched;
  fds.push_back({rl->wakeFd, POLLIN, 0});
  {
    std::lock_guard<std::mutex> guard(__CFRunLoopLock());
    // What ends the run or needs serving at once: no sleep.
    if (AnySignalledLocked(rl, mode) || rl->stopped || ModeEmptyLocked(rl, mode)) {
      until = 0.0;
    } else {
      until = std::min(until, NextTimerLocked(rl, mode));
    }
    if (const __CFRunLoopMode* m = FindMode(rl, mode)) {
      for (__CFRunLoopSource* s : m->sources) {
        short events = 0;
        if (!s->valid || !s->descriptor) continue;
        int fd = __CFFileDescriptorPollEventsLocked(s->descriptor, &events);
        if (fd < 0 || events == 0) continue;
        CFRetain(s);
        watched.push_back(s);
        fds.push_back({fd, events, 0});
      }
    }
    rl->waiting = true;
  }
  int timeoutMs = 0;
  const CFAbsoluteTime now = CFAbsoluteTimeGetCurrent();
  if (until > now) {
    const double ms = std::ceil((until - now) * 1000.0);
    timeoutMs = ms > 86400000.0 ? 86400000 : static_cast<int>(ms);
  }
  // A hosted loop's pass that does not sleep leaves a wake-up to its host:
  // one that came after the pass served its sources (a source signalled from
  // another thread, or by a source the pass ran) makes the host run another
  // pass, where draining it here would leave that source unserved.
  if (timeoutMs == 0 && rl->hosted.load()) fds[0].fd = -1;
  int ready = poll(fds.data(), fds.size(), timeoutMs);
  {
    std::lock_guard<std::mutex> guard(__CFRunLoopLock());
    rl->waiting = false;
  }
  if (fds[0].revents) DrainWakeFd(rl);
  bool served = false;
  for (size_t i = 0; i < watched.size(); ++i) {
    __CFRunLoopSource* s = watched[i];
    if (ready > 0 && fds[i + 1].revents) {
      bool valid;
      {
        std::lock_guard<std::mutex> guard(__CFRunLoopLock());
        valid = s->valid;
      }
      if (valid) {
        __CFFileDescriptorHandle(s->descriptor, fds[i + 1].revents);
        served = true;
      }
    }
    CFRelease(s);
  }
  return served;
}

SInt32 Run(__CFRunLoop* rl, const std::string& mode, CFTimeInterval seconds, bool returnAfterSourceHandled) {
  {
    std::lock_guard<std::mutex> guard(__CFRunLoopLock());
    if (ModeEmptyLocked(rl, mode)) return kCFRunLoopRunFinished;
    if (rl->stopped) {
      rl->stopped = false;
      return kCFRunLoopRunStopped;
    }
    rl->running.push_back(mode);
  }
  const CFAbsoluteTime start = CFAbsoluteTimeGetCurrent();
  const CFAbsoluteTime deadline =
      seconds <= 0.0 ? start : (seconds > 1.0e10 ? std::numeric_limits<double>::infinity() : start + seconds);
  SInt32 result = 0;
  while (result == 0) {
    DoTimers(rl, mode);
    bool served = DoSources(rl, mode);
    if (!(served && returnAfterSourceHandled)) served = Wait(rl, mode, deadline) || served;
    if (served && returnAfterSourceHandled) {
      result = kCFRunLoopRunHandledSource;
    } else if (CFAbsoluteTimeGetCurrent() >= deadline) {
      result = kCFRunLoopRunTimedOut;
    } else {
      std::lock_guard<std::mutex> guard(__CFRunLoopLock());
      if (rl->stopped) {
        rl->stopped = false;
        result = kCFRunLoopRunStopped;
      } else if (ModeEmptyLocked(rl, mode)) {
        result = kCFRunLoopRunFinished;
      }
    }
  }
  {
    std::lock_guard<std::mutex> guard(__CFRunLoopLock());
    rl->running.pop_back();
  }
  return result;
}

}  // namespace

extern "C" {

SInt32 CFRunLoopRunInMode(CFStringRef mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled) {
  if (!mode) return kCFRunLoopRunFinished;
  __CFRunLoop* rl = __CFRunLoopCast(CFRunLoopGetCurrent());
  std::string name = __CFStringToUTF8(mode);
  if (std::isnan(seconds)) seconds = 0.0;
  return Run(rl, name, seconds, returnAfterSourceHandled);
}

void CFRunLoopRun(void) {
  SInt32 result;
  do {
    result = CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.0e10, false);
  } while (result != kCFRunLoopRunStopped && result != kCFRunLoopRunFinished);
}

}  // extern "C"

extern "C" {

int _CFRunLoopHostAttachMain(void) {
  __CFRunLoop* rl = __CFRunLoopCast(CFRunLoopGetMain());
  if (!rl) return -1;
  rl->hosted = true;
  // What was asked before the host came is served by its first pass.
  rl->wakePending = false;
  rl->Wake();
  return rl->wakeFd;
}

void _CFRunLoopHostRunPass(void) {
  __CFRunLoop* rl = __CFRunLoopCast(CFRunLoopGetMain());
  if (!rl || CFRunLoopGetCurrent() != CFRunLoopGetMain()) return;
  DrainWakeFd(rl);
  CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.0, false);
}

}  // extern "C"
