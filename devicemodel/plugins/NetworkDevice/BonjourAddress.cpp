/*
 * Makes avahi's callback-driven lookup a blocking call. ResolveBonjour sets up a poll, a client
 * and a resolver, then runs the poll itself, so Resolved is called on the caller's thread and
 * leaves its result in a Resolution on the stack. An empty host stands for every kind of failure.
 */
#include "BonjourAddress.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <avahi-common/simple-watch.h>

#include <chrono>
#include <memory>

namespace {

// An avahi handle freed by its library's function.
template <typename T, auto Free>
struct Freer {
  void operator()(T* handle) const { Free(handle); }
};
template <typename T, auto Free>
using Owned = std::unique_ptr<T, Freer<T, Free>>;

// Shared between the waiting loop and the callback; poll is borrowed, and ended is set on failure
// too, with found left empty.
struct Resolution {
  AvahiSimplePoll* poll = nullptr;
  BonjourAddress found;
  bool ended = false;
};

void Resolved(AvahiServiceResolver*, AvahiIfIndex interface, AvahiProtocol, AvahiResolverEvent event, const char*,
              const char*, const char*, const char*, const AvahiAddress* address, uint16_t port, AvahiStringList*,
              AvahiLookupResultFlags, void* context) {
  auto* resolution = static_cast<Resolution*>(context);
  if (event == AVAHI_RESOLVER_FOUND && address) {
    char text[AVAHI_ADDRESS_STR_MAX] = "";
    avahi_address_snprint(text, sizeof text, address);
    resolution->found.host = text;
    const auto* bytes = address->data.ipv6.address;
    // Matches fe80::/10: fe80 to febf pass, while fec0 fails because its top two bits are 11. Such
    // an address is only unique on its link, so it needs the interface index to be reachable.
    if (address->proto == AVAHI_PROTO_INET6 && bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0x80)
      resolution->found.host += "%" + std::to_string(interface);
    resolution->found.port = port;
  }
  resolution->ended = true;
  avahi_simple_poll_quit(resolution->poll);
}

}  // namespace

BonjourAddress ResolveBonjour(const std::string& name, const std::string& type, const std::string& domain,
                              double seconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  // Declared before the handles so that it outlives the resolver, which holds a pointer to it.
  Resolution resolution;
  // Freed in the reverse order: the resolver, the client, then its poll.
  const Owned<AvahiSimplePoll, avahi_simple_poll_free> poll(avahi_simple_poll_new());
  if (!poll) return {};
  resolution.poll = poll.get();
  int error = 0;
  const Owned<AvahiClient, avahi_client_free> client(avahi_client_new(
      avahi_simple_poll_get(poll.get()), AvahiClientFlags(0), [](AvahiClient*, AvahiClientState, void*) {}, nullptr,
      &error));
  if (!client) return {};
  const Owned<AvahiServiceResolver, avahi_service_resolver_free> resolver(avahi_service_resolver_new(
      client.get(), AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, name.c_str(), type.c_str(),
      domain.empty() ? nullptr : domain.c_str(), AVAHI_PROTO_UNSPEC, AvahiLookupFlags(0), Resolved, &resolution));
  // One iteration may handle unrelated events, so the wait is worked out anew each time: 1.2
  // seconds into a limit of 5, the next lasts at most 3800 ms.
  while (resolver && !resolution.ended) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || avahi_simple_poll_iterate(poll.get(), static_cast<int>(left)) != 0) break;
  }
  return resolution.found;
}
