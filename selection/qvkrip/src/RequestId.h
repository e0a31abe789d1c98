// Request identifiers of the library: 32768 to 65535, starting above
// 32768 + (seconds since 1970 mod 32768) and wrapping to 32768.
#ifndef QVKRIP_SRC_REQUESTID_H
#define QVKRIP_SRC_REQUESTID_H

#include <ctime>

namespace QV::SNMP_Printing {

struct RequestIdCounter {
  unsigned value = 0;
  bool started = false;

  // The caller holds the counter's lock.
  unsigned next(std::time_t now) {
    if (!started) {
      value = 32768 + static_cast<unsigned>(now % 32768);
      started = true;
    }
    ++value;
    if (value > 65535 || value <= 32767) value = 32768;
    return value;
  }
};

}  // namespace QV::SNMP_Printing

#endif
