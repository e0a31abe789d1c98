// Resolving service infos against the test device of connection type "IP",
// which asks a TCP listener on the loopback address for its device ID; and
// two threads asking one service info for its model info and its device.
#include <Core/DMDiscovery.h>
#include <Core/DMServiceInfo.h>

#include "TestListener.h"
#include "serviceinfo/ADMServiceInfoImp.h"
#include "CFText.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

namespace {

using dmtest::Text;

// Answers every connection with the device ID and closes it; the first
// `silent` connections are closed without an answer.
class DeviceIDListener {
 public:
  DeviceIDListener(std::string answer, int silent) : answer_(std::move(answer)), silent_(silent) {
    fd_ = dmtest::ListenOnLoopback(port_);
    // ASSERT macros return and cannot be used in a constructor, so the failure is only recorded.
    // The thread starts all the same; poll skips a negative descriptor and times out, and the
    // destructor can join as usual.
    if (fd_ < 0) ADD_FAILURE() << "no listener on the loopback address";
    thread_ = std::thread([this] { Serve(); });
  }
  ~DeviceIDListener() {
    // The order matters: the flag ends the loop, the join waits for it, and only then is the
    // descriptor closed, so that Serve() cannot poll a closed or reused one.
    done_ = true;
    thread_.join();
    close(fd_);
  }
  int port() const { return port_; }
  int connections() const { return connections_; }

 private:
  void Serve() {
    while (!done_) {
      pollfd ready = {fd_, POLLIN, 0};
      // The timeout of 20 ms limits how long an idle loop takes to notice done_. Timeouts and
      // errors both go back to that check.
      if (poll(&ready, 1, 20) <= 0) continue;
      const int peer = accept(fd_, nullptr, nullptr);
      if (peer < 0) continue;
      // Counted before the comparison: with silent_ at 2, connections 1 and 2 are closed without a
      // word and connection 3 is the first to be answered.
      if (++connections_ > silent_) {
        if (write(peer, answer_.data(), answer_.size()) < 0) ADD_FAILURE() << "the answer was not sent";
      }
      close(peer);
    }
  }
  std::string answer_;
  int silent_;
  int fd_ = -1;
  int port_ = 0;
  // Atomic because the test's thread reads the count, and sets done_, while Serve() runs.
  std::atomic<int> connections_{0};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// A port on which nothing listens.
int ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = {};
  // The port stays 0, which lets the system pick a free one at bind; getsockname then reads back
  // which it was. The socket never listens.
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), length);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// A service info of the test connection type at the port, without a model.
ADMServiceInfo* NetworkServiceInfo(int port) { return dmtest::ServiceAt(port); }

// Records the outcome and where it arrived, and ends the wait.
class Recorder : public ADMServiceInfoDelegate {
 public:
  int willResolve = 0, didResolve = 0, didNotResolve = 0;
  // A readable default, so that rows without an error compare this text like any other.
  std::string errorText = "(no error)";
  long errorCode = 0;
  CFRunLoopRef arrivedOn = nullptr;
  void serviceInfoWillResolve(ADMServiceInfo*) override { ++willResolve; }
  void serviceInfoDidResolve(ADMServiceInfo*) override {
    ++didResolve;
    End();
  }
  void serviceInfoDidNotResolve(ADMServiceInfo*, CFDictionaryRef error) override {
    ++didNotResolve;
    if (error) {
      errorText = Text(CFDictionaryGetValue(error, kDMErrorDescription));
      CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(error, kDMErrorCode)), kCFNumberLongType,
                       &errorCode);
    }
    End();
  }

 private:
  // Stopping the current run loop makes the wait in Resolve() return at once. If the call came on
  // another thread, that wait would run to its limit and arrivedOn would differ from the client's
  // loop.
  void End() {
    arrivedOn = CFRunLoopGetCurrent();
    CFRunLoopStop(arrivedOn);
  }
};

struct Outcome {
  Recorder recorder;
  unsigned state = 0;
  double seconds = 0;
};

// Resolves on this thread's run loop, which the service info was never
// scheduled in, and waits for the delegate.
void Resolve(ADMServiceInfo* info, double timeout, Outcome& out) {
  info->setDelegate(&out.recorder);
  const auto start = std::chrono::steady_clock::now();
  info->resolveWithTimeout(timeout);
  // Checked before the run loop runs, so the call must have come from within resolveWithTimeout()
  // itself.
  EXPECT_EQ(out.recorder.willResolve, 1) << "told before the resolution starts";
  // The ten extra seconds let the service info's own timeout strike first: with a timeout of 1 the
  // wait may last 11 seconds. A mode without sources would return immediately, so resolving must
  // have scheduled the info here.
  CFRunLoopRunInMode(kCFRunLoopDefaultMode, timeout + 10, false);
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out.state = info->serviceState();
  info->removeFromRunLoop(CFRunLoopGetCurrent(), kCFRunLoopDefaultMode);
  // The recorder lives in the caller's Outcome, which may go out of scope before the service info
  // does.
  info->setDelegate(nullptr);
}

TEST(Resolution, TheDeviceDecidesTheState) {
  struct Row {
    const char* name;
    const char* deviceID;  // NULL: nobody listens
    int silent;            // connections left without an answer first
    double timeout;
    unsigned state;
    const char* error;
  };
  // State 1 goes with the vendor Varnholt in either letter case. Another vendor, a missing vendor
  // and a device that does not answer in time all end in state 2, and only the last brings an
  // error.
  const Row rows[] = {
      {"vendor in capitals", "MFG:VARNHOLT;MDL:Quenby;SN:Q-17;DES:Disc Printer;", 0, 10, 1, "(no error)"},
      {"another vendor", "MFG:Acme;MDL:Jet;SN:1;", 0, 10, 2, "(no error)"},
      {"no vendor", "MDL:Quenby;SN:1;", 0, 10, 2, "(no error)"},
      {"no device", nullptr, 0, 1, 2, "Resolving timed out."},
      {"answers at the third attempt", "MFG:Varnholt;MDL:Quenby;SN:Q-18;", 2, 10, 1, "(no error)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<DeviceIDListener> listener;
    if (row.deviceID) listener = std::make_unique<DeviceIDListener>(row.deviceID, row.silent);
    ADMServiceInfo* info = NetworkServiceInfo(listener ? listener->port() : ClosedPort());
    Outcome out;
    Resolve(info, row.timeout, out);
    EXPECT_EQ(out.state, row.state);
    // Exactly one closing call, whichever of the two it is.
    EXPECT_EQ(out.recorder.didResolve + out.recorder.didNotResolve, 1);
    EXPECT_EQ(out.recorder.arrivedOn, CFRunLoopGetCurrent()) << "delivered on the client's run loop";
    EXPECT_EQ(out.recorder.errorText, row.error);
    if (out.recorder.errorText != "(no error)") {
      EXPECT_EQ(out.recorder.errorCode, -1);
    }
    if (row.state == 1) {
      EXPECT_EQ(Text(info->modelName()), "Quenby");
      // The connection type's default parameters were asked for.
      EXPECT_EQ(Text(info->deviceName()), row.silent ? "Quenby" : "Disc Printer");
      EXPECT_NE(CFDictionaryGetValue(info->connectionParams(), kSerialNumberParam), nullptr);
      EXPECT_NE(info->device(), nullptr);
      // A copy keeps the properties, not the state.
      ADMServiceInfo* copy = info->copy();
      EXPECT_TRUE(copy->isEqual(info));
      EXPECT_EQ(Text(copy->modelName()), "Quenby");
      EXPECT_EQ(copy->serviceState(), 0u);
      copy->release();
    }
    if (row.silent) {
      // With 2 silent connections the third gives the answer, so 3 in all. The count is taken
      // after the model, device and copy were asked for, so those opened no further connection.
      EXPECT_EQ(listener->connections(), row.silent + 1);
      // Three attempts a second apart put the last one about 2 seconds after the start; 1.9 leaves
      // room for timer tolerance.
      EXPECT_GE(out.seconds, 1.9) << "an attempt each second";
    }
    info->release();
  }
}

TEST(Resolution, DefaultParametersByConnectionType) {
  CFDictionaryRef map = ADMBaseDiscovery::connectionTypeToParametersMap();
  EXPECT_EQ(map, ADMBaseDiscovery::connectionTypeToParametersMap()) << "made once";
  struct Row {
    CFStringRef type;
    const char* names;
  };
  const Row rows[] = {{kRendezvousConnectionType, "deviceName,SerialNumber"},
                      {kQVIPConnectionType, "deviceName,SerialNumber,InterfaceNumber,MACAddress"},
                      {kSocketConnectionType, "deviceName,SerialNumber"},
                      {kBluetoothConnectionType, "deviceName,MACAddress"},
                      {kUSBConnectionType, ""}};
  for (const Row& row : rows) {
    auto names = static_cast<CFArrayRef>(CFDictionaryGetValue(map, row.type));
    std::string joined;
    // A type missing from the map gives a null array and so an empty text, which is what the USB
    // row expects. The names are compared in their order.
    for (CFIndex i = 0; names && i < CFArrayGetCount(names); ++i) {
      joined += (i ? "," : "") + Text(CFArrayGetValueAtIndex(names, i));
    }
    EXPECT_EQ(joined, row.names) << Text(row.type);
  }
}

TEST(Resolution, ResolversByConnectionType) {
  ADMServiceResolver* factory = ADMServiceResolver::sharedFactory();
  for (CFStringRef type : {CFSTR(""), CFSTR("Nobody registered this")}) {
    ADMBaseServiceResolver* resolver = factory->newServiceResolverWithConnectionType(type);
    // Types nobody registered, the empty one included, still get a resolver, so callers need no
    // null case for them.
    EXPECT_NE(dynamic_cast<ADMGenericServiceResolver*>(resolver), nullptr) << Text(type);
    resolver->release();
  }
}

TEST(Resolution, StopEndsTheResolutionWithoutACall) {
  DeviceIDListener listener("MFG:Varnholt;MDL:Quenby;", 0);
  ADMServiceInfo* info = NetworkServiceInfo(listener.port());
  Recorder recorder;
  info->setDelegate(&recorder);
  info->resolveWithTimeout(10);
  // Stopped before the run loop has had a turn, so no outcome can have been delivered yet.
  info->stop();
  // Longer than the one second between attempts, so that an attempt left running would show up.
  // The listener is ready to answer, so silence can only come from the stop.
  CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.5, false);
  EXPECT_EQ(recorder.didResolve + recorder.didNotResolve, 0);
  EXPECT_EQ(info->serviceState(), 0u);
  info->removeFromRunLoop(CFRunLoopGetCurrent(), kCFRunLoopDefaultMode);
  info->release();
}

// The model info asks the device for the model name while another thread
// asks for the device itself: the two locks must be taken in one order.
TEST(Resolution, ModelInfoAndDeviceFromTwoThreads) {
  DeviceIDListener listener("MFG:Varnholt;MDL:Quenby;SN:9;", 0);
  // The work runs on a thread of its own so that the test can watch it against a time limit.
  auto work = std::async(std::launch::async, [&] {
    for (int round = 0; round < 25; ++round) {
      ADMServiceInfo* info = NetworkServiceInfo(listener.port());
      std::thread models([info] {
        for (int i = 0; i < 4; ++i) {
          // Dropping the model info makes the next modelInfo() build it again, so each pass goes
          // through the locks and not just the first.
          info->setModelInfo(nullptr);
          EXPECT_NE(info->modelInfo(), nullptr);
        }
      });
      for (int i = 0; i < 4; ++i) {
        // The same for the device, which is cleared through the implementation object. Both
        // threads thus keep asking the one service info for things it has to make anew.
        ADMServiceInfoImp::Of(info)->setDevice(nullptr);
        EXPECT_NE(info->device(), nullptr);
      }
      models.join();
      EXPECT_EQ(Text(info->modelName()), "Quenby");
      info->release();
    }
  });
  if (work.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    std::fprintf(stderr, "the two threads deadlocked\n");
    // Returning would not help: the future of std::async waits in its destructor for the work to
    // end, and a deadlock would hang the whole program. Aborting ends it with the message printed
    // above.
    std::abort();
  }
}

}  // namespace
