// The discovery engine against the test plug-in of connection type "IP",
// whose sessions announce the listeners TRV_TEST_IP_LISTENERS names, from
// the shared discovery thread, at the times it gives.
#include <Core/DMDiscovery.h>
#include <Core/DMServiceInfo.h>
#include <Core/DMServiceResolver.h>
#include <Core/DMServiceURI.h>

#include "channels/ADMChannelFactoryImp.h"
#include "CFText.h"

#include <CoreFoundation/CFNotificationCenter.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Named, so that the helpers differ from those of the other file of the
// same test program in a unity build.
namespace discovery_test {
namespace {

using dmtest::Text;

CFArrayRef Strings(std::initializer_list<CFStringRef> items) {
  return CFArrayCreate(nullptr, reinterpret_cast<const void**>(const_cast<CFStringRef*>(items.begin())),
                       static_cast<CFIndex>(items.size()), &kCFTypeArrayCallBacks);
}

// What reached the delegate, where and in which mode.
class Recorder : public ADMDiscoveryDelegate {
 public:
  struct Event {
    std::string what;  // "start", "stop", "find PORT", "remove PORT", "refused TEXT"
    std::thread::id thread;
    std::string mode;
    ADMDiscovery* discovery;
  };
  void discoveryWillStart(ADMDiscovery* d) override { Add("start", d); }
  void discoveryDidStop(ADMDiscovery* d) override { Add("stop", d); }
  void discoveryDidFindService(ADMDiscovery* d, ADMServiceInfo* s) override { Add("find " + Port(s), d); }
  void discoveryDidRemoveService(ADMDiscovery* d, ADMServiceInfo* s) override { Add("remove " + Port(s), d); }
  void discoveryDidNotDiscover(ADMDiscovery* d, CFDictionaryRef error) override {
    Add("refused " + Text(error ? CFDictionaryGetValue(error, kDMErrorDescription) : nullptr), d);
  }
  std::vector<Event> events() {
    std::lock_guard<std::mutex> guard(lock_);
    return events_;
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const Event& e : events())
      out.push_back(e.what);
    return out;
  }

 private:
  static std::string Port(ADMServiceInfo* s) {
    CFDictionaryRef params = s ? s->connectionParams() : nullptr;
    return Text(params ? CFDictionaryGetValue(params, kIPPortParam) : nullptr);
  }
  void Add(std::string what, ADMDiscovery* d) {
    CFRunLoopRef loop = CFRunLoopGetCurrent();
    CFStringRef mode = CFRunLoopCopyCurrentMode(loop);
    std::lock_guard<std::mutex> guard(lock_);
    events_.push_back({std::move(what), std::this_thread::get_id(), Text(mode), d});
    if (mode) CFRelease(mode);
  }
  std::mutex lock_;
  std::vector<Event> events_;
};

// Runs this thread's loop in `mode` until `count` events came, for at most 10 s.
void RunUntil(Recorder& recorder, CFStringRef mode, std::size_t count) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (recorder.events().size() < count && std::chrono::steady_clock::now() < end) {
    CFRunLoopRunInMode(mode, 0.02, true);
  }
}

class Discovery : public ::testing::Test {
 protected:
  ADMBaseDiscovery* Make(std::initializer_list<CFStringRef> channels, const char* listeners) {
    setenv("TRV_TEST_IP_LISTENERS", listeners, 1);
    CFArrayRef names = Strings(channels);
    ADMBaseDiscovery* discovery = ADMBaseDiscovery::newDiscoveryWithChannelNames(names);
    CFRelease(names);
    discovery->setDelegate(&recorder_);
    return discovery;
  }
  Recorder recorder_;
  CFArrayRef ip_ = Strings({kSocketConnectionType});
  ~Discovery() override { CFRelease(ip_); }
};

TEST_F(Discovery, UnscheduledOrRunningIsRefused) {
  ADMBaseDiscovery* discovery = Make({CFSTR("PRINT")}, "");
  discovery->scheduleDiscoveryForConnectionTypes(ip_);
  // No run loop: the delegate hears at once, on this thread.
  EXPECT_EQ(recorder_.names(), std::vector<std::string>{"refused Discovery is not scheduled in any run loop or mode"});
  EXPECT_FALSE(discovery->isStarted());

  discovery->scheduleInRunLoop(CFRunLoopGetCurrent(), CFSTR("TestMode"));
  discovery->scheduleDiscoveryForConnectionTypes(ip_);
  discovery->scheduleDiscoveryForConnectionTypes(ip_);
  CFArrayRef none = discovery->performDiscoveryForConnectionTypes(ip_, 0.1);
  EXPECT_EQ(none, nullptr);
  discovery->stop();
  RunUntil(recorder_, CFSTR("TestMode"), 5);
  EXPECT_EQ(recorder_.names(), (std::vector<std::string>{"refused Discovery is not scheduled in any run loop or mode",
                                                         "start", "refused Discovery running allready",
                                                         "refused Discovery running allready", "stop"}));
  discovery->release();
}

// Channel names given twice open one session: each listener is found once.
TEST_F(Discovery, ScheduledFindsAndRemovalsReachTheClientsLoopAndMode) {
  ADMBaseDiscovery* discovery = Make({CFSTR("PRINT"), CFSTR("PRINT")}, "40001@30-120,40002@60");
  discovery->scheduleInRunLoop(CFRunLoopGetCurrent(), CFSTR("TestMode"));
  discovery->scheduleDiscoveryForConnectionTypes(ip_);
  RunUntil(recorder_, CFSTR("TestMode"), 4);
  // Nothing more comes: a second session would find both again.
  CFRunLoopRunInMode(CFSTR("TestMode"), 0.2, false);
  discovery->stop();
  RunUntil(recorder_, CFSTR("TestMode"), 5);
  EXPECT_EQ(recorder_.names(), (std::vector<std::string>{"start", "find 40001", "find 40002", "remove 40001", "stop"}));
  for (const Recorder::Event& e : recorder_.events()) {
    EXPECT_EQ(e.thread, std::this_thread::get_id()) << e.what;
    EXPECT_EQ(e.mode, "TestMode") << e.what;
    EXPECT_EQ(e.discovery, discovery) << e.what;
  }
  discovery->release();
}

TEST_F(Discovery, SynchronousReturnsWhenIdleAndRestoresTheScheduling) {
  ADMBaseDiscovery* discovery = Make({CFSTR("PRINT")}, "40011@200,40012@600");
  discovery->scheduleInRunLoop(CFRunLoopGetCurrent(), kCFRunLoopDefaultMode);
  const auto start = std::chrono::steady_clock::now();
  CFArrayRef found = discovery->performDiscoveryForConnectionTypes(ip_, 0.5);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(CFArrayGetCount(found), 2);
  for (CFIndex i = 0; i < CFArrayGetCount(found); ++i) {
    auto* service = static_cast<ADMServiceInfo*>(const_cast<void*>(CFArrayGetValueAtIndex(found, i)));
    EXPECT_EQ(service->serviceState(), kDMServiceStateAccepted);
  }
  CFRelease(found);
  // The second find restarts the idle time: 0.6 s + 0.5 s.
  EXPECT_GE(seconds, 1.05);
  EXPECT_LT(seconds, 4.0);
  EXPECT_EQ(recorder_.names(), (std::vector<std::string>{"start", "find 40011", "find 40012", "stop"}))
      << "all delivered before the call returned";
  for (const Recorder::Event& e : recorder_.events())
    EXPECT_EQ(e.mode, "DMDiscoveryMode") << e.what;
  EXPECT_EQ(discovery->runLoop(), CFRunLoopGetCurrent());
  ASSERT_NE(discovery->runLoopModes(), nullptr);
  EXPECT_EQ(CFSetGetCount(discovery->runLoopModes()), 1);
  EXPECT_TRUE(CFSetContainsValue(discovery->runLoopModes(), kCFRunLoopDefaultMode));
  EXPECT_FALSE(discovery->isStarted());
  discovery->release();
}

// Each session takes 100 ms to start. A listener announced 300 ms after a
// session's start never arrives once stop has returned: stop waited for
// the start thread (which began no further session) and stopped the
// session it had begun. (The announcement comes late enough that a stop
// delayed by a loaded machine still comes before it.)
TEST_F(Discovery, StopRightAfterStartWaitsForTheStartThread) {
  setenv("TRV_TEST_IP_START_DELAY_MS", "100", 1);
  for (int round = 0; round < 3; ++round) {
    Recorder recorder;
    ADMBaseDiscovery* discovery = Make({CFSTR("PRINT"), CFSTR("SCAN")}, "40021@300");
    discovery->setDelegate(&recorder);
    discovery->scheduleInRunLoop(CFRunLoopGetCurrent(), CFSTR("TestMode"));
    discovery->scheduleDiscoveryForConnectionTypes(ip_);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the first session is starting
    discovery->stop();
    EXPECT_FALSE(discovery->isStarted());
    CFRunLoopRunInMode(CFSTR("TestMode"), 0.5, false);
    EXPECT_EQ(recorder.names(), (std::vector<std::string>{"start", "stop"})) << "round " << round;
    discovery->release();
  }
  unsetenv("TRV_TEST_IP_START_DELAY_MS");
}

// What the local notification center posts: name, object, and the port
// of a service info in the user information.
struct Posted {
  static void Observe(CFNotificationCenterRef, void* self, CFStringRef name, const void* object, CFDictionaryRef info) {
    auto* posted = static_cast<Posted*>(self);
    std::string what = Text(name);
    const void* service = info ? CFDictionaryGetValue(info, kDMServiceInfoKey) : nullptr;
    if (service) {
      CFDictionaryRef params = static_cast<ADMServiceInfo*>(const_cast<void*>(service))->connectionParams();
      what += " " + Text(params ? CFDictionaryGetValue(params, kIPPortParam) : nullptr);
    }
    std::lock_guard<std::mutex> guard(posted->lock);
    posted->names.push_back(what);
    posted->objects.push_back(object);
  }
  std::mutex lock;
  std::vector<std::string> names;
  std::vector<const void*> objects;
};

class NoScanner : public ADMDiscoveryFilter {
 public:
  bool isAcceptedService(ADMServiceInfo*) override { return true; }
};

// The factory reports as itself; choosing other names replaces the engine,
// which keeps the scheduling, filter and parameters and stops the old one
// without an event; the names in use keep the engine.
TEST(DiscoveringFactory, ReportsAsItselfAndKeepsSettingsOverNewNames) {
  setenv("TRV_TEST_IP_LISTENERS", "40201@20", 1);
  Posted posted;
  CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), &posted, Posted::Observe, nullptr, nullptr,
                                  CFNotificationSuspensionBehaviorDeliverImmediately);
  auto* factory = static_cast<ADMChannelFactoryImp*>(ADMDataChannelFactory::newDataChannelFactory());
  Recorder recorder;
  factory->setDelegate(&recorder);
  EXPECT_EQ(CFSetGetCount(factory->channelNames()), 6);
  EXPECT_FALSE(CFSetContainsValue(factory->channelNames(), kDMTMLChannelName));
  factory->scheduleInRunLoop(CFRunLoopGetCurrent(), CFSTR("TestMode"));
  auto* filter = new NoScanner();
  factory->setFilter(filter);
  CFArrayRef none = CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks);
  factory->setParametersToResolve(none, kSocketConnectionType);
  CFArrayRef print = Strings({kDMPrintChannelName});
  CFArrayRef ip = Strings({kSocketConnectionType});
  factory->scheduleDiscoveryForConnectionTypesServiceNames(ip, print);
  ADMBaseDiscovery* engine = factory->discoveryModel();
  RunUntil(recorder, CFSTR("TestMode"), 2);
  factory->resetChannelNamesToDiscover(print);
  EXPECT_EQ(factory->discoveryModel(), engine) << "the names in use keep the engine";
  CFArrayRef scan = Strings({kDMScanChannelName});
  factory->resetChannelNamesToDiscover(scan);
  ADMBaseDiscovery* renewed = factory->discoveryModel();
  EXPECT_NE(renewed, engine);
  EXPECT_FALSE(renewed->isStarted()) << "starts only when asked";
  EXPECT_EQ(renewed->runLoop(), CFRunLoopGetCurrent());
  EXPECT_TRUE(CFSetContainsValue(renewed->runLoopModes(), CFSTR("TestMode")));
  EXPECT_EQ(renewed->filter(), filter);
  CFDictionaryRef table = renewed->connectionsParametersToResolve();
  EXPECT_TRUE(CFEqual(CFDictionaryGetValue(table, kSocketConnectionType), none));
  CFRelease(table);
  CFRunLoopRunInMode(CFSTR("TestMode"), 0.1, false);
  EXPECT_EQ(recorder.names(), (std::vector<std::string>{"start", "find 40201"})) << "no stop from the old engine";
  for (const Recorder::Event& e : recorder.events())
    EXPECT_EQ(e.discovery, factory) << e.what;
  {
    std::lock_guard<std::mutex> guard(posted.lock);
    // The first engine's filter change was pending when the chosen names
    // replaced it: a replaced engine reports nothing more.
    EXPECT_EQ(posted.names, (std::vector<std::string>{"DMDiscoveryWillStartNotification",
                                                      "DMDiscoveryDidFindServiceNotification 40201"}));
    for (const void* object : posted.objects)
      EXPECT_EQ(object, static_cast<objc::Object*>(factory));
  }
  CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), &posted);
  factory->setDelegate(nullptr);
  factory->release();
  filter->release();
  CFRelease(scan);
  CFRelease(ip);
  CFRelease(print);
  CFRelease(none);
}

TEST(DiscoveryTables, DefaultsAndTheProtocolMap) {
  CFArrayRef types = ADMBaseDiscovery::availableConnectionTypesToDiscover();
  ASSERT_EQ(CFArrayGetCount(types), 4);
  EXPECT_EQ(Text(CFArrayGetValueAtIndex(types, 0)), "USB");
  EXPECT_EQ(CFArrayGetCount(ADMBaseDiscovery::availableConnectionTypesList()), 5);
  CFStringRef channel = ADMBaseDiscovery::copyChannelNameForProtocol(CFSTR("NoSuchProtocol"));
  EXPECT_EQ(Text(channel), "NoSuchProtocol");
  CFRelease(channel);
}

}  // namespace
}  // namespace discovery_test
