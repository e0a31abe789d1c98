// Bonjour resolution through the avahi daemon: its client runs on a thread
// of its own; found addresses are handed to the resolving run loop.
#include <Tolvast/NetService.h>

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/thread-watch.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace tolvast {

// The daemon connection of one search. resolveWithTimeout builds it and stop takes it down.
struct NetService::Avahi {
  AvahiThreadedPoll* poll = nullptr;
  AvahiClient* client = nullptr;
  std::vector<AvahiServiceResolver*> resolvers;
};

namespace {

void ClientChanged(AvahiClient*, AvahiClientState, void*) {}

// Returns the raw bytes of a sockaddr_in or sockaddr_in6. The port is converted to network order,
// while the address bytes are copied as avahi delivers them. Another protocol gives an empty
// result, which the caller drops.
NetService::AddressData SocketAddress(const AvahiAddress* a, uint16_t port) {
  NetService::AddressData bytes;
  if (a->proto == AVAHI_PROTO_INET) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    in.sin_addr.s_addr = a->data.ipv4.address;
    bytes.assign(reinterpret_cast<uint8_t*>(&in), reinterpret_cast<uint8_t*>(&in) + sizeof in);
  } else if (a->proto == AVAHI_PROTO_INET6) {
    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(port);
    std::memcpy(&in6.sin6_addr, a->data.ipv6.address, sizeof in6.sin6_addr);
    bytes.assign(reinterpret_cast<uint8_t*>(&in6), reinterpret_cast<uint8_t*>(&in6) + sizeof in6);
  }
  return bytes;
}

}  // namespace

NetService::NetService(std::string domain, std::string type, std::string name)
    : domain_(std::move(domain)), type_(std::move(type)), name_(std::move(name)) {
  CFRunLoopSourceContext context{};
  context.info = this;
  context.perform = &NetService::Deliver;
  source_ = CFRunLoopSourceCreate(nullptr, 0, &context);
}

NetService::~NetService() {
  // Comes first because the daemon's thread may signal source_, which is released below.
  stop();
  CFRunLoopSourceInvalidate(source_);
  CFRelease(source_);
}

void NetService::stop() {
  if (avahi_) {
    // Stopping the daemon's thread first: no callback runs after this.
    if (avahi_->poll) avahi_threaded_poll_stop(avahi_->poll);
    // Freed from the users down to what they use: resolvers belong to the client, and the client
    // runs on the poll object.
    for (AvahiServiceResolver* r : avahi_->resolvers)
      avahi_service_resolver_free(r);
    if (avahi_->client) avahi_client_free(avahi_->client);
    if (avahi_->poll) avahi_threaded_poll_free(avahi_->poll);
    avahi_.reset();
  }
  if (timer_ != nullptr) {
    CFRunLoopTimerInvalidate(timer_);
    CFRelease(timer_);
    timer_ = nullptr;
  }
  // Cleared after the daemon's thread has ended, because the found callback reads runLoop_ on that
  // thread. Addresses collected so far are kept.
  if (runLoop_ != nullptr) {
    CFRunLoopRemoveSource(runLoop_, source_, kCFRunLoopDefaultMode);
    CFRelease(runLoop_);
    runLoop_ = nullptr;
  }
}

// Starts a new search after ending the previous one. Results arrive on the run loop of the calling
// thread, which must therefore run in the default mode for the delegate to hear of them.
void NetService::resolveWithTimeout(double seconds) {
  stop();
  runLoop_ = CFRunLoopGetCurrent();
  CFRetain(runLoop_);
  CFRunLoopAddSource(runLoop_, source_, kCFRunLoopDefaultMode);
  avahi_ = std::make_unique<Avahi>();
  avahi_->poll = avahi_threaded_poll_new();
  if (avahi_->poll == nullptr) return;
  int error = 0;
  avahi_->client = avahi_client_new(avahi_threaded_poll_get(avahi_->poll), AVAHI_CLIENT_IGNORE_USER_CONFIG,
                                    ClientChanged, this, &error);
  if (avahi_->client == nullptr) return;  // no daemon: nothing resolves
  // Runs on the daemon's thread, so it does not touch addresses_ or the delegate. It puts the
  // address in pending_ under the lock and wakes the run loop, where Deliver takes over. Failure
  // events are ignored.
  auto found = [](AvahiServiceResolver*, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event, const char*,
                  const char*, const char*, const char*, const AvahiAddress* address, uint16_t port, AvahiStringList*,
                  AvahiLookupResultFlags, void* info) {
    if (event != AVAHI_RESOLVER_FOUND || address == nullptr) return;
    auto* self = static_cast<NetService*>(info);
    AddressData bytes = SocketAddress(address, port);
    if (bytes.empty()) return;
    std::lock_guard<std::mutex> hold(self->lock_);
    self->pending_.push_back(std::move(bytes));
    CFRunLoopSourceSignal(self->source_);
    if (self->runLoop_) CFRunLoopWakeUp(self->runLoop_);
  };
  // One resolver for each address family, so a host with both IPv4 and IPv6 can yield several
  // addresses, and the delegate may be called more than once.
  for (AvahiProtocol protocol : {AVAHI_PROTO_INET, AVAHI_PROTO_INET6}) {
    AvahiServiceResolver* r =
        avahi_service_resolver_new(avahi_->client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, name_.c_str(), type_.c_str(),
                                   domain_.c_str(), protocol, AvahiLookupFlags(0), found, this);
    if (r != nullptr) avahi_->resolvers.push_back(r);
  }
  // Started last: while the thread is not running, the client and resolvers can be set up without
  // taking avahi's poll lock.
  avahi_threaded_poll_start(avahi_->poll);
  // With zero or less there is no timer and the search goes on until stop. The timer has interval
  // 0, so it fires once.
  if (seconds > 0) {
    CFRunLoopTimerContext context{};
    context.info = this;
    timer_ = CFRunLoopTimerCreate(
        nullptr, CFAbsoluteTimeGetCurrent() + seconds, 0, 0, 0,
        [](CFRunLoopTimerRef, void* info) {
          auto* self = static_cast<NetService*>(info);
          // Addresses already found stay; the search ends.
          if (self->avahi_ && self->avahi_->poll) avahi_threaded_poll_stop(self->avahi_->poll);
        },
        &context);
    CFRunLoopAddTimer(runLoop_, timer_, kCFRunLoopDefaultMode);
  }
}

// Runs on the resolving run loop. Signals that come close together may lead to one call, so it
// takes everything pending at once; if nothing is pending the delegate is not called.
void NetService::Deliver(void* info) {
  auto* self = static_cast<NetService*>(info);
  std::vector<AddressData> arrived;
  {
    std::lock_guard<std::mutex> hold(self->lock_);
    arrived.swap(self->pending_);
  }
  if (arrived.empty()) return;
  for (auto& a : arrived)
    self->addresses_.push_back(std::move(a));
  // Called with lock_ released. A delegate that calls stop waits for the daemon's thread, and that
  // thread may itself be waiting for lock_ in the found callback.
  if (self->delegate_) self->delegate_->netServiceDidResolveAddress(self);
}

}  // namespace tolvast
