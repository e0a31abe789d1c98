// Run loops: one per thread, their modes, and what is added to them.
#include <CoreFoundation/CFRunLoop.h>

#include "CFRunLoopInternal.h"

#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Keeps the registry of run loops: which loop belongs to a thread, which modes it has, and which
// sources and timers are in each. One process-wide lock guards these lists, and modes are looked
// up by the text of their names. Adding and removing change the lists under the lock, then call
// schedule and cancel callbacks and drop references after unlocking, since those can come back
// into this code and the lock is not recursive. References to be dropped are gathered in a
// __CFRunLoopDetached, whose Finish does the work. Most changes end with Wake, so that a waiting
// loop looks at its lists again.
const char kDefaultModeName[] = "kCFRunLoopDefaultMode";
const char kCommonModesName[] = "kCFRunLoopCommonModes";

// The handle is the address of the __CFObject part. The upcast comes first because
// reinterpret_cast alone would not adjust the pointer.
CFRunLoopRef Ref(__CFRunLoop* rl) { return reinterpret_cast<CFRunLoopRef>(static_cast<__CFObject*>(rl)); }

// On Linux the thread id of a process's first thread equals the process id.
bool IsMainThread() { return syscall(SYS_gettid) == getpid(); }

CFRunLoopRef MainLoop() {
  static CFRunLoopRef main = Ref(new __CFRunLoop());  // lives as long as the process
  return main;
}

// The calling thread's loop, released when the thread ends.
struct ThreadLoop {
  CFRunLoopRef loop = nullptr;
  ~ThreadLoop() {
    if (loop) CFRelease(loop);
  }
};
thread_local ThreadLoop tLoop;

template <class T>
bool Contains(const std::vector<T*>& items, const T* item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}
template <class T>
bool Erase(std::vector<T*>& items, const T* item) {
  auto it = std::find(items.begin(), items.end(), item);
  if (it == items.end()) return false;
  items.erase(it);
  return true;
}

// The modes a name stands for: the common modes for kCFRunLoopCommonModes.
std::vector<std::string> ModesFor(const __CFRunLoop* rl, const std::string& mode) {
  // The list is returned by value, so callers can change the loop while walking it. Once a mode
  // "Tracking" has been made common, the common name yields the default mode and "Tracking"; any
  // other name yields itself, whether or not such a mode exists.
  return mode == kCommonModesName ? rl->commonModes : std::vector<std::string>{mode};
}

// With the lock held: adds the source to one mode; answers whether it was new.
bool AddSourceToMode(__CFRunLoop* rl, __CFRunLoopSource* s, const std::string& mode) {
  // Indexing creates the mode if it is new, so adding to an unknown name brings that mode into
  // being.
  auto& sources = rl->modes[mode].sources;
  if (Contains(sources, s)) return false;
  CFRetain(s);
  sources.push_back(s);
  // The back link lets an invalidated source find each loop and mode it is in. It must stay in
  // step with the mode's list, with one entry for each mode.
  s->scheduled.emplace_back(rl, mode);
  return true;
}

// With the lock held: takes the source out of one mode and drops the back link. The mode's
// reference is not released here; on true the caller takes it over and must queue it for release
// after unlocking.
bool RemoveSourceFromMode(__CFRunLoop* rl, __CFRunLoopSource* s, const std::string& mode) {
  auto found = rl->modes.find(mode);
  if (found == rl->modes.end() || !Erase(found->second.sources, s)) return false;
  auto& where = s->scheduled;
  where.erase(std::remove(where.begin(), where.end(), std::make_pair(rl, mode)), where.end());
  return true;
}

// With the lock held. A timer belongs to a single loop, so its back link is a list of mode names
// plus the loop field, which the caller sets.
void AddTimerToMode(__CFRunLoop* rl, __CFRunLoopTimer* t, const std::string& mode) {
  auto& timers = rl->modes[mode].timers;
  if (Contains(timers, t)) return;
  CFRetain(t);
  timers.push_back(t);
  t->modes.push_back(mode);
}

bool RemoveTimerFromMode(__CFRunLoop* rl, __CFRunLoopTimer* t, const std::string& mode) {
  auto found = rl->modes.find(mode);
  if (found == rl->modes.end() || !Erase(found->second.timers, t)) return false;
  t->modes.erase(std::remove(t->modes.begin(), t->modes.end(), mode), t->modes.end());
  // With its last mode gone and no common entry left, the timer is free to be added to another
  // loop. As with sources, the caller inherits the mode's reference.
  if (t->modes.empty() && !Contains(rl->commonTimers, t)) t->loop = nullptr;
  return true;
}

// A null mode becomes the empty name, which the functions that add and remove refuse.
std::string ModeName(CFStringRef mode) { return mode ? __CFStringToUTF8(mode) : std::string(); }

// Whether a source or timer is in the loop's mode; for the common modes,
// whether it was added to them as such.
template <class T>
bool Scheduled(const __CFRunLoop* loop, const T* item, CFStringRef mode, std::vector<T*> __CFRunLoop::*common,
               std::vector<T*> __CFRunLoopMode::*inMode) {
  if (!loop || !item) return false;
  std::string name = ModeName(mode);
  std::lock_guard<std::mutex> guard(__CFRunLoopLock());
  // An item added to the default mode alone is not reported here, even though the default mode is
  // one of the common modes.
  if (name == kCommonModesName) return Contains(loop->*common, item);
  auto found = loop->modes.find(name);
  return found != loop->modes.end() && Contains(found->second.*inMode, item);
}

}  // namespace

std::mutex& __CFRunLoopLock() {
  static auto* lock = new std::mutex();  // used by thread-exit destructors until the end
  return *lock;
}

__CFRunLoop::__CFRunLoop() : __CFObject(kCFTypeIDRunLoop) {
  wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // The default mode is common from the start, and the line below creates its empty entry so that
  // it is listed before anything is added.
  commonModes.push_back(kDefaultModeName);
  modes[kDefaultModeName];
}

// Empties the lists under the lock and releases their contents after it. The back links are
// cleared as well, since sources and timers can outlive the loop and would be left pointing at
// freed memory.
__CFRunLoop::~__CFRunLoop() {
  __CFRunLoopDetached out;
  {
    std::lock_guard<std::mutex> guard(__CFRunLoopLock());
    for (auto& [name, mode] : modes) {
      for (__CFRunLoopSource* s : mode.sources) {
        auto& where = s->scheduled;
        where.erase(std::remove(where.begin(), where.end(), std::make_pair(this, name)), where.end());
        out.releases.push_back(s);
      }
      for (__CFRunLoopTimer* t : mode.timers) {
        t->loop = nullptr;
        t->modes.clear();
        out.releases.push_back(t);
      }
    }
    // The common list holds a reference of its own besides those of the modes. A source in the
    // common list and in two modes is released three times.
    for (__CFRunLoopSource* s : commonSources)
      out.releases.push_back(s);
    for (__CFRunLoopTimer* t : commonTimers) {
      t->loop = nullptr;
      out.releases.push_back(t);
    }
    modes.clear();
    commonSources.clear();
    commonTimers.clear();
  }
  out.Finish();
  if (wakeFd >= 0) close(wakeFd);
}

void __CFRunLoop::Wake() {
  // The exchange stands last so that the pending flag is set only when a write follows. While it
  // stays set, further calls return early, and a burst of wakes costs one write.
  if (wakeFd < 0 || !(waiting.load() || hosted.load()) || wakePending.exchange(true)) return;
  const uint64_t one = 1;
  ssize_t written = write(wakeFd, &one, sizeof one);
  (void)written;  // a full counter already wakes the loop
}

// Must be called without the lock: a cancel callback may call run loop functions, and the last
// release of a loop runs its destructor, which takes the lock. Cancels go before the plain
// releases, and each entry carries its own references to source and loop, so both are alive during
// the callback.
void __CFRunLoopDetached::Finish() {
  for (auto& [source, where] : cancels) {
    if (source->context.cancel) {
      CFStringRef mode = __CFStringCreateFromUTF8(where.second);
      source->context.cancel(source->context.info, Ref(where.first), mode);
      CFRelease(mode);
    }
    CFRelease(Ref(where.first));
    CFRelease(source);
  }
  cancels.clear();
  for (CFTypeRef item : releases)
    CFRelease(item);
  releases.clear();
}

void __CFRunLoopSourceDetachAllLocked(__CFRunLoopSource* source, __CFRunLoopDetached& out) {
  // A copy, because RemoveSourceFromMode erases from the list being walked.
  auto where = source->scheduled;
  for (auto& [rl, mode] : where) {
    if (!RemoveSourceFromMode(rl, source, mode)) continue;
    // These two references belong to the cancel entry and are dropped in Finish. The release
    // queued below is a different one, the reference the mode held.
    CFRetain(source);
    CFRetain(Ref(rl));
    out.cancels.emplace_back(source, std::make_pair(rl, mode));
    out.releases.push_back(source);
    // Succeeds for the first mode of each loop and finds nothing for later ones. A common source
    // in two modes thus gives two cancels and three releases.
    if (Erase(rl->commonSources, source)) out.releases.push_back(source);
  }
}

void __CFRunLoopTimerDetachLocked(__CFRunLoopTimer* timer, __CFRunLoopDetached& out) {
  // Saved first, along with a copy of the modes, because RemoveTimerFromMode shortens the timer's
  // mode list and may clear its loop field on the way.
  __CFRunLoop* rl = timer->loop;
  if (!rl) return;
  auto modes = timer->modes;
  for (const std::string& mode : modes) {
    if (RemoveTimerFromMode(rl, timer, mode)) out.releases.push_back(timer);
  }
  if (Erase(rl->commonTimers, timer)) out.releases.push_back(timer);
  timer->loop = nullptr;
  timer->modes.clear();
}

void __CFRunLoopSourceWakeLoopsLocked(const __CFRunLoopSource* source) {
  // A source in several modes of one loop wakes it repeatedly; the pending flag in Wake absorbs
  // the extra calls.
  for (auto& [rl, mode] : source->scheduled)
    rl->Wake();
}

extern "C" {

// The text has to match the name constants at the top, since modes are compared by their UTF-8
// text and not by the identity of the string object.
const CFStringRef kCFRunLoopDefaultMode = CFSTR("kCFRunLoopDefaultMode");
const CFStringRef kCFRunLoopCommonModes = CFSTR("kCFRunLoopCommonModes");

CFTypeID CFRunLoopGetTypeID(void) { return kCFTypeIDRunLoop; }

CFRunLoopRef CFRunLoopGetMain(void) { return MainLoop(); }

// The caller does not own the result; the thread keeps it until it ends. A loop is made on the
// first call in a thread. The main thread shares the loop of CFRunLoopGetMain and retains it, to
// balance the release in ~ThreadLoop.
CFRunLoopRef CFRunLoopGetCurrent(void) {
  if (tLoop.loop) return tLoop.loop;
  tLoop.loop =
      IsMainThread() ? static_cast<CFRunLoopRef>(const_cast<void*>(CFRetain(MainLoop()))) : Ref(new __CFRunLoop());
  return tLoop.loop;
}

CFStringRef CFRunLoopCopyCurrentMode(CFRunLoopRef rl) {
  __CFRunLoop* loop = __CFRunLoopCast(rl);
  if (!loop) return nullptr;
  std::string mode;
  {
    std::lock_guard<std::mutex> guard(__CFRunLoopLock());
    if (loop->running.empty()) return nullptr;
    mode = loop->running.back();
  }
  // Made after unlocking from the copied name; the caller owns the string.
  return __CFStringCreateFromUTF8(mode);
}

CFArrayRef CFRunLoopCopyAllModes(CFRunLoopRef rl) {
  __CFRunLoop* loop = __CFRunLoopCast(rl);
  if (!loop) return nullptr;
  std::vector<std::string> names;
  {
    // The names are copied out so that no CF objects are created while other threads wait for the
    // lock.
    std::lock_guard<std::mutex> guard(__CFRunLoopLock());
    for (auto& entry : loop->modes)
      names.push_back(entry.first);
  }
  CFMutableArrayRef all = CFArrayCreateMutable(nullptr, static_cast<CFIndex>(names.size()), &kCFTypeArrayCallBacks);
  for (const std::string& name : names) {
    CFStringRef s = __CFStringCreateFromUTF8(name);
    CFArrayAppendValue(all, s);
    CFRelease(s);
  }
  return all;
}

void CFRunLoopAddCommonMode(CFRunLoopRef rl, CFStringRef mode) {
  __CFRunLoop* loop = __CFRunLoopCast(rl);
  std::string name = ModeName(mode);
  // The common name is a placeholder that ModesFor expands, so it cannot itself become a member of
  // the common modes.
  if (!loop || name.empty() || name == kCommonModesName) return;
  std::vector<std::pair<__CFRunLoopSource*, CFRunLoopRef>> scheduled;
  {
    std::lock_guard<std::mutex> guard(__CFRunLoopLock());
    if (std::find(loop->commonModes.begin(), loop->commonModes.end(), name) != loop->commonModes.end()) return;
    loop->commonModes.push_back(name);
    loop->modes[name];
    for (__CFRunLoopSource* s : loop->commonSources) {
      // A source that was already added to this mode by name is skipped, so its schedule callback
      // does not run twice for the same mode.
      if (AddSourceToMode(loop, s, name)) {
        // Another thread may remove the source between the unlock and the callback. These
        // references keep source and loop alive until the loop below is done with them.
        CFRetain(s);
        CFRetain(rl);
        scheduled.emplace_back(s, rl);
      }
    }
    for (__CFRunLoopTimer* t : loop->commonTimers)
      AddTimerToMode(loop, t, name);
  }
  for (auto& [s, l] : scheduled) {
    if (s->context.schedule) s->context.schedule(s->context.info, l, mode);
    CFRelease(s);
    CFRelease(l);
  }
  loop->Wake();
}

CFAbsoluteTime CFRunLoopGetNextTimerFireDate(CFRunLoopRef rl, CFStringRef mode) {
  __CFRunLoop* loop = __CFRunLoopCast(rl);
  if (!loop) return 0.0;
  std::string name = ModeName(mode);
  std::lock_guard<std::mutex> guard(__CFRunLoopLock());
  // Zero stands for no timer found. Valid timers with fire dates 50 and 20 give 20, and for the
  // common modes the earliest over all of them is taken.
  CFAbsoluteTime next = 0.0;
  for (const std::string& m : ModesFor(loop, name)) {
    auto found = loop->modes.find(m);
    if (found == loop->modes.end()) continue;
    for (__CFRunLoopTimer* t : found->second.timers) {
      if (t->valid && (next == 0.0 || t->fireDate < next)) next = t->fireDate;
    }
  }
  return next;
}

Boolean CFRunLoopIsWaiting(CFRunLoopRef rl) {
  __CFRunLoop* loop = __CFRunLoopCast(rl);
  if (!loop) return false;
  std::lock_guard<std::mutex> guard(__CFRunLoopLock());
  return loop->waiting;
}

void CFRunLoopWakeUp(CFRunLoopRef rl) {
  if (__CFRunLoop* loop = __CFRunLoopCast(rl)) loop->Wake();
}

void CFRunLoopStop(CFRunLoopRef rl) {
  __CFRunLoop* loop = __CFRunLoopCast(rl);
  if (!loop) return;
  {
    std::lock_guard<std::mutex> guard(__CFRunLoopLock());
    // Set before the wake, so a loop that wakes up finds the flag already there.
    loop->stopped = true;
  }
  loop->Wake();
}

Boolean CFRunLoopContainsSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFStringRef mode) {
  return Scheduled(__CFRunLoopCast(rl), __CFRunLoopSourceCast(source), mode, &__CFRunLoop::commonSources,
                   &__CFRunLoopMode::sources);
}

void CFRunLoopAddSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFStringRef mode) {
  __CFRunLoop* loop = __CFRunLoopCast(rl);
  __CFRunLoopSource* s = __CFRunLoopSourceCast(source);
  std::string name = ModeName(mode);
  if (!loop || !s || name.empty()) return;
  std::vector<std::string> added;
  {
    std::lock_guard<std::mutex> guard(__CFRunLoopLock());
    if (!s->valid) return;
    if (name == kCommonModesName) {
      // Already added as a common source, so its modes were filled then. AddCommonMode takes care
      // of modes that became common later.
      if (Contains(loop->commonSources, s)) return;
      CFRetain(s);
      loop->commonSources.push_back(s);
    }
    for (const std::string& m : ModesFor(loop, name)) {
      // Collects just the modes the source was not in yet; schedule is called for these once the
      // lock is released.
      if (AddSourceToMode(loop, s, m)) added.push_back(m);
    }
    if (s->signalled) loop->Wake();
  }
  for (const std::string& m : added) {
    if (!s->context.schedule) continue;
    CFStringRef modeName = __CFStringCreateFromUTF8(m);
    s->context.schedule(s->context.info, rl, modeName);
    CFRelease(modeName);
  }
  loop->Wake();
}

void CFRunLoopRemoveSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFStringRef mode) {
  __CFRunLoop* loop = __CFRunLoopCast(rl);
  __CFRunLoopSource* s = __CFRunLoopSourceCast(source);
  std::string name = ModeName(mode);
  if (!loop || !s || name.empty()) return;
  __CFRunLoopDetached out;
  {
    std::lock_guard<std::mutex> guard(__CFRunLoopLock());
    if (name == kCommonModesName) {
      // Removal by the common name works for sources that were added by it. One added to the
      // default mode directly stays where it is.
      if (!Erase(loop->commonSources, s)) return;
      out.releases.push_back(s);
    }
    for (const std::string& m : ModesFor(loop, name)) {
      if (!RemoveSourceFromMode(loop, s, m)) continue;
      CFRetain(s);
      CFRetain(rl);
      // The entry owns the two references taken just above, while the mode's own reference goes to
      // the releases.
      out.cancels.emplace_back(s, std::make_pair(loop, m));
      out.releases.push_back(s);
    }
  }
  out.Finish();
  loop->Wake();
}

Boolean CFRunLoopContainsTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFStringRef mode) {
  return Scheduled(__CFRunLoopCast(rl), __CFRunLoopTimerCast(timer), mode, &__CFRunLoop::commonTimers,
                   &__CFRunLoopMode::timers);
}

void CFRunLoopAddTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFStringRef mode) {
  __CFRunLoop* loop = __CFRunLoopCast(rl);
  __CFRunLoopTimer* t = __CFRunLoopTimerCast(timer);
  std::string name = ModeName(mode);
  if (!loop || !t || name.empty()) return;
  {
    std::lock_guard<std::mutex> guard(__CFRunLoopLock());
    // A timer serves one loop at a time: while it is attached to another loop the call does
    // nothing.
    if (!t->valid || (t->loop && t->loop != loop)) return;
    t->loop = loop;
    // Unlike a source, a timer already in the common list still goes through the modes below,
    // which puts it back into a common mode it was removed from by name. AddTimerToMode ignores
    // the modes it is already in.
    if (name == kCommonModesName && !Contains(loop->commonTimers, t)) {
      CFRetain(t);
      loop->commonTimers.push_back(t);
    }
    for (const std::string& m : ModesFor(loop, name))
      AddTimerToMode(loop, t, m);
  }
  loop->Wake();
}

void CFRunLoopRemoveTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFStringRef mode) {
  __CFRunLoop* loop = __CFRunLoopCast(rl);
  __CFRunLoopTimer* t = __CFRunLoopTimerCast(timer);
  std::string name = ModeName(mode);
  if (!loop || !t || name.empty()) return;
  __CFRunLoopDetached out;
  {
    std::lock_guard<std::mutex> guard(__CFRunLoopLock());
    if (t->loop != loop) return;
    if (name == kCommonModesName) {
      if (!Erase(loop->commonTimers, t)) return;
      out.releases.push_back(t);
    }
    for (const std::string& m : ModesFor(loop, name)) {
      if (RemoveTimerFromMode(loop, t, m)) out.releases.push_back(t);
    }
    // Needed when no mode was left to remove. A common timer taken out of the default mode by name
    // keeps its loop through the common list; removing it from the common modes then matches no
    // mode, and the loop field is cleared here.
    if (t->modes.empty() && !Contains(loop->commonTimers, t)) t->loop = nullptr;
  }
  out.Finish();
  loop->Wake();
}

}  // extern "C"
