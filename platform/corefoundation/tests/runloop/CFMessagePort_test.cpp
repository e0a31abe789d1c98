// Message ports between threads and the notification center.
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/CFMessagePort.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/CFRunLoop.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// What Record collects, reached through the port context's info pointer. It has no lock: thread is
// set before the port exists, and the rest is read only after the run has ended.
struct Received {
  std::thread::id thread;
  std::vector<std::pair<SInt32, std::string>> messages;
  // Once set it stays set, so a single delivery on a wrong thread is enough to fail the test at
  // the end.
  bool threadSeenElsewhere = false;
};

CFDataRef Record(CFMessagePortRef, SInt32 msgid, CFDataRef data, void* info) {
  auto* r = static_cast<Received*>(info);
  if (std::this_thread::get_id() != r->thread) r->threadSeenElsewhere = true;
  std::string text(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), static_cast<size_t>(CFDataGetLength(data)));
  r->messages.emplace_back(msgid, text);
  // The text "stop" ends the run from inside the callout. Sent last, it leaves the loop only after
  // the messages queued before it were recorded.
  if (text == "stop") CFRunLoopStop(CFRunLoopGetCurrent());
  return nullptr;
}

// The caller owns the returned data and must release it or hand it on.
CFDataRef Data(const std::string& text) {
  return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size()));
}

// Sends one way: with no reply mode and no reply slot the call does not wait for an answer. It may
// wait up to 30 seconds for room in the queue, which keeps a slow machine from failing a test.
SInt32 Send(CFMessagePortRef remote, SInt32 msgid, const std::string& text) {
  CFDataRef data = Data(text);
  SInt32 result = CFMessagePortSendRequest(remote, msgid, data, 30.0, 10.0, nullptr, nullptr);
  CFRelease(data);
  return result;
}

TEST(MessagePort, ASecondLocalPortOfATakenNameIsNotMadeAndTheNameIsFreedWithThePort) {
  CFStringRef name = CFSTR("test.port.taken");
  CFMessagePortRef first = CFMessagePortCreateLocal(nullptr, name, Record, nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  // Starts as false, so finding it true shows that the refused creation set it.
  Boolean shouldFree = false;
  EXPECT_EQ(CFMessagePortCreateLocal(nullptr, name, Record, nullptr, &shouldFree), nullptr);
  EXPECT_TRUE(shouldFree);
  CFMessagePortRef remote = CFMessagePortCreateRemote(nullptr, name);
  ASSERT_NE(remote, nullptr);
  EXPECT_TRUE(CFMessagePortIsRemote(remote));
  EXPECT_TRUE(CFMessagePortIsValid(remote));
  // This is the only reference to the local port, so the release destroys it and frees its name.
  CFRelease(first);
  EXPECT_FALSE(CFMessagePortIsValid(remote)) << "the local port went";
  EXPECT_EQ(Send(remote, 0, "x"), kCFMessagePortIsInvalid);
  EXPECT_EQ(CFMessagePortCreateRemote(nullptr, name), nullptr);
  CFMessagePortRef again = CFMessagePortCreateLocal(nullptr, name, Record, nullptr, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(CFMessagePortIsValid(remote)) << "a remote port does not follow the name to a new port";
  CFRelease(again);
  CFRelease(remote);
}

TEST(MessagePort, TwoThreadsSendingAHundredMessagesEachAreAllDeliveredOnTheLoopThreadInEachSendersOrder) {
  Received received;
  received.thread = std::this_thread::get_id();
  // The context has no retain or release callbacks, so the port only borrows received, which must
  // outlive it.
  CFMessagePortContext context{0, &received, nullptr, nullptr, nullptr};
  CFMessagePortRef local = CFMessagePortCreateLocal(nullptr, CFSTR("test.port.senders"), Record, &context, nullptr);
  ASSERT_NE(local, nullptr);
  CFRunLoopSourceRef source = CFMessagePortCreateRunLoopSource(nullptr, local, 0);
  CFRelease(local);  // the source keeps the port
  CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);

  std::atomic<int> failures{0};
  // Runs on both threads, hence the atomic counter. A failure is counted here and checked on the
  // test's own thread at the end.
  auto sender = [&](SInt32 id) {
    CFMessagePortRef remote = CFMessagePortCreateRemote(nullptr, CFSTR("test.port.senders"));
    if (!remote) {
      ++failures;
      return;
    }
    for (int i = 0; i < 100; ++i) {
      if (Send(remote, id, std::to_string(i)) != kCFMessagePortSuccess) ++failures;
    }
    CFRelease(remote);
  };
  std::thread a(sender, 1), b(sender, 2);
  // Both senders finish before the loop runs at all, so the queue must take 200 messages with
  // nobody serving it; "stop" is the 201st.
  a.join();
  b.join();
  CFMessagePortRef remote = CFMessagePortCreateRemote(nullptr, CFSTR("test.port.senders"));
  ASSERT_NE(remote, nullptr);
  EXPECT_EQ(Send(remote, 3, "stop"), kCFMessagePortSuccess);
  EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 60.0, false), kCFRunLoopRunStopped);
  EXPECT_EQ(failures, 0);
  EXPECT_FALSE(received.threadSeenElsewhere);
  // The two senders may interleave in any way, so the messages are split by id before the order is
  // checked. Only the order within one sender is promised.
  std::map<SInt32, std::vector<std::string>> bySender;
  for (auto& [id, text] : received.messages)
    bySender[id].push_back(text);
  ASSERT_EQ(bySender[1].size(), 100u);
  ASSERT_EQ(bySender[2].size(), 100u);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(bySender[1][i], std::to_string(i));
    EXPECT_EQ(bySender[2][i], std::to_string(i));
  }
  // The source holds the last reference to the port, so invalidating it must also make the remote
  // port invalid.
  CFRunLoopSourceInvalidate(source);
  CFRelease(source);
  EXPECT_FALSE(CFMessagePortIsValid(remote)) << "invalidating the source let the port go";
  CFRelease(remote);
}

TEST(MessagePort, ARepliedRequestReturnsTheAnswerAndAFullQueueTimesTheSenderOut) {
  CFMessagePortRef local = CFMessagePortCreateLocal(
      nullptr, CFSTR("test.port.reply"),
      [](CFMessagePortRef, SInt32 msgid, CFDataRef, void*) -> CFDataRef {
        // The new data passes to the port, which releases it after sending it as the reply.
        return Data("answer " + std::to_string(msgid));
      },
      nullptr, nullptr);
  CFRunLoopSourceRef source = CFMessagePortCreateRunLoopSource(nullptr, local, 0);
  // Only the mode "reply" serves this port, so requests sent without a reply mode stay queued.
  CFRunLoopAddSource(CFRunLoopGetCurrent(), source, CFSTR("reply"));
  CFMessagePortRef remote = CFMessagePortCreateRemote(nullptr, CFSTR("test.port.reply"));
  CFDataRef answer = nullptr;
  // Sender and receiver share this thread. While it waits, the request runs the loop in the mode
  // "reply", which performs the port's own source and so produces the answer; a mode without that
  // source would end in a timeout.
  ASSERT_EQ(CFMessagePortSendRequest(remote, 7, nullptr, 1.0, 10.0, CFSTR("reply"), &answer), kCFMessagePortSuccess);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(answer)), CFDataGetLength(answer)), "answer 7");
  CFRelease(answer);

  // Nobody runs the loop in the default mode: the queue fills up.
  for (int i = 0; i < kCFMessagePortQueueLimit; ++i)
    ASSERT_EQ(Send(remote, 0, "x"), kCFMessagePortSuccess);
  CFDataRef data = Data("y");
  // The queue now holds exactly its limit, so this one message more waits its 0.05 seconds for
  // room and gives up.
  EXPECT_EQ(CFMessagePortSendRequest(remote, 0, data, 0.05, 0.05, nullptr, nullptr), kCFMessagePortSendTimeout);
  CFMessagePortInvalidate(local);
  // The same call on the same full queue now answers invalid, not a timeout: the port's validity
  // counts before the room in its queue.
  EXPECT_EQ(CFMessagePortSendRequest(remote, 0, data, 0.05, 0.05, nullptr, nullptr), kCFMessagePortIsInvalid);
  EXPECT_FALSE(CFRunLoopSourceIsValid(source));
  CFRelease(data);
  CFRelease(remote);
  CFRelease(source);
  CFRelease(local);
}

// Notifications.
struct Seen {
  std::vector<std::string> calls;
};

std::string Text(CFStringRef s) {
  char buf[128] = "";
  // The buffer takes 127 bytes and the terminator, enough for the short names used here.
  CFStringGetCString(s, buf, sizeof buf, kCFStringEncodingUTF8);
  return buf;
}

// Adds one entry such as "first:test.note.a:v"; without userInfo the last part is missing. The
// observer pointer must be a Seen, and userInfo must hold a string under "k".
void Note(const char* who, CFStringRef name, const void* object, CFDictionaryRef userInfo, void* observer) {
  std::string call = std::string(who) + ":" + Text(name);
  if (userInfo) call += ":" + Text(static_cast<CFStringRef>(CFDictionaryGetValue(userInfo, CFSTR("k"))));
  static_cast<Seen*>(observer)->calls.push_back(call);
}

// First and Second are registered with the same observer pointer, so the fixed label is what tells
// in the record which callback ran.
void First(CFNotificationCenterRef, void* observer, CFStringRef name, const void* object, CFDictionaryRef info) {
  Note("first", name, object, info, observer);
}
void Second(CFNotificationCenterRef, void* observer, CFStringRef name, const void* object, CFDictionaryRef info) {
  Note("second", name, object, info, observer);
}
// Registers `Second` from inside the post, as a factory that registers
// itself with the hub that posts.
void Registering(CFNotificationCenterRef center, void* observer, CFStringRef name, const void* object,
                 CFDictionaryRef info) {
  // Recorded before the new observer is added, so a call to Second within the same post would show
  // up as an entry after this one.
  Note("registering", name, object, info, observer);
  CFNotificationCenterAddObserver(center, observer, Second, CFSTR("test.note.register"), nullptr,
                                  CFNotificationSuspensionBehaviorDeliverImmediately);
}

TEST(NotificationCenter, PostsAreSynchronousAndMatchNameAndObject) {
  CFNotificationCenterRef center = CFNotificationCenterGetLocalCenter();
  Seen seen;
  // Only the addresses matter, as identities to match against; the values are never read.
  int objectA = 0, objectB = 0;
  CFNotificationCenterAddObserver(center, &seen, First, CFSTR("test.note.a"), &objectA,
                                  CFNotificationSuspensionBehaviorDeliverImmediately);
  // A null name matches every name, so this observer is chosen by the object alone.
  CFNotificationCenterAddObserver(center, &seen, Second, nullptr, &objectB,
                                  CFNotificationSuspensionBehaviorDeliverImmediately);
  const void* keys[] = {CFSTR("k")};
  const void* values[] = {CFSTR("v")};
  CFDictionaryRef info =
      CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  // Of the four posts, the first reaches only First (name and object fit), the second and third
  // only Second (object B under any name), and the last nobody, since neither observer accepts a
  // null object. That makes three entries, readable at once because delivery is synchronous.
  CFNotificationCenterPostNotification(center, CFSTR("test.note.a"), &objectA, info, true);
  CFNotificationCenterPostNotification(center, CFSTR("test.note.a"), &objectB, nullptr, true);
  CFNotificationCenterPostNotification(center, CFSTR("test.note.other"), &objectB, nullptr, true);
  CFNotificationCenterPostNotification(center, CFSTR("test.note.other"), nullptr, nullptr, true);
  EXPECT_EQ(seen.calls,
            (std::vector<std::string>{"first:test.note.a:v", "second:test.note.a", "second:test.note.other"}));
  // A null object here means any object, so First goes. Second was registered without a name and
  // is not touched by a removal that gives one, which the next two posts show.
  CFNotificationCenterRemoveObserver(center, &seen, CFSTR("test.note.a"), nullptr);
  seen.calls.clear();
  CFNotificationCenterPostNotification(center, CFSTR("test.note.a"), &objectA, nullptr, true);
  CFNotificationCenterPostNotification(center, CFSTR("test.note.a"), &objectB, nullptr, true);
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"second:test.note.a"}));
  // The center outlives the test while seen is a local, so a registration left behind would call
  // into a dead object on a later post.
  CFNotificationCenterRemoveEveryObserver(center, &seen);
  CFRelease(info);
}

TEST(NotificationCenter, AnObserverMayRegisterDuringAPostAndIsCalledFromTheNextPostOn) {
  CFNotificationCenterRef center = CFNotificationCenterGetLocalCenter();
  Seen seen;
  CFNotificationCenterAddObserver(center, &seen, Registering, CFSTR("test.note.register"), nullptr,
                                  CFNotificationSuspensionBehaviorDeliverImmediately);
  CFNotificationCenterPostNotification(center, CFSTR("test.note.register"), nullptr, nullptr, true);
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"registering:test.note.register"}));
  CFNotificationCenterRemoveObserver(center, &seen, nullptr, nullptr);
  CFNotificationCenterAddObserver(center, &seen, Second, CFSTR("test.note.register"), nullptr,
                                  CFNotificationSuspensionBehaviorDeliverImmediately);
  CFNotificationCenterPostNotification(center, CFSTR("test.note.register"), nullptr, nullptr, true);
  EXPECT_EQ(seen.calls.back(), "second:test.note.register");
  CFNotificationCenterRemoveEveryObserver(center, &seen);
}

}  // namespace
