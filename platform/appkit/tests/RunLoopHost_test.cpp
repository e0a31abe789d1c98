#include "AppKit/RunLoopHost.h"

#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFRunLoop.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include "TestApplication.h"

namespace {

struct Counts {
  std::atomic<int> timer{0};
  std::atomic<int> source{0};
};

void CountTimer(CFRunLoopTimerRef, void* info) { ++static_cast<Counts*>(info)->timer; }
void CountSource(void* info) { ++static_cast<Counts*>(info)->source; }

// Only Qt's loop runs (the application's, then a modal dialog's): a source
// signalled from another thread runs, and a CF timer fires.
TEST(RunLoopHostTest, CFSourcesAndTimersRunWhileOnlyQtsLoopRuns) {
  TestApplication();
  ASSERT_NE(appkit::RunLoopHost::attach(), nullptr);
  EXPECT_EQ(appkit::RunLoopHost::attach(), appkit::RunLoopHost::attach());

  Counts counts;
  CFRunLoopSourceContext sourceContext{};
  sourceContext.info = &counts;
  sourceContext.perform = CountSource;
  TRVCFOwner<CFRunLoopSourceRef> source(CFRunLoopSourceCreate(nullptr, 0, &sourceContext));
  CFRunLoopAddSource(CFRunLoopGetMain(), source, kCFRunLoopDefaultMode);
  std::thread signaller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    CFRunLoopSourceSignal(source);
  });
  RunQt(400);
  signaller.join();
  EXPECT_EQ(counts.source.load(), 1);

  CFRunLoopTimerContext timerContext{0, &counts, nullptr, nullptr, nullptr};
  TRVCFOwner<CFRunLoopTimerRef> timer(
      CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent() + 0.05, 0.05, 0, 0, CountTimer, &timerContext));
  CFRunLoopAddTimer(CFRunLoopGetMain(), timer, kCFRunLoopCommonModes);
  RunQt(400);
  EXPECT_GE(counts.timer.load(), 3);

  const int before = counts.timer.load();
  QDialog dialog;
  QTimer::singleShot(300, &dialog, [&] { dialog.reject(); });
  dialog.exec();
  EXPECT_GE(counts.timer.load(), before + 2);

  CFRunLoopTimerInvalidate(timer);
  CFRunLoopSourceInvalidate(source);
}

struct Chain {
  CFRunLoopSourceRef next = nullptr;
  std::atomic<int> first{0};
  std::atomic<int> second{0};
};

// The first source, as it runs, signals the second, as a worker's answer
// may arrive while the main loop's pass serves another.
void SignalNext(void* info) {
  Chain* chain = static_cast<Chain*>(info);
  ++chain->first;
  CFRunLoopSourceSignal(chain->next);
  CFRunLoopWakeUp(CFRunLoopGetMain());
}
void CountSecond(void* info) { ++static_cast<Chain*>(info)->second; }

// A source signalled while a pass runs, after the pass served the signalled
// sources, runs in a pass of its own: the pass does not swallow its wake-up.
TEST(RunLoopHostTest, ASourceSignalledDuringAPassRunsInTheNext) {
  TestApplication();
  ASSERT_NE(appkit::RunLoopHost::attach(), nullptr);
  Chain chain;
  CFRunLoopSourceContext secondContext{};
  secondContext.info = &chain;
  secondContext.perform = CountSecond;
  TRVCFOwner<CFRunLoopSourceRef> second(CFRunLoopSourceCreate(nullptr, 0, &secondContext));
  CFRunLoopSourceContext firstContext{};
  firstContext.info = &chain;
  firstContext.perform = SignalNext;
  TRVCFOwner<CFRunLoopSourceRef> first(CFRunLoopSourceCreate(nullptr, 0, &firstContext));
  chain.next = second;
  CFRunLoopAddSource(CFRunLoopGetMain(), first, kCFRunLoopCommonModes);
  CFRunLoopAddSource(CFRunLoopGetMain(), second, kCFRunLoopCommonModes);
  RunQt(100);
  CFRunLoopSourceSignal(first);
  CFRunLoopWakeUp(CFRunLoopGetMain());
  RunQt(400);
  EXPECT_EQ(chain.first.load(), 1);
  EXPECT_EQ(chain.second.load(), 1) << "the second source's wake-up was lost";
  CFRunLoopSourceInvalidate(first);
  CFRunLoopSourceInvalidate(second);
}

}  // namespace
