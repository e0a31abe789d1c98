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

}  // namespace
