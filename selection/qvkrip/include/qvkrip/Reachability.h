// Connection errors, and whether a host can be reached (a route to it
// exists and no connection must be set up first).
#ifndef QVKRIP_REACHABILITY_H
#define QVKRIP_REACHABILITY_H

#include <qvkrip/ThreadSafeException.h>

#include <string>

namespace QV::SNMP_Printing {

// "HOST is not available".
class HostNotAvailableException : public ThreadSafeException {
 public:
  explicit HostNotAvailableException(const std::string& host) : ThreadSafeException(host + " is not available") {}
};
class BadArgumentsException : public ThreadSafeException {
 public:
  using ThreadSafeException::ThreadSafeException;
};
class NoConnectionException : public ThreadSafeException {
 public:
  using ThreadSafeException::ThreadSafeException;
};

bool networkTestHostReachable(const char* name);
// A dotted IPv4 address; an invalid one is not reachable.
bool networkTestAddressReachable(const char* address);

}  // namespace QV::SNMP_Printing

#endif
