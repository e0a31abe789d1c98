// The local notification center: a list of observers under a lock, and
// posts that call a copy of the matching entries without it.
#include <CoreFoundation/CFNotificationCenter.h>

#include "CFRuntime.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// One registration. The center's list and the posts under way share it, so it stays alive until
// the last of them lets go.
struct Entry {
  ~Entry() {
    if (name) CFRelease(name);
  }
  const void* observer = nullptr;
  CFNotificationCallback callback = nullptr;
  CFStringRef name = nullptr;  // owned; null for every name
  const void* object = nullptr;
  // Read by posts that copied the entry before it was taken off the list; it keeps them from
  // calling an observer removed in the meantime.
  std::atomic<bool> removed{false};
};

}  // namespace

struct __CFNotificationCenter : __CFObject {
  // There is one center for the whole process, so reference counting must not destroy it.
  __CFNotificationCenter() : __CFObject(kCFTypeIDNotificationCenter) { immortal = true; }
  std::mutex lock;
  std::vector<std::shared_ptr<Entry>> entries;
};

namespace {

CFNotificationCenterRef Ref(__CFNotificationCenter* c) {
  return reinterpret_cast<CFNotificationCenterRef>(static_cast<__CFObject*>(c));
}
__CFNotificationCenter* Cast(CFNotificationCenterRef c) {
  return __CFCast<__CFNotificationCenter>(c, kCFTypeIDNotificationCenter);
}

bool SameName(CFStringRef a, CFStringRef b) { return a == b || (a && b && CFEqual(a, b)); }

void Post(CFNotificationCenterRef center, CFStringRef name, const void* object, CFDictionaryRef userInfo) {
  __CFNotificationCenter* c = Cast(center);
  if (!c || !name) return;
  // Callbacks run from this copy with the lock released, so they may add or remove observers or
  // post again. An observer added during a post is not called for it.
  std::vector<std::shared_ptr<Entry>> matching;
  {
    std::lock_guard<std::mutex> guard(c->lock);
    for (const auto& e : c->entries) {
      // A null name or object in the entry matches everything. A post with a null object reaches
      // only the entries registered without one.
      if ((!e->name || CFEqual(e->name, name)) && (!e->object || e->object == object)) matching.push_back(e);
    }
  }
  // Keeps the name alive even if a callback drops the caller's reference; userInfo is held for the
  // same reason.
  CFRetain(name);
  if (userInfo) CFRetain(userInfo);
  for (const auto& e : matching) {
    // Checked just before each call. Removal does not wait for a callback that has already started
    // on another thread.
    if (!e->removed.load(std::memory_order_acquire)) {
      e->callback(center, const_cast<void*>(e->observer), name, object, userInfo);
    }
  }
  if (userInfo) CFRelease(userInfo);
  CFRelease(name);
}

}  // namespace

extern "C" {

CFTypeID CFNotificationCenterGetTypeID(void) { return kCFTypeIDNotificationCenter; }

CFNotificationCenterRef CFNotificationCenterGetLocalCenter(void) {
  static auto* center = new __CFNotificationCenter();  // lives as long as the process
  return Ref(center);
}

// Registrations are not merged: adding the same observer twice gets it called twice per post. The
// observer and object pointers are stored without being retained.
void CFNotificationCenterAddObserver(CFNotificationCenterRef center, const void* observer,
                                     CFNotificationCallback callBack, CFStringRef name, const void* object,
                                     CFNotificationSuspensionBehavior) {
  __CFNotificationCenter* c = Cast(center);
  if (!c || !callBack) return;
  auto e = std::make_shared<Entry>();
  e->observer = observer;
  e->callback = callBack;
  e->name = name ? CFStringCreateCopy(nullptr, name) : nullptr;
  e->object = object;
  std::lock_guard<std::mutex> guard(c->lock);
  c->entries.push_back(std::move(e));
}

void CFNotificationCenterRemoveObserver(CFNotificationCenterRef center, const void* observer, CFStringRef name,
                                        const void* object) {
  __CFNotificationCenter* c = Cast(center);
  if (!c) return;
  // Declared before the guard so that it is destroyed after the unlock; the entries' names are
  // then released outside the lock.
  std::vector<std::shared_ptr<Entry>> gone;  // released without the lock
  std::lock_guard<std::mutex> guard(c->lock);
  // The stable form keeps the remaining observers in the order they were added, which is the order
  // posts call them in.
  auto keep = std::stable_partition(c->entries.begin(), c->entries.end(), [&](const std::shared_ptr<Entry>& e) {
    // A null name or object argument matches whatever the entry has. A given name does not match
    // an entry registered for every name, so that registration stays.
    return !(e->observer == observer && (!name || SameName(e->name, name)) && (!object || e->object == object));
  });
  for (auto it = keep; it != c->entries.end(); ++it) {
    (*it)->removed.store(true, std::memory_order_release);
    gone.push_back(*it);
  }
  c->entries.erase(keep, c->entries.end());
}

void CFNotificationCenterRemoveEveryObserver(CFNotificationCenterRef center, const void* observer) {
  CFNotificationCenterRemoveObserver(center, observer, nullptr, nullptr);
}

void CFNotificationCenterPostNotification(CFNotificationCenterRef center, CFStringRef name, const void* object,
                                          CFDictionaryRef userInfo, Boolean) {
  Post(center, name, object, userInfo);
}

void CFNotificationCenterPostNotificationWithOptions(CFNotificationCenterRef center, CFStringRef name,
                                                     const void* object, CFDictionaryRef userInfo, CFOptionFlags) {
  Post(center, name, object, userInfo);
}

}  // extern "C"
