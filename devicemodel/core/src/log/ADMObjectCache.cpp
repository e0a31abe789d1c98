// A cache of objects by key, each with the time it was stored.
#include <Core/DMLog.h>

#include "support/DMText.h"

#include <objcruntime/AutoreleasePool.h>

#include <cmath>

namespace {
// Keeps CF objects under the UTF-8 text of their key, each stamped with the time it was stored.
// The reader, not the writer, sets the age limit: a lookup passes the greatest age it accepts. An
// entry found too old is not erased; it stays until it is stored again, removed or cleared. One
// recursive lock guards the map and the delegate.
OBJC_REGISTER_CLASS(kADMObjectCache,
                    {"ADMObjectCache", nullptr, []() -> objc::Object* { return new ADMObjectCache(); }, {}, {}});

void RequireKey(CFStringRef key) {
  if (!key) throw objc::NSException("NSInternalInconsistencyException", "ADMObjectCache: key should be not nil");
}
}  // namespace

ADMObjectCache::~ADMObjectCache() { removeAllObjects(); }

ADMObjectCache* ADMObjectCache::objectCache() {
  return static_cast<ADMObjectCache*>(objc::Autorelease(new ADMObjectCache()));
}

objc::Object* ADMObjectCache::delegate() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  return _delegate;
}

void ADMObjectCache::setDelegate(objc::Object* delegate) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  _delegate = delegate;
}

void ADMObjectCache::scheduleInRunLoop(CFRunLoopRef, CFStringRef) {}

void ADMObjectCache::removeFromRunLoop(CFRunLoopRef, CFStringRef) {}

void ADMObjectCache::cacheObjectForKey(CFTypeRef object, CFStringRef key) {
  RequireKey(key);
  // A null object is ignored, so an earlier entry under the key stays.
  if (!object) return;
  std::lock_guard<std::recursive_mutex> guard(_lock);
  // Creates the slot or reuses the key's old one; storing again replaces the object and restarts
  // its age.
  auto& slot = _container[dmcore::UTF8(key)];
  slot.first = TRVCFOwner<CFTypeRef>::Retained(object);
  slot.second = CFAbsoluteTimeGetCurrent();
}

CFTypeRef ADMObjectCache::cachedObjectForKeyWithinInterval(CFStringRef key, double interval) {
  RequireKey(key);
  std::lock_guard<std::recursive_mutex> guard(_lock);
  auto found = _container.find(dmcore::UTF8(key));
  if (found == _container.end()) return nullptr;
  // The absolute difference also covers a clock that was set back: with an interval of 5, a stamp
  // 3 seconds ahead is accepted and one 8 seconds ahead is not. The pointer is borrowed from the
  // cache.
  return std::fabs(CFAbsoluteTimeGetCurrent() - found->second.second) <= interval ? found->second.first.get() : nullptr;
}

void ADMObjectCache::removeObjectForKey(CFStringRef key) {
  if (!key) return;
  std::lock_guard<std::recursive_mutex> guard(_lock);
  auto found = _container.find(dmcore::UTF8(key));
  if (found == _container.end()) return;
  _container.erase(found);
}

void ADMObjectCache::removeAllObjects() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  _container.clear();
}
