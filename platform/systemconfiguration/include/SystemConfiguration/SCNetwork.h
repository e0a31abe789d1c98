/*
 * System-configuration subset: whether a host can be reached.
 *
 * A host is reachable when the routing table holds a route to it (a UDP
 * socket can be connected to it; nothing is sent). A name is resolved to
 * its first IPv4 address first. The calls answer false only when they
 * cannot check (a bad argument, a name that does not resolve); otherwise
 * *flags tells the answer.
 */
#ifndef TRV_SYSTEMCONFIGURATION_SCNETWORK_H
#define TRV_SYSTEMCONFIGURATION_SCNETWORK_H

#include <sys/socket.h>

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t SCNetworkConnectionFlags;

enum { kSCNetworkFlagsReachable = 1u << 1, kSCNetworkFlagsConnectionRequired = 1u << 2 };

__attribute__((visibility("default"))) bool SCNetworkCheckReachabilityByAddress(const struct sockaddr* address,
                                                                                socklen_t addressLength,
                                                                                SCNetworkConnectionFlags* flags);
__attribute__((visibility("default"))) bool SCNetworkCheckReachabilityByName(const char* nodename,
                                                                             SCNetworkConnectionFlags* flags);

#ifdef __cplusplus
}
#endif

#endif
