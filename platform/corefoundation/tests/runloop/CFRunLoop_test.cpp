// Run loops: modes, timers, sources, stop and wake-up across threads.
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/CFFileDescriptor.h>
#include <CoreFoundation/CFRunLoop.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// A long run: a loop that is not woken answers kCFRunLoopRunTimedOut only
// after this, so every answer other than that shows the wake-up. A run
// expected to finish gets it too: a run whose time is up answers
// kCFRunLoopRunTimedOut before it looks whether its mode emptied, and a busy
// machine can spend a short run's time inside the callouts.
constexpr CFTimeInterval kLongRun = 60.0;

// The cases run on one thread and so share one loop. Each must take its timers and sources out of
// these modes again, or a later run expected to finish on an empty mode would time out instead.
const CFStringRef kModeA = CFSTR("ModeA");
const CFStringRef kModeB = CFSTR("ModeB");

// info must point to a std::atomic<int>, as it must for CountSource.
void Count(CFRunLoopTimerRef, void* info) { ++*static_cast<std::atomic<int>*>(info); }
void StopCurrent(CFRunLoopTimerRef, void*) { CFRunLoopStop(CFRunLoopGetCurrent()); }
void CountSource(void* info) { ++*static_cast<std::atomic<int>*>(info); }

// An interval of 0 makes a one-shot timer. The caller owns the result and may release it once a
// loop holds it; info is only borrowed, so it must live until the timer is invalid.
CFRunLoopTimerRef Timer(CFAbsoluteTime at, CFTimeInterval every, CFRunLoopTimerCallBack call, void* info) {
  CFRunLoopTimerContext context{0, info, nullptr, nullptr, nullptr};
  return CFRunLoopTimerCreate(nullptr, at, every, 0, 0, call, &context);
}

// A version-0 source that is never signalled, unless the test does.
CFRunLoopSourceRef Source(void (*perform)(void*) = nullptr, void* info = nullptr) {
  // Zeroes the callbacks not set here, so info is borrowed in this case too. A source without
  // perform serves only to keep a mode from being empty.
  CFRunLoopSourceContext context{};
  context.info = info;
  context.perform = perform;
  return CFRunLoopSourceCreate(nullptr, 0, &context);
}

struct Case {
  const char* name;
  std::function<void()> run;
};

class RunLoopCases : public ::testing::TestWithParam<Case> {};

TEST_P(RunLoopCases, Holds) { GetParam().run(); }

// One row for each rule of the loop. A row runs as a whole inside its own test, so a failed
// expectation in one does not hide the others.
std::vector<Case> Cases() {
  return {
      {"a timer fires only while its loop runs one of its modes",
       [] {
         std::atomic<int> fired{0};
         CFRunLoopRef rl = CFRunLoopGetCurrent();
         // The fire date is a second past, so the timer is due the moment its mode runs.
         CFRunLoopTimerRef t = Timer(CFAbsoluteTimeGetCurrent() - 1.0, 0, Count, &fired);
         CFRunLoopSourceRef stub = Source();
         CFRunLoopAddTimer(rl, t, kModeA);
         CFRunLoopAddSource(rl, stub, kModeB);
         // The stub matters here: with kModeB empty the run would finish at once and prove nothing
         // about the timer waiting in kModeA.
         EXPECT_EQ(CFRunLoopRunInMode(kModeB, 0.05, false), kCFRunLoopRunTimedOut);
         EXPECT_EQ(fired, 0);
         // The one-shot timer fires and is invalidated, which empties the mode, and so the run
         // finishes long before its 60 seconds.
         EXPECT_EQ(CFRunLoopRunInMode(kModeA, kLongRun, false), kCFRunLoopRunFinished);
         EXPECT_EQ(fired, 1);
         EXPECT_FALSE(CFRunLoopTimerIsValid(t)) << "a one-shot timer is invalidated after it fired";
         CFRunLoopSourceInvalidate(stub);
         CFRelease(stub);
         CFRelease(t);
       }},
      {"a stub port keeps its mode running until it is removed, then the run finishes",
       [] {
         CFRunLoopRef rl = CFRunLoopGetCurrent();
         CFRunLoopSourceRef stub = Source();
         // An empty mode finishes at once, without waiting for its time.
         EXPECT_EQ(CFRunLoopRunInMode(kModeA, kLongRun, false), kCFRunLoopRunFinished);
         CFRunLoopAddSource(rl, stub, kModeA);
         EXPECT_EQ(CFRunLoopRunInMode(kModeA, 0.05, false), kCFRunLoopRunTimedOut);
         CFRunLoopRemoveSource(rl, stub, kModeA);
         EXPECT_EQ(CFRunLoopRunInMode(kModeA, kLongRun, false), kCFRunLoopRunFinished);
         // Removal gives back the loop's reference, leaving only the one from creation.
         EXPECT_EQ(CFGetRetainCount(stub), 1);
         CFRelease(stub);
       }},
      {"a timer added from another thread wakes a sleeping loop at once",
       [] {
         CFRunLoopRef rl = CFRunLoopGetCurrent();
         CFRunLoopSourceRef stub = Source();
         CFRunLoopAddSource(rl, stub, kCFRunLoopDefaultMode);
         std::thread other([rl] {
           // Waits until the loop really sleeps. A timer added before that would be found on the
           // way into the run and would not test the wake-up.
           while (!CFRunLoopIsWaiting(rl))
             std::this_thread::yield();
           CFRunLoopTimerRef t = Timer(CFAbsoluteTimeGetCurrent(), 0, StopCurrent, nullptr);
           CFRunLoopAddTimer(rl, t, kCFRunLoopDefaultMode);
           // The loop keeps its own reference, so the timer lives on until it has fired.
           CFRelease(t);
         });
         EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, kLongRun, false), kCFRunLoopRunStopped);
         other.join();
         CFRunLoopSourceInvalidate(stub);
         CFRelease(stub);
       }},
      {"a source signalled from another thread wakes a sleeping loop at once",
       [] {
         std::atomic<int> performed{0};
         CFRunLoopRef rl = CFRunLoopGetCurrent();
         CFRunLoopSourceRef s = Source(CountSource, &performed);
         CFRunLoopAddSource(rl, s, kModeA);
         std::thread other([rl, s] {
           while (!CFRunLoopIsWaiting(rl))
             std::this_thread::yield();
           // No CFRunLoopWakeUp follows, so the signal alone has to wake the loop.
           CFRunLoopSourceSignal(s);
         });
         // With true as the last argument the run returns after one handled source, although the
         // source stays in the mode.
         EXPECT_EQ(CFRunLoopRunInMode(kModeA, kLongRun, true), kCFRunLoopRunHandledSource);
         other.join();
         EXPECT_EQ(performed, 1);
         // A run of zero seconds makes a single pass. The source is still in the mode but no
         // longer signalled, so the answer is a timeout and not a handled source.
         EXPECT_EQ(CFRunLoopRunInMode(kModeA, 0, true), kCFRunLoopRunTimedOut) << "served once per signal";
         CFRunLoopSourceInvalidate(s);
         EXPECT_EQ(CFRunLoopRunInMode(kModeA, kLongRun, false), kCFRunLoopRunFinished);
         CFRelease(s);
       }},
      {"a repeating timer whose first fire date lies long past fires at the first pass, once",
       [] {
         std::atomic<int> fired{0};
         CFRunLoopRef rl = CFRunLoopGetCurrent();
         // Absolute time counts from the start of 2001, so the first date is 1000 seconds into
         // that year and a very large number of dates has been missed since.
         CFRunLoopTimerRef t = Timer(1000.0, 1000.0, Count, &fired);
         CFRunLoopAddTimer(rl, t, kModeA);
         const CFAbsoluteTime now = CFAbsoluteTimeGetCurrent();
         EXPECT_EQ(CFRunLoopRunInMode(kModeA, 0.05, false), kCFRunLoopRunTimedOut);
         EXPECT_EQ(fired, 1) << "missed fire dates are skipped, not caught up";
         const CFAbsoluteTime next = CFRunLoopTimerGetNextFireDate(t);
         // The next date stays on the grid of the first one. If now were 800000400, it would be
         // 800001000: after now, and no more than one interval ahead.
         EXPECT_GT(next, now);
         EXPECT_LE(next, now + 1000.0);
         EXPECT_TRUE(CFRunLoopTimerIsValid(t));
         CFRunLoopTimerInvalidate(t);
         EXPECT_FALSE(CFRunLoopContainsTimer(rl, t, kModeA));
         CFRelease(t);
       }},
      {"Stop from another thread ends the run; a stop before a run ends the next run",
       [] {
         CFRunLoopRef rl = CFRunLoopGetCurrent();
         CFRunLoopSourceRef stub = Source();
         CFRunLoopAddSource(rl, stub, kModeA);
         std::thread other([rl] {
           while (!CFRunLoopIsWaiting(rl))
             std::this_thread::yield();
           CFRunLoopStop(rl);
         });
         EXPECT_EQ(CFRunLoopRunInMode(kModeA, kLongRun, false), kCFRunLoopRunStopped);
         other.join();
         // No run is active here, so the stop has to be remembered and ends the next run as soon
         // as it starts.
         CFRunLoopStop(rl);
         EXPECT_EQ(CFRunLoopRunInMode(kModeA, kLongRun, false), kCFRunLoopRunStopped);
         EXPECT_EQ(CFRunLoopRunInMode(kModeA, 0.01, false), kCFRunLoopRunTimedOut) << "the stop is used up";
         CFRunLoopSourceInvalidate(stub);
         CFRelease(stub);
       }},
      {"what is added in the common modes runs in a mode made common later",
       [] {
         std::atomic<int> fired{0};
         CFRunLoopRef rl = CFRunLoopGetCurrent();
         // Overdue by a second and repeating every half second: after its one late firing the next
         // date is almost half a second off, far beyond the run of 0.01 seconds below, so the
         // count stays at 1.
         CFRunLoopTimerRef t = Timer(CFAbsoluteTimeGetCurrent() - 1.0, 0.5, Count, &fired);
         CFRunLoopAddTimer(rl, t, kCFRunLoopCommonModes);
         EXPECT_TRUE(CFRunLoopContainsTimer(rl, t, kCFRunLoopDefaultMode));
         // kModeB is not yet a common mode here, so it does not hold the timer and is empty.
         EXPECT_EQ(CFRunLoopRunInMode(kModeB, 0.01, false), kCFRunLoopRunFinished);
         // Must carry over what the common modes already hold, not only what is added afterwards.
         // The mode stays common on this loop, as there is no call to undo it.
         CFRunLoopAddCommonMode(rl, kModeB);
         EXPECT_EQ(CFRunLoopRunInMode(kModeB, 0.01, false), kCFRunLoopRunTimedOut);
         EXPECT_EQ(fired, 1);
         CFRunLoopTimerInvalidate(t);
         EXPECT_FALSE(CFRunLoopContainsTimer(rl, t, kModeB));
         CFRelease(t);
       }},
      {"a callout may run the loop again in another mode, and the current mode follows",
       [] {
         // Static, because the callbacks are lambdas without captures, as a C function pointer
         // needs, and are given no info.
         static std::string inner;
         CFRunLoopRef rl = CFRunLoopGetCurrent();
         CFRunLoopTimerRef t = Timer(
             CFAbsoluteTimeGetCurrent(), 0,
             [](CFRunLoopTimerRef, void*) {
               CFRunLoopTimerRef u = Timer(
                   CFAbsoluteTimeGetCurrent(), 0,
                   [](CFRunLoopTimerRef, void*) {
                     CFStringRef m = CFRunLoopCopyCurrentMode(CFRunLoopGetCurrent());
                     char buf[32] = "";
                     CFStringGetCString(m, buf, sizeof buf, kCFStringEncodingUTF8);
                     inner = buf;
                     CFRelease(m);
                   },
                   nullptr);
               CFRunLoopAddTimer(CFRunLoopGetCurrent(), u, kModeB);
               CFRelease(u);
               // The inner run ends when u has fired and left kModeB empty; only then does the
               // outer callout return and the run of kModeA finish.
               CFRunLoopRunInMode(kModeB, kLongRun, false);
             },
             nullptr);
         CFRunLoopAddTimer(rl, t, kModeA);
         EXPECT_EQ(CFRunLoopRunInMode(kModeA, kLongRun, false), kCFRunLoopRunFinished);
         EXPECT_EQ(inner, "ModeB");
         // Outside a run there is no current mode, so the copy is null and nothing needs
         // releasing.
         EXPECT_EQ(CFRunLoopCopyCurrentMode(rl), nullptr);
         CFRelease(t);
       }},
  };
}

INSTANTIATE_TEST_SUITE_P(Table, RunLoopCases, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // The rows' names are sentences, and a test name may not hold spaces or
                           // commas, so the index is used: the first row becomes "case0".
                           return "case" + std::to_string(info.index);
                         });

TEST(RunLoop, EachThreadHasItsOwnLoopAndTheMainLoopIsTheMainThreads) {
  CFRunLoopRef mine = CFRunLoopGetCurrent();
  // Holds only if the test program runs its tests on the main thread.
  EXPECT_EQ(mine, CFRunLoopGetMain());
  CFRunLoopRef theirs = nullptr, theirMain = nullptr;
  std::thread([&] {
    theirs = CFRunLoopGetCurrent();
    theirMain = CFRunLoopGetMain();
    EXPECT_EQ(theirs, CFRunLoopGetCurrent());
  }).join();
  // That thread has ended and its loop may be gone, so the pointer is compared but never used.
  EXPECT_NE(theirs, mine);
  EXPECT_EQ(theirMain, mine);
}

TEST(RunLoop, ATimerInvalidatedFromAnotherThreadNeverFiresAndReleasesItsInfoOnce) {
  // Static so that the release callback, which gets only the info pointer and captures nothing,
  // can count.
  static std::atomic<int> releases{0};
  std::atomic<int> fired{0};
  CFRunLoopTimerContext context{0, &fired, nullptr, [](const void*) { ++releases; }, nullptr};
  CFRunLoopTimerRef t = CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent() + 0.2, 0, 0, 0, Count, &context);
  CFRunLoopRef rl = CFRunLoopGetCurrent();
  CFRunLoopAddTimer(rl, t, kModeA);
  std::thread other([rl, t] {
    while (!CFRunLoopIsWaiting(rl))
      std::this_thread::yield();
    CFRunLoopTimerInvalidate(t);
  });
  // The timer is the only thing in the mode, so invalidating it empties the mode and wakes the run
  // to finish, not to time out.
  EXPECT_EQ(CFRunLoopRunInMode(kModeA, kLongRun, false), kCFRunLoopRunFinished);
  other.join();
  EXPECT_EQ(fired, 0);
  // A second invalidation must do nothing. The count is read after the last release as well, so
  // neither of them may release the info again.
  CFRunLoopTimerInvalidate(t);
  CFRelease(t);
  EXPECT_EQ(releases, 1);
}

TEST(RunLoop, FileDescriptorCallbacksComeOncePerEnabling) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  struct Seen {
    int calls = 0;
    std::string bytes;
  } seen;
  CFFileDescriptorContext context{0, &seen, nullptr, nullptr, nullptr};
  // The true hands the descriptor over: invalidating f closes the pipe's read end, so the test
  // never closes it itself.
  CFFileDescriptorRef f = CFFileDescriptorCreate(
      nullptr, pipeFds[0], true,
      [](CFFileDescriptorRef fd, CFOptionFlags types, void* info) {
        auto* s = static_cast<Seen*>(info);
        // Three calls are expected in all: one reads "ab", one reads "c", and one reads 0 bytes at
        // the end of the pipe and stops the loop.
        ++s->calls;
        EXPECT_EQ(types, static_cast<CFOptionFlags>(kCFFileDescriptorReadCallBack));
        char buf[16];
        ssize_t n = read(CFFileDescriptorGetNativeDescriptor(fd), buf, sizeof buf);
        if (n > 0) s->bytes.append(buf, static_cast<size_t>(n));
        if (n == 0) CFRunLoopStop(CFRunLoopGetCurrent());
      },
      &context);
  ASSERT_NE(f, nullptr);
  CFRunLoopSourceRef source = CFFileDescriptorCreateRunLoopSource(nullptr, f, 0);
  CFRunLoopRef rl = CFRunLoopGetCurrent();
  CFRunLoopAddSource(rl, source, kModeA);
  // Callbacks start out disabled, and each one delivered disables its kind again, so this must be
  // repeated before every further callback.
  CFFileDescriptorEnableCallBacks(f, kCFFileDescriptorReadCallBack);
  std::thread writer([&] {
    while (!CFRunLoopIsWaiting(rl))
      std::this_thread::yield();
    ASSERT_EQ(write(pipeFds[1], "ab", 2), 2);
  });
  EXPECT_EQ(CFRunLoopRunInMode(kModeA, kLongRun, true), kCFRunLoopRunHandledSource);
  writer.join();
  EXPECT_EQ(seen.bytes, "ab");
  ASSERT_EQ(write(pipeFds[1], "c", 1), 1);
  // The byte "c" already waits in the pipe, but without a new enabling nothing is delivered.
  EXPECT_EQ(CFRunLoopRunInMode(kModeA, 0.05, true), kCFRunLoopRunTimedOut) << "not enabled again";
  CFFileDescriptorEnableCallBacks(f, kCFFileDescriptorReadCallBack);
  // Closing the write end does not lose the waiting byte: the next callback still reads "c", and
  // only the one after it sees the end.
  close(pipeFds[1]);
  EXPECT_EQ(CFRunLoopRunInMode(kModeA, kLongRun, true), kCFRunLoopRunHandledSource);
  CFFileDescriptorEnableCallBacks(f, kCFFileDescriptorReadCallBack);
  EXPECT_EQ(CFRunLoopRunInMode(kModeA, kLongRun, false), kCFRunLoopRunStopped) << "the hang-up reads as the end";
  EXPECT_EQ(seen.bytes, "abc");
  EXPECT_EQ(seen.calls, 3);
  CFFileDescriptorInvalidate(f);
  EXPECT_FALSE(CFRunLoopSourceIsValid(source));
  // fcntl fails on a descriptor that is no longer open, which shows that the invalidation closed
  // it.
  EXPECT_EQ(fcntl(pipeFds[0], F_GETFD), -1) << "closed on invalidation";
  CFRelease(source);
  CFRelease(f);
}

}  // namespace
