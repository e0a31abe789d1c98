// The SNMP community a library's requests use: the one set for the process,
// else the application's "SNMPCommunity" preference, else "public". Each
// library keeps its own.
#ifndef SNMP_SNMPCOMMUNITY_H
#define SNMP_SNMPCOMMUNITY_H

#include <mutex>
#include <string>

namespace selection_snmp {

class SnmpCommunity {
 public:
  void Set(std::string community);
  std::string Get() const;

 private:
  mutable std::mutex lock_;
  std::string community_;
  bool set_ = false;
};

// The application's "SNMPCommunity" preference; "public" when it is not a
// non-empty string.
std::string CommunityPreference();

}  // namespace selection_snmp

#endif
