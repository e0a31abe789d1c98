// Duplex and generic data channels of the test plug-in against a TCP listener on the
// loopback address that answers the device-ID query of its first
// connection, then echoes, stalls, closes after some bytes or never
// answers, as each case asks.
#include <Core/DMDataChannel.h>
#include <Core/DMDataChannelFactory.h>
#include <Core/DMDuplexDataChannel.h>
#include <Core/DMPlugInManager.h>
#include <Core/DMServiceInfo.h>
#include <Core/DMServiceResolver.h>
#include <Core/DMServiceURI.h>

#include "channels/ADMChannelFactoryImp.h"

#include "TestListener.h"

#include <gtest/gtest.h>
#include <objcruntime/AutoreleasePool.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace channel_test {
namespace {

using dmtest::Listener;
using dmtest::Peer;
using dmtest::ServiceAt;

// The plug-in's channel class for connection type "IP", opened.
ADMDuplexDataChannelBase* OpenChannel(int port) {
  // Static, so the protocol is registered on the first call only and reused by later ones.
  static const objc::Protocol* protocol = objc::objc_registerProtocol("ADMDuplexDataChannel", {});
  const void* key = kDMServiceConnectionType;
  const void* value = kSocketConnectionType;
  CFDictionaryRef matching =
      CFDictionaryCreate(nullptr, &key, &value, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  objc::Class cls = ADMPlugInManager::sharedManager()->implementorForProtocol(protocol, matching);
  CFRelease(matching);
  objc::Object* made = cls ? objc::class_createInstance(cls) : nullptr;
  // The cast of a null object is null as well, so the one check below covers a missing class and a
  // class of the wrong type.
  auto* channel = dynamic_cast<ADMDuplexDataChannelBase*>(made);
  EXPECT_NE(channel, nullptr) << "the plug-in names a duplex channel class";
  // The expectation above does not stop the test, so null is returned and each caller asserts on
  // it.
  if (!channel) return nullptr;
  ADMServiceInfo* info = ServiceAt(port);
  EXPECT_TRUE(channel->initWithServiceInfo(info, CFSTR("PRINT")));
  info->release();
  EXPECT_TRUE(channel->open());
  return channel;
}

int Code(CFDictionaryRef error, CFStringRef key) {
  CFTypeRef value = error ? CFDictionaryGetValue(error, key) : nullptr;
  // Stands for a missing error or key. No test expects -99, so an absent code cannot pass for a
  // real one.
  long long n = -99;
  if (value) CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberLongLongType, &n);
  return static_cast<int>(n);
}

std::string Bytes(CFDataRef data) {
  // The length comes from the data, not from a terminator, so zero bytes survive.
  return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                     static_cast<std::size_t>(CFDataGetLength(data)));
}

// Turns the delegate's callbacks into lines of text that a test can compare in order. The thread
// that constructs it counts as the client thread, so it has to be made on the thread whose run
// loop the channel is scheduled in. Callbacks may arrive on another thread, hence the lock and the
// count of calls that did.
class Recorder : public ADMDataChannelDelegate {
 public:
  void dataChannelDidReadDataBlock(objc::Object*, CFDataRef data) override { Add("read " + Bytes(data)); }
  void dataChannelDidWriteDataBlockOfLength(objc::Object*, uint32_t n) override { Add("wrote " + std::to_string(n)); }
  void dataChannelDidFinishReadData(objc::Object*) override { Add("read done"); }
  void dataChannelDidFinishWriteData(objc::Object*) override { Add("write done"); }
  void dataChannelDidFailWithError(objc::Object*, CFDictionaryRef error) override {
    Add("failed " + std::to_string(Code(error, kDMErrorCode)) + " state " +
        std::to_string(Code(error, kDMDataChannelState)));
  }
  std::vector<std::string> events() {
    std::lock_guard<std::mutex> guard(lock_);
    return events_;
  }
  bool onClientThread() const { return offThread_ == 0; }

 private:
  void Add(std::string event) {
    std::lock_guard<std::mutex> guard(lock_);
    if (std::this_thread::get_id() != client_) ++offThread_;
    events_.push_back(std::move(event));
  }
  std::thread::id client_ = std::this_thread::get_id();
  int offThread_ = 0;
  std::mutex lock_;
  std::vector<std::string> events_;
};

// Runs this thread's loop until the last event starts with `last`, for at most 5 s.
void RunUntil(Recorder& recorder, const std::string& last) {
  // Reaching the limit is not reported here; the expectations after the call have to notice that
  // the event is missing.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    std::vector<std::string> events = recorder.events();
    // Only the newest event is compared, and only its beginning, so "failed" matches whatever code
    // follows. If another event has already come after the wanted one, the loop runs on to its
    // limit.
    if (!events.empty() && events.back().rfind(last, 0) == 0) return;
    // Returning after one handled source lets the events be looked at again after each delivery.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.02, true);
  }
}

TEST(DataChannel, TimeOutsReachTheProviderInMicroseconds) {
  // 1799.9999995 s is 1799999999.5 microseconds and is cut, not rounded up, to 1799999999. From
  // 1800 s on, and for a value that is not a number, the answer is -1; 1e9 s would not fit in 32
  // bits of microseconds anyway.
  const struct {
    double seconds;
    int32_t micro;
  } rows[] = {{0.5, 500000}, {0, 0}, {1799.9999995, 1799999999}, {1800, -1}, {1e9, -1}, {NAN, -1}};
  for (const auto& row : rows)
    EXPECT_EQ(DMDataChannelMicroseconds(row.seconds), row.micro) << row.seconds;
  EXPECT_EQ(ADMDuplexDataChannelBase::translateError(-1), kDMDataChannelIOError);
  // The same -52 is what a blocking read of the generic channel answers when it is busy, as a
  // later test checks.
  EXPECT_EQ(ADMDuplexDataChannelBase::translateError(-52), kDMDataChannelBusy);
}

TEST(DataChannel, BlockingTransfersAndTheirErrors) {
  Listener echo(Peer::kEcho);
  ADMDuplexDataChannelBase* channel = OpenChannel(echo.port());
  ASSERT_NE(channel, nullptr);
  ASSERT_TRUE(channel->isOpened());
  CFDataRef abc = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("abc"), 3);
  CFDictionaryRef error = nullptr;
  // Here and below, the error dictionary is released only after a call that failed.
  EXPECT_TRUE(channel->writeData(abc, 1, &error));
  // Up to 10 bytes: the 3 echoed come, then the time-out.
  CFMutableDataRef got = CFDataCreateMutable(nullptr, 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(channel->readDataUpToLength(got, 10, 0.3, &error));
  // The lower bound lies a little under the 0.3 s asked for. It shows that the read waited for the
  // other 7 bytes and did not return as soon as 3 had come.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  EXPECT_EQ(Bytes(got), "abc");
  // Nothing more: false with {1, processed 0, read}.
  EXPECT_FALSE(channel->readDataUpToLength(got, 10, 0.1, &error));
  EXPECT_EQ(Code(error, kDMErrorCode), 1);
  EXPECT_EQ(Code(error, kDMDataChannelProcessedDataLength), 0);
  EXPECT_EQ(Code(error, kDMDataChannelState), 1);
  CFRelease(error);
  // Bad arguments and a closed channel.
  CFDataRef empty = CFDataCreate(nullptr, nullptr, 0);
  // Writing no bytes counts as a bad argument and not as an empty success: code 2, with state 2
  // for a write where the read above had state 1.
  EXPECT_FALSE(channel->writeData(empty, 1, &error));
  EXPECT_EQ(Code(error, kDMErrorCode), 2);
  EXPECT_EQ(Code(error, kDMDataChannelState), 2);
  CFRelease(error);
  channel->close();
  EXPECT_FALSE(channel->isOpened());
  // The same data that went through before now fails with code 3, so the closed channel is the
  // only difference.
  EXPECT_FALSE(channel->writeData(abc, 1, &error));
  EXPECT_EQ(Code(error, kDMErrorCode), 3);
  CFRelease(error);
  EXPECT_TRUE(channel->open()) << "open after close reopens the same provider";
  EXPECT_TRUE(channel->isOpened());
  CFRelease(empty);
  CFRelease(got);
  CFRelease(abc);
  channel->release();
}

// Scheduled transfers report on the client's run loop; a second one in a
// busy direction is refused at once with code 4; close cancels one in progress.
TEST(DataChannel, ScheduledTransfersBusyDirectionsAndClose) {
  Listener echo(Peer::kEcho);
  ADMDuplexDataChannelBase* channel = OpenChannel(echo.port());
  ASSERT_NE(channel, nullptr);
  Recorder recorder;
  channel->setDelegate(&recorder);
  // RunUntil() runs this thread's loop in the default mode, so the channel has to be scheduled in
  // exactly that loop and mode for its events to arrive.
  channel->scheduleInRunLoop(CFRunLoopGetCurrent(), kCFRunLoopDefaultMode);
  // Nothing has been written yet, so the listener has nothing to echo and this read stays in
  // progress through the checks that follow.
  EXPECT_TRUE(channel->scheduleReadDataOfLength(6, 5));
  EXPECT_FALSE(channel->scheduleReadDataOfLength(6, 5));
  // The run loop has not run since the call, so the refusal can only have been delivered from
  // within it.
  EXPECT_EQ(recorder.events(), std::vector<std::string>{"failed 4 state 1"}) << "refused at once, on this thread";
  CFMutableDataRef blocked = CFDataCreateMutable(nullptr, 0);
  CFDictionaryRef error = nullptr;
  // A blocking read meets the same busy direction and is refused with code 4 too, this time
  // through the error argument.
  EXPECT_FALSE(channel->readDataOfLength(blocked, 6, 1, &error));
  EXPECT_EQ(Code(error, kDMErrorCode), 4);
  CFRelease(error);
  CFRelease(blocked);
  CFDataRef six = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("abcdef"), 6);
  // Writing is a direction of its own and is accepted while the read waits. The echo of these six
  // bytes is what completes that read.
  EXPECT_TRUE(channel->scheduleWriteData(six, 5));
  RunUntil(recorder, "read done");
  std::string read;
  bool wrote = false;
  for (const std::string& e : recorder.events()) {
    // The six bytes may arrive in several blocks, so their texts are joined. "read done" starts
    // with the same prefix and has to be left out.
    if (e.rfind("read ", 0) == 0 && e != "read done") read += e.substr(5);
    wrote = wrote || e == "write done";
  }
  EXPECT_EQ(read, "abcdef");
  EXPECT_TRUE(wrote);
  EXPECT_TRUE(recorder.onClientThread());
  // A packet read in progress ends when the channel closes.
  EXPECT_TRUE(channel->scheduleReadDataWithTimeout(30));
  channel->close();
  RunUntil(recorder, "failed");
  EXPECT_EQ(recorder.events().back(), "failed 5 state 1");
  // The recorder lives on this stack frame, so the channel has to let go of it before the frame
  // ends.
  channel->setDelegate(nullptr);
  CFRelease(six);
  channel->release();
}

// A delegate that asks to cancel ends a blocking transfer within a slice,
// long before its time-out, with code 5; without one it runs to its end.
TEST(DataChannel, TheDelegateCancelsBlockingTransfers) {
  // Answers yes each time it is asked, so a transfer under this delegate should not reach its end
  // or its time-out.
  class Cancelling : public ADMDataChannelDelegate {
   public:
    std::optional<bool> shouldCancelRead(objc::Object*) override { return true; }
    std::optional<bool> shouldCancelWrite(objc::Object*) override { return true; }
  } cancelling;
  Listener echo(Peer::kEcho);
  ADMDuplexDataChannelBase* channel = OpenChannel(echo.port());
  ASSERT_NE(channel, nullptr);
  channel->setDelegate(&cancelling);
  CFDataRef abc = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("abc"), 3);
  CFMutableDataRef got = CFDataCreateMutable(nullptr, 0);
  CFDictionaryRef error = nullptr;
  const auto start = std::chrono::steady_clock::now();
  // The listener would take these bytes at once, so without the cancelling delegate this write
  // would succeed, as the same write does further down.
  EXPECT_FALSE(channel->writeData(abc, 5, &error));
  EXPECT_EQ(Code(error, kDMErrorCode), 5);
  CFRelease(error);
  EXPECT_FALSE(channel->readDataOfLength(got, 3, 5, &error));
  EXPECT_EQ(Code(error, kDMErrorCode), 5);
  CFRelease(error);
  // Both transfers had 5 s each, so ending within 2 s together shows that neither waited for its
  // time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // The channel is kept and only the delegate goes, which shows that a cancelled transfer leaves
  // the channel usable.
  channel->setDelegate(nullptr);
  EXPECT_TRUE(channel->writeData(abc, 5, &error));
  EXPECT_TRUE(channel->readDataOfLength(got, 3, 5, &error));
  EXPECT_EQ(Bytes(got), "abc");
  CFRelease(got);
  CFRelease(abc);
  channel->release();
}

// Each misbehaving listener ends the transfer with its code within the time-out.
TEST(DataChannel, PeersThatCloseStallOrNeverAnswer) {
  // A peer that closes gives code 6, while one that merely keeps quiet or stops reading gives the
  // time-out's code 1.
  const struct {
    const char* name;
    Peer peer;
    bool write;
    int code;
  } rows[] = {
      {"closes after 3 bytes", Peer::kCloseAfter3, false, 6},
      {"never answers", Peer::kSilent, false, 1},
      {"stalls a large write", Peer::kStall, true, 1},
  };
  // 64 << 20 is 67108864 bytes, far more than socket buffers normally take in, so a write to a
  // peer that stops reading cannot finish. The buffer is made once, outside the loop.
  std::vector<UInt8> large(64 << 20, 'x');
  for (const auto& row : rows) {
    Listener listener(row.peer);
    ADMDuplexDataChannelBase* channel = OpenChannel(listener.port());
    ASSERT_NE(channel, nullptr) << row.name;
    CFDictionaryRef error = nullptr;
    const auto start = std::chrono::steady_clock::now();
    bool ok = true;
    if (row.write) {
      // The data borrows the vector's bytes, and the null allocator keeps it from freeing them.
      // The vector has to outlive it, which it does, and a second 64 MiB copy is spared.
      CFDataRef data =
          CFDataCreateWithBytesNoCopy(nullptr, large.data(), static_cast<CFIndex>(large.size()), kCFAllocatorNull);
      ok = channel->writeData(data, 0.5, &error);
      CFRelease(data);
    } else {
      CFMutableDataRef data = CFDataCreateMutable(nullptr, 0);
      // Asks for 10 bytes, more than the 3 that the closing peer lets through, so the read cannot
      // be satisfied before the connection ends.
      ok = channel->readDataOfLength(data, 10, 0.5, &error);
      CFRelease(data);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(ok) << row.name;
    EXPECT_EQ(Code(error, kDMErrorCode), row.code) << row.name;
    // Well above the 0.5 s time-out to leave room for a slow machine, yet low enough to catch a
    // transfer that hangs.
    EXPECT_LT(seconds, 3.0) << row.name;
    // Still null if the call succeeded against expectation; CFRelease must not be given null.
    if (error) CFRelease(error);
    channel->release();
  }
}

}  // namespace
}  // namespace channel_test

namespace generic_test {
namespace {

using dmtest::Listener;
using dmtest::Peer;
using dmtest::ServiceAt;

std::string Text(CFDataRef data) {
  return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                     static_cast<std::size_t>(CFDataGetLength(data)));
}

int ErrorCode(CFDictionaryRef error) {
  CFTypeRef value = error ? CFDictionaryGetValue(error, kDMErrorCode) : nullptr;
  // As in the duplex tests, -99 marks an error or code that is not there.
  int n = -99;
  if (value) CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberIntType, &n);
  return n;
}

// Records the generic channel's callbacks as text with their bytes. "block" and "wrote" stand for
// single blocks, "read" and "written" for the whole transfer, so one list shows both how the data
// was split and when the transfer finished. The lock covers callbacks from other threads.
class Events : public ADMDataChannelClientDelegate {
 public:
  void dataChannelDidReadDataBlock(ADMDataChannel*, CFDataRef block) override { Add("block " + Text(block)); }
  void dataChannelDidWriteDataBlock(ADMDataChannel*, CFDataRef block) override { Add("wrote " + Text(block)); }
  void dataChannelDidFinishReadData(ADMDataChannel*, CFDataRef all) override { Add("read " + Text(all)); }
  void dataChannelDidFinishWriteData(ADMDataChannel*, CFDataRef all) override { Add("written " + Text(all)); }
  void dataChannelDidReceiveError(ADMDataChannel*, CFDictionaryRef error) override {
    Add("error " + std::to_string(ErrorCode(error)));
  }
  std::vector<std::string> list() {
    std::lock_guard<std::mutex> guard(lock_);
    return list_;
  }

 private:
  void Add(std::string event) {
    std::lock_guard<std::mutex> guard(lock_);
    list_.push_back(std::move(event));
  }
  std::mutex lock_;
  std::vector<std::string> list_;
};

void RunUntilIdle(ADMGenericDataChannel* channel) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Waits for the state and not for an event, so it serves transfers that finish and transfers
  // that fail alike. After 5 s it gives up without a report.
  while (channel->state() != kDMDataChannelIdle && std::chrono::steady_clock::now() < end) {
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.02, true);
  }
  // The state can turn idle before the last callbacks are delivered, so the loop gets five more
  // passes of up to 10 ms each.
  for (int i = 0; i < 5; ++i)
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.01, false);
}

class AClientChannel : public ADMGenericDataChannel {};
// The creation function lets the runtime make this class from its name alone; the factory test
// looks it up that way.
OBJC_REGISTER_CLASS(
    kClientChannel,
    {"AClientChannel", "ADMGenericDataChannel", []() -> objc::Object* { return new AClientChannel(); }, {}, {}});

ADMGenericDataChannel* MakeChannel(int port, CFStringRef name) {
  ADMServiceInfo* info = ServiceAt(port);
  auto* channel = new ADMGenericDataChannel();
  // The channel is not opened here. Most tests start a transfer on it directly, and only the
  // packet size test calls open() itself.
  EXPECT_TRUE(channel->initWithServiceInfo(info, name));
  info->release();
  return channel;
}

TEST(GenericDataChannel, ScheduledBlocksOfThePacketSize) {
  // Set before the channel is made and unset at the end, because the environment belongs to the
  // whole process and would reach later tests.
  setenv("TRV_TEST_IP_PACKET_SIZE", "4", 1);
  Listener echo(Peer::kEcho);
  ADMGenericDataChannel* channel = MakeChannel(echo.port(), nullptr);
  // A channel made without a name takes the print channel's name. The constants are compared by
  // pointer, not by text.
  EXPECT_EQ(channel->name(), kDMPrintChannelName);
  Events events;
  channel->setDelegate(&events);
  channel->scheduleInRunLoop(CFRunLoopGetCurrent(), kCFRunLoopDefaultMode);
  CFDataRef ten = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("0123456789"), 10);
  channel->scheduleWriteData(ten, 5);
  // The write has to finish before the read is scheduled, otherwise the events of the two could
  // interleave and the exact list below would not hold.
  RunUntilIdle(channel);
  CFMutableDataRef target = CFDataCreateMutable(nullptr, 0);
  channel->scheduleReadDataBytesToRead(target, 10, 5);
  RunUntilIdle(channel);
  // Ten bytes in packets of 4 make blocks of 4, 4 and 2. Each direction reports its blocks first
  // and then the whole data once.
  EXPECT_EQ(events.list(), (std::vector<std::string>{"wrote 0123", "wrote 4567", "wrote 89", "written 0123456789",
                                                     "block 0123", "block 4567", "block 89", "read 0123456789"}));
  EXPECT_EQ(echo.received(), "0123456789");
  EXPECT_EQ(channel->maxReadPacketSize(), 4);
  CFRelease(target);
  CFRelease(ten);
  channel->setDelegate(nullptr);
  channel->release();
  unsetenv("TRV_TEST_IP_PACKET_SIZE");
}

// A scheduled write whose deadline passes between two blocks fails with
// code 5 after the blocks written, and never reports a finish.
TEST(GenericDataChannel, AScheduledWriteCutByItsDeadlineFails) {
  setenv("TRV_TEST_IP_PACKET_SIZE", "4", 1);
  setenv("TRV_TEST_IP_WRITE_ACK_MS", "600", 1);  // the first block ends past the deadline
  Listener echo(Peer::kEcho);
  ADMGenericDataChannel* channel = MakeChannel(echo.port(), nullptr);
  Events events;
  channel->setDelegate(&events);
  channel->scheduleInRunLoop(CFRunLoopGetCurrent(), kCFRunLoopDefaultMode);
  CFDataRef ten = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("0123456789"), 10);
  // The first block is acknowledged only after 600 ms and the deadline is at 300 ms, so it has
  // passed before the second block could start. That leaves one "wrote" and no "written".
  channel->scheduleWriteData(ten, 0.3);
  RunUntilIdle(channel);
  EXPECT_EQ(events.list(), (std::vector<std::string>{"wrote 0123", "error 5"}));
  // The failure is kept on the channel as well as reported to the delegate.
  EXPECT_EQ(ErrorCode(channel->lastError()), 5);
  CFRelease(ten);
  channel->setDelegate(nullptr);
  channel->release();
  unsetenv("TRV_TEST_IP_WRITE_ACK_MS");
  unsetenv("TRV_TEST_IP_PACKET_SIZE");
}

// Packet sizes past 16 bits are clamped: cut to 16 bits, 65536 would be 0.
TEST(GenericDataChannel, PacketSizesAreClamped) {
  setenv("TRV_TEST_IP_PACKET_SIZE", "65536", 1);
  Listener echo(Peer::kEcho);
  ADMGenericDataChannel* channel = MakeChannel(echo.port(), CFSTR("PRINT"));
  EXPECT_TRUE(channel->open());
  // 65535 is the largest value 16 bits hold, one less than the size that was asked for.
  EXPECT_EQ(channel->maxReadPacketSize(), 65535);
  EXPECT_EQ(channel->maxWritePacketSize(), 65535);
  channel->release();
  unsetenv("TRV_TEST_IP_PACKET_SIZE");
}

// A blocking read while a scheduled one runs is refused with code 1 and
// answers busy (-52); a blocking read of more than one 64 KiB block
// answers the count of all its reads.
TEST(GenericDataChannel, BlockingReadsCountAllAndRefuseWhenBusy) {
  Listener echo(Peer::kEcho);
  ADMGenericDataChannel* channel = MakeChannel(echo.port(), CFSTR("PRINT"));
  Events events;
  channel->setDelegate(&events);
  CFMutableDataRef pending = CFDataCreateMutable(nullptr, 0);
  // Nothing has been written, so there is no echo and this read keeps the channel busy for its
  // full 0.3 s.
  channel->scheduleReadData(pending, 0.3);
  CFMutableDataRef data = CFDataCreateMutable(nullptr, 0);
  // The returned status and the stored error use different numbers for the same refusal: -52 here,
  // 1 in lastError().
  EXPECT_EQ(channel->readData(data, 0.1), -52);
  EXPECT_EQ(ErrorCode(channel->lastError()), 1);
  // The pending read has to run out first, or the blocking read further down would be refused like
  // the one above.
  RunUntilIdle(channel);
  std::vector<UInt8> bytes(100000);
  // Multiplying by 7 and keeping the low byte runs through all 256 values before repeating: index
  // 37 gives 259, stored as 3. Bytes shifted by a few places therefore show up in the comparison.
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<UInt8>(i * 7);
  CFDataRef large = CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()));
  EXPECT_EQ(channel->writeData(large), 100000);
  // All of it back first: a read that finds less than a block waiting ends
  // there, and a busy machine's echo can lag behind the read.
  for (auto start = std::chrono::steady_clock::now();
       echo.echoed() < bytes.size() && std::chrono::steady_clock::now() - start < std::chrono::seconds(20);)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // 100000 bytes are one block of 65536 and a rest of 34464, so the count is right only if both
  // reads are added up.
  EXPECT_EQ(channel->readData(data, 10.0), 100000);
  EXPECT_TRUE(CFEqual(data, large));
  // Nothing more comes: the time-out's status, also kept as the last error.
  CFMutableDataRef none = CFDataCreateMutable(nullptr, 0);
  // Unlike the busy case, the status returned and the code kept as the last error are the same
  // number here.
  EXPECT_EQ(channel->readData(none, 0.1), -14);
  EXPECT_EQ(ErrorCode(channel->lastError()), -14);
  CFRelease(none);
  CFRelease(large);
  CFRelease(data);
  CFRelease(pending);
  channel->setDelegate(nullptr);
  channel->release();
}

TEST(GenericDataChannel, TheFactoryMakesChannelsByTypeAndRegisteredClass) {
  // Channels from dataChannelWithServiceInfo() are not released by this test, unlike those from
  // the calls whose names begin with new; the pool is there for such autoreleased objects.
  objc::AutoreleasePool pool;
  // No listener is started, since the channels in this test are made but not opened.
  ADMServiceInfo* info = ServiceAt(9);
  auto* factory = ADMDataChannelFactory::newDataChannelFactory();
  ADMDuplexDataChannelBase* duplex = factory->newDuplexDataChannelWithServiceInfo(info, CFSTR("PRINT"));
  ASSERT_NE(duplex, nullptr);
  EXPECT_STREQ(objc::class_getName(duplex->getClass()), "ATestIPDuplexChannel");
  duplex->release();
  EXPECT_NE(dynamic_cast<ADMGenericDataChannel*>(factory->dataChannelWithServiceInfo(info, nullptr)), nullptr);
  // The class is registered on the factory type and not on one instance, yet the factory made
  // earlier takes it up: the same call now gives the client's class.
  ADMDataChannelFactory::registerChannelClass(objc::objc_getClass("AClientChannel"));
  EXPECT_NE(dynamic_cast<AClientChannel*>(factory->dataChannelWithServiceInfo(info, nullptr)), nullptr);
  // A connection type no plug-in serves.
  const void* keys[] = {kConnectionTypeProp, kServiceNameProp};
  const void* values[] = {CFSTR("Bluetooth"), CFSTR("PRINT")};
  CFDictionaryRef spec =
      CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  ADMServiceInfo* usb = ADMServiceInfo::newServiceInfoWithSpec(spec);
  CFRelease(spec);
  ASSERT_NE(usb, nullptr);
  // The service info itself can be made for such a type; only the request for a channel comes back
  // null.
  EXPECT_EQ(factory->newDuplexDataChannelWithServiceInfo(usb, CFSTR("PRINT")), nullptr);
  usb->release();
  factory->release();
  info->release();
}

// Made with plain new, this stays an instance of its own class, so calls reach the front's own
// answers. Creating the front by its class through the runtime gives the concrete factory instead.
class AFrontOnly : public ADMDataChannelFactory {};

// Creating the front gives the concrete factory, which keeps the run loop
// last scheduled in with its modes; a subclass of the front that overrides
// nothing has no channel names, no engine and no channels.
TEST(DataChannelFactory, TheFrontGivesTheConcreteFactoryWhichKeepsItsRunLoop) {
  objc::Object* made = objc::class_createInstance(objc::objc_getClass("ADMDataChannelFactory"));
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(objc::class_getName(made->getClass()), "ADMChannelFactoryImp");
  auto* factory = dynamic_cast<ADMChannelFactoryImp*>(made);
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->runLoop(), nullptr);

  CFRunLoopRef here = CFRunLoopGetCurrent();
  CFRunLoopRef other = nullptr;
  std::thread([&other] {
    // Asking for the current loop on a second thread gives a run loop different from this one. It
    // is retained because the thread ends right away, and released near the end of the test. The
    // join makes the pointer visible before it is used.
    other = static_cast<CFRunLoopRef>(const_cast<void*>(CFRetain(CFRunLoopGetCurrent())));
  }).join();
  auto modes = [factory] {
    std::vector<std::string> names;
    CFSetRef set = factory->runLoopModes();
    // Without a set the list is empty, so a factory with no modes can be compared like the others.
    std::vector<const void*> values(set ? static_cast<std::size_t>(CFSetGetCount(set)) : 0);
    if (set) CFSetGetValues(set, values.data());
    for (const void* v : values) {
      char name[64] = "";
      CFStringGetCString(static_cast<CFStringRef>(v), name, sizeof name, kCFStringEncodingUTF8);
      names.push_back(name);
    }
    // A set has no order of its own, so the names are sorted to compare them with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  };
  factory->scheduleInRunLoop(here, CFSTR("A"));
  // A second mode in the same run loop joins the first and does not replace it.
  factory->scheduleInRunLoop(here, CFSTR("B"));
  EXPECT_EQ(factory->runLoop(), here);
  EXPECT_EQ(modes(), (std::vector<std::string>{"A", "B"}));
  factory->removeFromRunLoop(other, CFSTR("A"));
  EXPECT_EQ(modes(), (std::vector<std::string>{"A", "B"})) << "another run loop's removal";
  // The same mode as in the ignored removal above, this time with the loop the factory is
  // scheduled in, so "A" goes and "B" stays.
  factory->removeFromRunLoop(here, CFSTR("A"));
  EXPECT_EQ(modes(), (std::vector<std::string>{"B"}));
  factory->scheduleInRunLoop(other, CFSTR("C"));
  EXPECT_EQ(factory->runLoop(), other);
  EXPECT_EQ(modes(), (std::vector<std::string>{"C"})) << "a new run loop starts a new set";
  // Taken out of the loop before the factory and then the loop itself are released.
  factory->removeFromRunLoop(other, CFSTR("C"));
  factory->release();
  CFRelease(other);

  objc::AutoreleasePool pool;
  auto* front = new AFrontOnly();
  ADMServiceInfo* info = ServiceAt(9);
  // From here on each call goes to the front's own implementation, and each answers null instead
  // of failing.
  EXPECT_EQ(front->copyChannelNamesToDiscover(), nullptr);
  EXPECT_EQ(front->discoveryModel(), nullptr);
  EXPECT_EQ(front->dataChannelWithServiceInfo(info, nullptr), nullptr);
  EXPECT_EQ(front->newDuplexDataChannelWithServiceInfo(info, CFSTR("PRINT")), nullptr);
  EXPECT_EQ(front->performDiscoveryWithTimeout(0.1), nullptr);
  info->release();
  front->release();
}

}  // namespace
}  // namespace generic_test
