/*
 * Posts integers from worker threads and checks what an observer on the main run loop receives.
 * Each integer travels as a CFNumber in the notification's object, and the observer unpacks it
 * into a record on the test's stack. That record has no lock, because deliveries are expected on
 * the very thread that reads it.
 */
#include <Tolvast/MethodInvoker.h>

#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/CFNumber.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace tolvast;

namespace {

struct Seen {
  std::thread::id thread;
  std::vector<int> values;
};

void Observe(CFNotificationCenterRef, void* observer, CFStringRef, const void* object, CFDictionaryRef) {
  auto* seen = static_cast<Seen*>(observer);
  EXPECT_EQ(std::this_thread::get_id(), seen->thread);
  int value = 0;
  CFNumberGetValue(static_cast<CFNumberRef>(object), kCFNumberIntType, &value);
  seen->values.push_back(value);
}

// Two worker threads post 100 notifications each; they reach the main run
// loop, all 200, each thread's in its own order. The first ones are sent
// before the invoker is attached to the run loop.
TEST(MethodInvoker, NotificationsReachTheMainRunLoopInOrder) {
  Seen seen{std::this_thread::get_id(), {}};
  CFStringRef name = CFSTR("TolvastTestNotification");
  CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), &seen, Observe, name, nullptr,
                                  CFNotificationSuspensionBehaviorDeliverImmediately);
  MethodInvoker* invoker = MethodInvoker::sharedInvoker();
  auto post = [name](int base) {
    for (int i = 0; i < 100; ++i) {
      int value = base + i;
      CFNumberRef number = CFNumberCreate(nullptr, kCFNumberIntType, &value);
      postInMainThreadNotification(name, number);
      CFRelease(number);
    }
  };
  std::thread early(post, 0);
  early.join();
  // The early thread has been joined, so its 100 posts are complete; an empty list shows that they
  // wait for the run loop.
  EXPECT_TRUE(seen.values.empty());
  invoker->setupOnRunLoop(CFRunLoopGetMain());
  std::thread late(post, 1000);
  // The spin limit, about 20 seconds at 0.01 each, turns a lost notification into a failed count
  // instead of a hang.
  for (int spins = 0; seen.values.size() < 200 && spins < 2000; ++spins) {
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.01, true);
  }
  late.join();
  CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.01, true);
  // The observer pointer refers to a stack object, so it is removed before any ASSERT can return.
  CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), &seen);
  ASSERT_EQ(seen.values.size(), 200u);
  std::vector<int> first, second;
  for (int v : seen.values)
    (v < 1000 ? first : second).push_back(v);
  ASSERT_EQ(first.size(), 100u);
  ASSERT_EQ(second.size(), 100u);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(first[i], i);
    EXPECT_EQ(second[i], 1000 + i);
  }
  EXPECT_TRUE(CFStringCompare(kRKPrinterLostNotification, CFSTR("RKPronterDidLost"), 0) == kCFCompareEqualTo);
}

}  // namespace
