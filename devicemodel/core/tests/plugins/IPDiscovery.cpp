// The test plug-in's discovery session of connection type "IP": it
// announces, from the shared discovery thread, the loopback listeners that
// the setting TRV_TEST_IP_LISTENERS names, as "PORT@FOUND[-GONE]" entries
// separated by commas (times in milliseconds after the start): each found
// at its time and, when a second time is given, removed at that one. A
// session's start takes TRV_TEST_IP_START_DELAY_MS milliseconds more.
#include <Core/DMServiceDiscovery.h>
#include <Core/DMServiceInfo.h>
#include <Core/DMServiceURI.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kMaxListeners = 64;

struct Listener {
  int port = 0;
  long found = 0, gone = -1;
};

// Entries that do not read as a port and times are skipped.
std::vector<Listener> ListenersNamed(const char* setting) {
  std::vector<Listener> out;
  std::string text = setting ? setting : "";
  std::size_t at = 0;
  while (at < text.size() && out.size() < kMaxListeners) {
    std::size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    const std::string entry = text.substr(at, end - at);
    at = end + 1;
    Listener listener;
    char* rest = nullptr;
    listener.port = static_cast<int>(std::strtol(entry.c_str(), &rest, 10));
    if (listener.port <= 0 || listener.port > 65535) continue;
    if (*rest == '@') {
      listener.found = std::strtol(rest + 1, &rest, 10);
      if (*rest == '-') listener.gone = std::strtol(rest + 1, &rest, 10);
    }
    if (*rest != '\0' || listener.found < 0 || listener.found > 600000) continue;
    out.push_back(listener);
  }
  return out;
}

class ATestIPDiscoveryProvider;

// One announcement on a timer of the discovery thread.
struct Announcement {
  ATestIPDiscoveryProvider* provider;  // lives until its timers are gone
  int port;
  bool removed;
};

void AnnouncementFired(CFRunLoopTimerRef, void* info);
void AnnouncementReleased(const void* info) { delete static_cast<const Announcement*>(info); }

class ATestIPDiscoveryProvider : public ADMDiscoveryProvider {
 public:
  int startDiscovery(CFStringRef service, CFTypeRef scope) override {
    if (initDiscovery(service, scope) != 0) return 1;
    if (const char* delay = std::getenv("TRV_TEST_IP_START_DELAY_MS")) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::strtol(delay, nullptr, 10) % 10000));
    }
    start_ = CFAbsoluteTimeGetCurrent();
    ADMPOSIXMutex* done = ADMServiceDiscoveryBase::performAction(&ATestIPDiscoveryProvider::Schedule, this);
    if (!done) return 2;
    done->lock();  // the timers are in place
    done->unlock();
    done->release();
    return 0;
  }

  int stopDiscovery() override {
    ADMPOSIXMutex* done = ADMServiceDiscoveryBase::performAction(&ATestIPDiscoveryProvider::Unschedule, this);
    if (!done) return 0;
    done->lock();
    done->unlock();
    done->release();
    return 0;
  }

  void announce(int port, bool removed) {
    CFStringRef portText = CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%d"), port);
    const void* paramKeys[] = {kIPAddressParam, kIPPortParam};
    const void* paramValues[] = {CFSTR("127.0.0.1"), portText};
    CFDictionaryRef params = CFDictionaryCreate(nullptr, paramKeys, paramValues, 2, &kCFTypeDictionaryKeyCallBacks,
                                                &kCFTypeDictionaryValueCallBacks);
    // The port is part of the URI, so that listeners of one address differ.
    CFStringRef uri = CFStringCreateWithFormat(nullptr, nullptr, CFSTR("socket://127.0.0.1:%d/"), port);
    const void* keys[] = {kConnectionTypeProp, kServiceNameProp, kParamsProp, kURIProp};
    const void* values[] = {kSocketConnectionType, service(), params, uri};
    CFDictionaryRef spec =
        CFDictionaryCreate(nullptr, keys, values, 4, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFRelease(uri);
    ADMServiceInfo* info = ADMServiceInfo::newServiceInfoWithSpec(spec);
    CFRelease(spec);
    CFRelease(params);
    CFRelease(portText);
    if (!info) return;
    parent()->announceService(info, removed);
    info->release();
  }

 private:
  static void Schedule(void* self) {
    auto* provider = static_cast<ATestIPDiscoveryProvider*>(self);
    CFRunLoopRef loop = ADMServiceDiscoveryBase::runloop();
    if (!loop) return;
    for (const Listener& listener : ListenersNamed(std::getenv("TRV_TEST_IP_LISTENERS"))) {
      provider->Add(loop, listener.port, listener.found, false);
      if (listener.gone >= 0) provider->Add(loop, listener.port, listener.gone, true);
    }
  }

  static void Unschedule(void* self) {
    auto* provider = static_cast<ATestIPDiscoveryProvider*>(self);
    for (CFRunLoopTimerRef timer : provider->timers_) {
      CFRunLoopTimerInvalidate(timer);
      CFRelease(timer);
    }
    provider->timers_.clear();
  }

  void Add(CFRunLoopRef loop, int port, long milliseconds, bool removed) {
    CFRunLoopTimerContext context = {0, new Announcement{this, port, removed}, nullptr, AnnouncementReleased, nullptr};
    CFRunLoopTimerRef timer = CFRunLoopTimerCreate(nullptr, start_ + static_cast<double>(milliseconds) / 1000.0, 0, 0,
                                                   0, AnnouncementFired, &context);
    CFRunLoopAddTimer(loop, timer, kCFRunLoopDefaultMode);
    timers_.push_back(timer);
  }

  CFAbsoluteTime start_ = 0;
  std::vector<CFRunLoopTimerRef> timers_;  // only touched on the discovery thread
};

void AnnouncementFired(CFRunLoopTimerRef, void* info) {
  auto* announcement = static_cast<Announcement*>(info);
  announcement->provider->announce(announcement->port, announcement->removed);
}

class ATestIPDiscovery : public ADMServiceDiscoveryBase {
 public:
  bool initWithServiceName(CFStringRef channelName, CFStringRef connectionType) override {
    if (!ADMServiceDiscoveryBase::initWithServiceName(channelName, connectionType)) return false;
    auto* provider = new ATestIPDiscoveryProvider();
    if (!provider->initWithParent(this)) {
      provider->release();
      return false;
    }
    setProvider(provider);
    return true;
  }
};

OBJC_REGISTER_CLASS(
    kDiscoveryClass,
    {"ATestIPDiscovery", "ADMServiceDiscoveryBase", []() -> objc::Object* { return new ATestIPDiscovery(); }, {}, {}});

}  // namespace
