#include "BonjourAddress.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <avahi-common/simple-watch.h>

#include <chrono>

namespace {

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
    if (address->proto == AVAHI_PROTO_INET6 && bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0x80)
      resolution->found.host += "%" + std::to_string(interface);
    resolution->found.port = port;
  }
  resolution->ended = true;
  avahi_simple_poll_quit(resolution->poll);
}

std::string WithoutTrailingDot(std::string text) {
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

BonjourAddress ResolveBonjour(const std::string& name, const std::string& type, const std::string& domain,
                              double seconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                        std::chrono::duration<double>(seconds));
  Resolution resolution;
  resolution.poll = avahi_simple_poll_new();
  if (!resolution.poll) return {};
  int error = 0;
  AvahiClient* client = avahi_client_new(
      avahi_simple_poll_get(resolution.poll), AvahiClientFlags(0), [](AvahiClient*, AvahiClientState, void*) {},
      nullptr, &error);
  if (client) {
    const std::string serviceType = WithoutTrailingDot(type);
    AvahiServiceResolver* resolver = avahi_service_resolver_new(
        client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, name.c_str(), serviceType.c_str(),
        domain.empty() ? nullptr : domain.c_str(), AVAHI_PROTO_UNSPEC, AvahiLookupFlags(0), Resolved, &resolution);
    if (resolver) {
      while (!resolution.ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || avahi_simple_poll_iterate(resolution.poll, static_cast<int>(left)) != 0) break;
      }
      avahi_service_resolver_free(resolver);
    }
    avahi_client_free(client);
  }
  avahi_simple_poll_free(resolution.poll);
  return resolution.found;
}
