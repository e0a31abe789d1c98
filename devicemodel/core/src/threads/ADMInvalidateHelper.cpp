// Invalidating a timer on the thread of the loop it runs in.
#include <Core/DMThreads.h>

#include <CoreFoundation/TRVCFOwner.h>

namespace {
OBJC_REGISTER_CLASS(
    kADMInvalidateHelper,
    {"ADMInvalidateHelper", nullptr, []() -> objc::Object* { return new ADMInvalidateHelper(); }, {}, {}});
}  // namespace

void ADMInvalidateHelper_InvalidateCallback(CFRunLoopTimerRef, void* info) {
  static_cast<ADMInvalidateHelper*>(info)->invalidateCallback();
}

ADMInvalidateHelper::ADMInvalidateHelper() : lock_(ADMPOSIXMutex::newMutex()) {}

ADMInvalidateHelper::~ADMInvalidateHelper() = default;

bool ADMInvalidateHelper::invalidateTimer(CFRunLoopTimerRef timer, CFRunLoopRef runLoop, CFStringRef mode) {
  if (!runLoop || !mode || !timer) return false;
  CFRunLoopTimerRef none = nullptr;
  if (!timer_.compare_exchange_strong(none, timer)) return false;  // one under way
  lock_->lock();
  CFRunLoopTimerContext context{0, this, nullptr, nullptr, nullptr};
  TRVCFOwner<CFRunLoopTimerRef> now(CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent(), 0, 0, 0,
                                                         ADMInvalidateHelper_InvalidateCallback, &context));
  if (now) {
    CFRunLoopAddTimer(runLoop, now, mode);
    now.reset();
    lock_->lock();  // until the callback ran on the loop's thread
  }
  timer_ = nullptr;
  lock_->unlock();
  return true;
}

void ADMInvalidateHelper::invalidateCallback() {
  {
    // Released before the waiting caller resumes.
    TRVCFOwner<CFRunLoopTimerRef> handed(timer_.load());  // the reference the caller handed over
    if (handed) CFRunLoopTimerInvalidate(handed);
  }
  lock_->unlock();
}
