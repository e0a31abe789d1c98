// SNMP requests through net-snmp, one session per request bound to the
// object's local interface; messages alone through the library's own codec.
#include <qvkrip/SnmpSupport.h>

#include <qvkrip/ThreadSafeException.h>

#include <snmp/SnmpLibrary.h>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <sys/select.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <sstream>

#include "SnmpMessage.h"

namespace QV::SNMP_Printing {

namespace {

// The upper limit for an encoded message, applied whatever the size of the caller's buffer.
constexpr unsigned kScratchSize = 4096;

// If the configuration throws, call_once does not count as done and the next request tries again.
void InitLibraryOnce() {
  static std::once_flag once;
  std::call_once(once, [] { selection_snmp::ConfigureSnmpLibrary("qvkrip"); });
}

// The net-snmp constants equal the numbers on the wire, 0 and 1, so the codec can use them too.
// Any version other than 2c is sent as SNMPv1.
long WireVersion(SnmpVersion version) { return version == kSnmpVersion2c ? SNMP_VERSION_2c : SNMP_VERSION_1; }

// One request on a session of its own; the response (owned) of a GET, null
// after a SET.
struct Request {
  // Freed by the destructor, so a Request must not be copied: both copies would free the same
  // response.
  netsnmp_pdu* response = nullptr;
  ~Request() {
    if (response != nullptr) snmp_free_pdu(response);
  }
};

// What the session's callback saw of the one request.
struct Exchange {
  bool done = false;
  bool timedOut = false;
  netsnmp_pdu* response = nullptr;  // a copy, owned by the caller
};

// Runs inside the library calls that Run makes, on the same thread, so Exchange needs no lock. The
// library frees pdu after the callback, hence the clone. Any operation other than a received
// message is recorded as a time-out.
int OnAnswer(int operation, netsnmp_session*, int, netsnmp_pdu* pdu, void* magic) {
  auto* exchange = static_cast<Exchange*>(magic);
  exchange->done = true;
  if (operation == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE && pdu != nullptr)
    exchange->response = snmp_clone_pdu(pdu);
  else
    exchange->timedOut = true;
  // Tells the library that the request is finished and can leave its list of outstanding ones.
  return 1;
}

// Opening and closing a session touch the library's global settings: one
// thread at a time. Sending and waiting need no lock.
std::mutex gSessionLock;

// Owns an open single session.
struct Session {
  void* handle;
  ~Session() {
    // The mutex is not recursive, so a thread must not hold it when its Session goes out of scope.
    std::lock_guard<std::mutex> hold(gSessionLock);
    snmp_sess_close(handle);
  }
};

std::string SessionError(void* session) {
  char* text = nullptr;
  int libraryError = 0, systemError = 0;
  snmp_sess_error(session, &libraryError, &systemError, &text);
  std::string message = text != nullptr && *text != '\0' ? text : "<unknown error>";
  // snmp_sess_error allocates the text, which has been copied into message by now.
  std::free(text);
  return message;
}

// Sends the request and waits for its answer with the library's time-out
// and retries, looking at `stop` every 50 ms.
void Run(SnmpVersion version, const std::string& community, const IPAddress& local, const std::string& address,
         unsigned port, netsnmp_pdu* pdu, Request* request, const std::atomic<bool>* stop) {
  // The library has to be configured before the first session is prepared.
  InitLibraryOnce();
  // Port 0 lets the system pick a free local port, while the address binds the request to the
  // chosen interface.
  std::string localName = getPrintableAddress(local.address) + ":0";
  std::string peer = "udp:" + address + ":" + std::to_string(port);
  // The settings take non-const pointers, so they get a copy that lives in this function.
  std::string communityCopy = community;
  netsnmp_session settings;
  snmp_sess_init(&settings);
  settings.version = WireVersion(version);
  settings.peername = peer.data();
  settings.localname = localName.data();
  settings.community = reinterpret_cast<u_char*>(communityCopy.data());
  settings.community_len = communityCopy.size();
  // The session keeps this object's address for its callback. It is declared before the Session
  // below and so is destroyed after it.
  Exchange exchange;
  settings.callback = OnAnswer;
  settings.callback_magic = &exchange;
  void* opened;
  {
    // Held for the open alone. If it were still held when the Session is destroyed, that
    // destructor would block for ever.
    std::lock_guard<std::mutex> hold(gSessionLock);
    opened = snmp_sess_open(&settings);
  }
  if (opened == nullptr) {
    // Run takes over pdu from its caller, and without a session nothing else would free it.
    snmp_free_pdu(pdu);
    throw ThreadSafeException("Can't create SNMP session");
  }
  // From here on, leaving the function by return or by exception closes the session.
  Session session{opened};
  // The library frees the request when it cannot be sent.
  if (snmp_sess_send(opened, pdu) == 0) {
    std::string message = SessionError(opened);
    snmp_free_pdu(pdu);
    throw ThreadSafeException(message);
  }
  while (!exchange.done) {
    // The exception closes the session, which also drops the outstanding request.
    if (stop != nullptr && stop->load()) throw ThreadSafeException("Stopped");
    int count = 0, block = 0;
    fd_set readable;
    FD_ZERO(&readable);
    timeval wait{0, 50000};
    // Adds the session's socket to readable and shortens wait when a retry is due sooner than 50
    // ms.
    snmp_sess_select_info(opened, &count, &readable, &wait, &block);
    // A set block means that the library has no time-out pending. Capping the wait in each case
    // brings the loop back to look at stop, even when the next retry is seconds away.
    if (block != 0 || wait.tv_sec > 0 || wait.tv_usec > 50000) wait = {0, 50000};
    int ready = ::select(count, &readable, nullptr, nullptr, &wait);
    // Both library calls can reach OnAnswer, which sets done and so ends the loop. A select
    // interrupted by a signal just starts another round.
    if (ready > 0)
      snmp_sess_read(opened, &readable);
    else if (ready == 0)
      snmp_sess_timeout(opened);  // retries what is due, ends what ran out
    else if (errno != EINTR)
      throw ThreadSafeException("SNMP wait failed");
  }
  // Handed over before the checks below, so that the destructor of Request frees the copy when one
  // of them throws.
  request->response = exchange.response;
  // The separate type lets callers tell a silent device from one that answered with an error.
  if (exchange.timedOut) throw SnmpNoAnswerException("Timeout");
  if (request->response != nullptr && request->response->errstat != SNMP_ERR_NOERROR) {
    const char* text = snmp_errstring(static_cast<int>(request->response->errstat));
    throw ThreadSafeException(text != nullptr ? text : "<unknown error>");
  }
}

// name must have room for MAX_OID_LEN arcs, and the check on the arc count keeps the copy within
// it. The caller owns the returned request until it passes it to Run.
netsnmp_pdu* NewPdu(int type, const std::string& oidText, oid* name, size_t* nameLength) {
  std::vector<std::uint32_t> arcs;
  if (!ParseOid(oidText, &arcs) || arcs.size() > MAX_OID_LEN) throw ThreadSafeException("Invalid OID");
  for (size_t i = 0; i < arcs.size(); ++i)
    name[i] = arcs[i];
  *nameLength = arcs.size();
  netsnmp_pdu* pdu = snmp_pdu_create(type);
  if (pdu == nullptr) throw ThreadSafeException("Problem with SNMP message preparation");
  return pdu;
}

// A null response can also mean that OnAnswer failed to clone the answer.
const netsnmp_variable_list& FirstBinding(const Request& request) {
  if (request.response == nullptr || request.response->variables == nullptr)
    throw ThreadSafeException("Error getting value from SNMP agent");
  return *request.response->variables;
}

// One GET; the answer's first binding (it lives as long as `request`).
const netsnmp_variable_list& Get(SnmpVersion version, const std::string& community, const IPAddress& local,
                                 const std::string& oidText, const std::string& address, unsigned port,
                                 Request* request, const std::atomic<bool>* stop) {
  // A local array is enough, because the library copies the name into the request.
  oid name[MAX_OID_LEN];
  size_t length = 0;
  netsnmp_pdu* pdu = NewPdu(SNMP_MSG_GET, oidText, name, &length);
  snmp_add_null_var(pdu, name, length);
  Run(version, community, local, address, port, pdu, request, stop);
  return FirstBinding(*request);
}

}  // namespace

// Takes the address in host byte order and formats it with operator<<: 0xC0A80001 gives
// 192.168.0.1.
std::string getPrintableAddress(std::uint32_t address) {
  std::ostringstream out;
  out << IPAddress{address, 1};
  return out.str();
}

// Strings are taken byte for byte and numbers are written in decimal. value is left as it was if
// the request fails or the type is not one of those listed.
void SnmpPlusPlus::getOidValue(const std::string& oidText, std::string& value, const std::string& address,
                               unsigned port) const {
  Request request;
  const netsnmp_variable_list& v = Get(version_, community_, local_, oidText, address, port, &request, stop_);
  switch (v.type) {
    case ASN_OCTET_STR:
      value.assign(reinterpret_cast<const char*>(v.val.string), v.val_len);
      break;
    case ASN_INTEGER:
      value = std::to_string(*v.val.integer);
      break;
    case ASN_COUNTER:
    case ASN_GAUGE:
    case ASN_TIMETICKS:
      // These are unsigned 32-bit values held in a signed long. The mask drops any sign extension,
      // so a stored -1 is printed as 4294967295.
      value = std::to_string(static_cast<unsigned long>(*v.val.integer) & 0xFFFFFFFFul);
      break;
    // SNMPv2c reports a missing object through the binding's type, not the error status, so that
    // case ends here as well.
    default:
      throw ThreadSafeException("Error getting value from SNMP agent");
  }
}

void SnmpPlusPlus::getOidValue(const std::string& oidText, std::uint8_t* buffer, unsigned size, unsigned& length,
                               const std::string& address, unsigned port) const {
  Request request;
  const netsnmp_variable_list& v = Get(version_, community_, local_, oidText, address, port, &request, stop_);
  // A null buffer is accepted only with size 0, and length then becomes 0.
  if (v.type != ASN_OCTET_STR || (buffer == nullptr && size > 0))
    throw ThreadSafeException("Error retrieving OID value!");
  // Longer answers are cut to size, and length tells how many bytes were copied: 10 bytes into a
  // buffer of 6 give 6. No terminator is added.
  length = static_cast<unsigned>(std::min<size_t>(v.val_len, size));
  if (length > 0) std::memcpy(buffer, v.val.string, length);
}

// Waits for the agent's answer just as a GET does, so a refusal arrives as an exception. The
// answer itself is freed on return.
void SnmpPlusPlus::setOidValue(const std::string& oidText, const std::string& value, const std::string& address,
                               unsigned port) const {
  oid name[MAX_OID_LEN];
  size_t length = 0;
  netsnmp_pdu* pdu = NewPdu(SNMP_MSG_SET, oidText, name, &length);
  snmp_pdu_add_variable(pdu, name, length, ASN_OCTET_STR, value.data(), value.size());
  Request request;
  Run(version_, community_, local_, address, port, pdu, &request, stop_);
}

void SnmpPlusPlus::setOidValue(const std::string& oidText, long value, const std::string& address,
                               unsigned port) const {
  oid name[MAX_OID_LEN];
  size_t length = 0;
  netsnmp_pdu* pdu = NewPdu(SNMP_MSG_SET, oidText, name, &length);
  // net-snmp expects an ASN_INTEGER as a long, so both the variable and the size passed must be
  // those of a long.
  snmp_pdu_add_variable(pdu, name, length, ASN_INTEGER, &value, sizeof value);
  Request request;
  Run(version_, community_, local_, address, port, pdu, &request, stop_);
}

// Encodes the request without opening a session; the caller picks requestId and does the sending.
void SnmpPlusPlus::formatOidRequest(const std::string& oidText, long requestId, std::uint8_t* buffer, unsigned size,
                                    unsigned& length) const {
  std::vector<std::uint32_t> arcs;
  if (!ParseOid(oidText, &arcs)) throw ThreadSafeException("Problem with SNMP message preparation");
  std::vector<std::uint8_t> message = EncodeGetRequest(WireVersion(version_), community_, requestId, arcs);
  if (message.size() > kScratchSize) throw ThreadSafeException("Problem creating SNMP message");
  // Set before the check, so the size needed is known to the caller even when the buffer is too
  // small.
  length = static_cast<unsigned>(message.size());
  if (length > size || buffer == nullptr) throw ThreadSafeException("Can't store SNMP message in buffer provided!");
  std::memcpy(buffer, message.data(), message.size());
}

void SnmpPlusPlus::decodeOidResponse(const std::string&, const std::uint8_t* bytes, unsigned messageLength,
                                     std::uint8_t* value, unsigned size, unsigned& length) const {
  // value and length are left untouched until the message has passed all the checks.
  SnmpMessage message;
  if (!DecodeMessage(bytes, messageLength, &message)) throw ThreadSafeException("Can't extract SNMP message!");
  if (message.wireVersion != WireVersion(version_)) throw ThreadSafeException("Unsupported SNMP version!!");
  if (!message.hasBinding) throw ThreadSafeException("Can't extract variable binding data!");
  // 0x04 is the tag of an octet string, the one type whose content is handed out here.
  if (message.valueType != 0x04 || (value == nullptr && size > 0))
    throw ThreadSafeException("Can't extract OID value!");
  // Cut to the caller's buffer in the same way as in getOidValue.
  length = static_cast<unsigned>(std::min<size_t>(message.value.size(), size));
  if (length > 0) std::memcpy(value, message.value.data(), length);
}

}  // namespace QV::SNMP_Printing
