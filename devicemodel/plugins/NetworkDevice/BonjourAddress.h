// A Bonjour printer service resolved to one address and port through the
// system's mDNS daemon (avahi), waiting no longer than asked.
#ifndef TRV_DEVICEMODEL_PLUGINS_BONJOURADDRESS_H
#define TRV_DEVICEMODEL_PLUGINS_BONJOURADDRESS_H

#include <string>

struct BonjourAddress {
  std::string host;  // a numeric address; an IPv6 link-local one with its interface ("fe80::1%2")
  int port = 0;
};

// The first address the daemon reports for the service `name` of `type`
// ("_pdl-datastream._tcp.") in `domain` ("local.")
// within `seconds`; an empty host when no daemon runs, the service is not
// found, or the time runs out.
BonjourAddress ResolveBonjour(const std::string& name, const std::string& type, const std::string& domain,
                              double seconds);

#endif
