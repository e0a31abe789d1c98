// Private to the tests and benchmarks: a listening socket on a free port of
// the loopback address, and a service info of the test plug-in's
// connection type "IP" at such a port.
#ifndef TRV_DEVICEMODEL_CORE_TESTS_LOOPBACKSERVICE_H
#define TRV_DEVICEMODEL_CORE_TESTS_LOOPBACKSERVICE_H

#include <Core/DMServiceInfo.h>
#include <Core/DMServiceURI.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dmtest {

// A listening TCP socket on a free port of the loopback address, its port
// in `port`; -1 when none can be made.
inline int ListenOnLoopback(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 8) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) close(fd);
    port = 0;
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

// A service info of connection type "IP" for the service name at the port
// of the loopback address (a new reference).
inline ADMServiceInfo* ServiceAt(int port, CFStringRef serviceName = CFSTR("PRINT")) {
  CFStringRef portText = CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%d"), port);
  const void* paramKeys[] = {kIPAddressParam, kIPPortParam};
  const void* paramValues[] = {CFSTR("127.0.0.1"), portText};
  CFDictionaryRef params = CFDictionaryCreate(nullptr, paramKeys, paramValues, 2, &kCFTypeDictionaryKeyCallBacks,
                                              &kCFTypeDictionaryValueCallBacks);
  const void* keys[] = {kConnectionTypeProp, kServiceNameProp, kParamsProp};
  const void* values[] = {kSocketConnectionType, serviceName, params};
  CFDictionaryRef spec =
      CFDictionaryCreate(nullptr, keys, values, 3, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  ADMServiceInfo* info = ADMServiceInfo::newServiceInfoWithSpec(spec);
  CFRelease(spec);
  CFRelease(params);
  CFRelease(portText);
  return info;
}

}  // namespace dmtest

#endif
