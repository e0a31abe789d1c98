// One SNMPv1 GET per query, each on its own session, so that queries may run
// on several threads at once.
#include <Tolvast/TCPIPPrinterAddress.h>

#include <snmp/SnmpCommunity.h>
#include <snmp/SnmpLibrary.h>

#include <arpa/inet.h>

#include <mutex>
#include <utility>

#include "SnmpAnswer.h"

namespace tolvast {

namespace {

// One community string serves the whole process. Each query takes its own copy, so a change
// affects later queries and not one already under way.
selection_snmp::SnmpCommunity gCommunity;

// Several threads may make the first query together; call_once lets one configure the library
// while the others wait.
void InitLibraryOnce() {
  static std::once_flag once;
  std::call_once(once, [] { selection_snmp::ConfigureSnmpLibrary("tolvast"); });
}

// A dotted numeric object identifier ("1.3.6.1.2.1.1.5.0", a leading "."
// allowed); false for anything else, an empty part or a trailing dot.
bool ParseObjectID(const char* text, oid* out, size_t* length) {
  // out needs room for MAX_OID_LEN parts. *length is written only once the whole text has been
  // read: "1.3.6" gives 1, 3, 6 and a length of 3.
  const char* p = text;
  if (*p == '.') ++p;
  size_t n = 0;
  while (true) {
    // Requiring a digit here rejects empty text, "1..3" and a trailing dot. The count is tested
    // before the write below, so out cannot overflow.
    if (*p < '0' || *p > '9' || n == MAX_OID_LEN) return false;
    unsigned long value = 0;
    while (*p >= '0' && *p <= '9') {
      value = value * 10 + static_cast<unsigned long>(*p - '0');
      // Tested after each digit, so 4294967295 is the largest part accepted.
      if (value > 0xFFFFFFFFul) return false;
      ++p;
    }
    out[n++] = static_cast<oid>(value);
    if (*p == '\0') break;
    if (*p != '.') return false;
    ++p;
  }
  *length = n;
  return n >= 2;
}

SnmpAnswer Query(const char* host, const char* object, int timeout) {
  SnmpAnswer answer;
  in_addr address{};
  // Only a dotted IPv4 address passes; a host name ends here with an answer that is not ok.
  if (host == nullptr || object == nullptr || inet_pton(AF_INET, host, &address) != 1) return answer;
  oid name[MAX_OID_LEN];
  size_t nameLength = 0;
  if (!ParseObjectID(object, name, &nameLength)) return answer;
  InitLibraryOnce();

  std::string community = TCPIPPrinterAddress::SnmpCommunity();
  std::string peer = std::string("udp:") + host + ":161";
  netsnmp_session settings;
  snmp_sess_init(&settings);
  settings.version = SNMP_VERSION_1;
  // The settings merely point into peer and community, so both strings must stay alive and
  // unchanged while the session is opened.
  settings.peername = peer.data();
  settings.community = reinterpret_cast<u_char*>(community.data());
  settings.community_len = community.size();
  // One retry means up to two requests, each with its own wait. A timeout of 20 becomes 200000
  // microseconds, so an unanswered query takes about 0.4 seconds.
  settings.retries = 1;
  settings.timeout = static_cast<long>(timeout < 0 ? 0 : timeout) * 10000L;  // hundredths to microseconds
  void* session = snmp_sess_open(&settings);
  if (session == nullptr) return answer;

  netsnmp_pdu* request = snmp_pdu_create(SNMP_MSG_GET);
  netsnmp_pdu* response = nullptr;
  if (request != nullptr) {
    snmp_add_null_var(request, name, nameLength);
    // The library frees the request, whether it is sent or not.
    if (snmp_sess_synch_response(session, request, &response) == STAT_SUCCESS) answer = AnswerOf(response);
  }
  // The response belongs to this function. It can be freed here because AnswerOf has copied the
  // value into the answer's string.
  if (response != nullptr) snmp_free_pdu(response);
  snmp_sess_close(session);
  return answer;
}

}  // namespace

SnmpAnswer AnswerOf(const netsnmp_pdu* response) {
  SnmpAnswer answer;
  if (response == nullptr || response->errstat != SNMP_ERR_NOERROR || response->variables == nullptr) return answer;
  const netsnmp_variable_list* v = response->variables;
  switch (v->type) {
    case ASN_OCTET_STR:
      // Length 0 is a valid empty string even with a null pointer; a null pointer with a length is
      // refused.
      if (v->val.string != nullptr || v->val_len == 0) {
        answer.text.assign(reinterpret_cast<const char*>(v->val.string), v->val_len);
        answer.ok = answer.isOctetString = true;
      }
      break;
    case ASN_INTEGER:
      if (v->val.integer != nullptr) {
        answer.text = std::to_string(*v->val.integer);
        answer.ok = true;
      }
      break;
    case ASN_COUNTER:
    case ASN_GAUGE:
    case ASN_TIMETICKS:
    case ASN_UINTEGER:
      if (v->val.integer != nullptr) {
        // These types are unsigned 32-bit values kept in a signed long. The mask removes a sign
        // extension: a stored -1 becomes 4294967295.
        answer.text = std::to_string(static_cast<unsigned long>(*v->val.integer) & 0xFFFFFFFFul);
        answer.ok = true;
      }
      break;
    default:
      break;
  }
  return answer;
}

void TCPIPPrinterAddress::SetSnmpCommunity(std::string community) { gCommunity.Set(std::move(community)); }

std::string TCPIPPrinterAddress::SnmpCommunity() { return gCommunity.Get(); }

// An integer answer is returned as its decimal text, so the caller cannot tell it from a string.
OptString TCPIPPrinterAddress::SnmpGet(const char* host, const char* object, int timeout) {
  SnmpAnswer answer = Query(host, object, timeout);
  if (!answer.ok) return std::nullopt;
  return answer.text;
}

std::optional<std::vector<std::uint8_t>> TCPIPPrinterAddress::SnmpGetData(const char* host, const char* object,
                                                                          int timeout) {
  SnmpAnswer answer = Query(host, object, timeout);
  // Integers are refused, since the characters of their decimal text would otherwise pass for raw
  // bytes.
  if (!answer.ok || !answer.isOctetString) return std::nullopt;
  return std::vector<std::uint8_t>(answer.text.begin(), answer.text.end());
}

}  // namespace tolvast
