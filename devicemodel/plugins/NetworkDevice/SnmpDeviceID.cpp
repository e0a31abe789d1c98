#include "SnmpDeviceID.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <mutex>

namespace {

// The family's own object first, then the Printer Port Monitor MIB's
// ppmPrinterIEEE1284DeviceId of the first printer.
constexpr oid kFamilyDeviceID[] = {1, 3, 6, 1, 4, 1, 11, 2, 3, 9, 1, 1, 7, 0};
constexpr oid kPortMonitorDeviceID[] = {1, 3, 6, 1, 4, 1, 2699, 1, 2, 1, 2, 1, 1, 3, 1};
constexpr double kUsualSeconds = 2.0;

// Numeric identifiers alone: no configuration, MIB files or persistent
// state of the library are read or written, and it logs nothing.
void InitLibraryOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIB_WARNINGS, 0);
    snmp_disable_log();
    netsnmp_register_loghandler(NETSNMP_LOGHANDLER_NONE, LOG_EMERG);
    netsnmp_set_mib_directory("/nonexistent");
    netsnmp_init_mib_internals();
    init_snmp("trv-network-device");
  });
}

// "udp:A.B.C.D:161" or "udp6:[...]:161".
std::string PeerName(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    if (!inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text)) return {};
    return std::string("udp:") + text + ":161";
  }
  if (address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    if (!inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text)) return {};
    return std::string("udp6:[") + text + "]:161";
  }
  return {};
}

// The object's text; `answered` tells whether the agent answered at all.
std::string Ask(void* session, const oid* name, size_t length, bool& answered) {
  answered = false;
  netsnmp_pdu* request = snmp_pdu_create(SNMP_MSG_GET);
  if (!request) return {};
  snmp_add_null_var(request, name, length);
  netsnmp_pdu* response = nullptr;
  std::string answer;
  // The library frees the request, whether it is sent or not.
  answered = snmp_sess_synch_response(session, request, &response) == STAT_SUCCESS && response;
  if (answered && response->errstat == SNMP_ERR_NOERROR && response->variables &&
      response->variables->type == ASN_OCTET_STR && response->variables->val.string &&
      response->variables->val_len <= kMaxDeviceIDBytes + 2) {
    answer.assign(reinterpret_cast<const char*>(response->variables->val.string), response->variables->val_len);
  }
  if (response) snmp_free_pdu(response);
  // Some agents put the ID's length in front of it, as the USB request has it.
  if (answer.size() >= 2 && static_cast<size_t>(static_cast<unsigned char>(answer[0]) << 8 |
                                                static_cast<unsigned char>(answer[1])) == answer.size()) {
    answer.erase(0, 2);
  }
  if (answer.size() > kMaxDeviceIDBytes || answer.find('\0') != std::string::npos) answer.clear();
  return answer;
}

}  // namespace

std::string SnmpDeviceID(const sockaddr_storage& address, socklen_t, double seconds) {
  std::string peer = PeerName(address);
  if (peer.empty()) return {};
  InitLibraryOnce();
  std::string community = "public";
  netsnmp_session settings;
  snmp_sess_init(&settings);
  settings.version = SNMP_VERSION_1;
  settings.peername = peer.data();
  settings.community = reinterpret_cast<u_char*>(community.data());
  settings.community_len = community.size();
  settings.retries = 1;
  // "No time-out" (or one longer than a user waits) is the usual wait.
  const double wait = seconds <= 0 || seconds > 10 ? kUsualSeconds : seconds < 0.1 ? 0.1 : seconds;
  settings.timeout = static_cast<long>(wait / 2 * 1e6);  // microseconds, each of the two tries
  void* session = snmp_sess_open(&settings);
  if (!session) return {};
  bool answered = false;
  std::string answer = Ask(session, kFamilyDeviceID, sizeof kFamilyDeviceID / sizeof kFamilyDeviceID[0], answered);
  if (answer.empty() && answered) {  // an agent that is silent is not asked twice
    answer = Ask(session, kPortMonitorDeviceID, sizeof kPortMonitorDeviceID / sizeof kPortMonitorDeviceID[0], answered);
  }
  snmp_sess_close(session);
  return answer;
}
