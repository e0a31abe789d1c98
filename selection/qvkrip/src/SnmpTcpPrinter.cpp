/*
 * Drives one network printer over two channels: SNMP requests through snmp_ for status, model,
 * name and MAC address, and a TCP connection for the print data. The SNMP side is ready once the
 * object is constructed, while the TCP side is built by the first sendData() or by an explicit
 * connectToPrinter(). The async mode picks the kind of connection, so it must be set before that
 * point. hasWriteCompleted(), cancelWrite() and getLastWriteError() need a live connection of the
 * async kind. close() leaves the connection object in place, so a closed printer does not
 * reconnect.
 */
#include <qvkrip/SnmpTcpPrinter.h>

#include <qvkrip/NetworkPrinterHandler.h>
#include <qvkrip/Reachability.h>
#include <qvkrip/ResourceMgr.h>
#include <qvkrip/SocketConnectionAsync.h>
#include <qvkrip/WendrelConnection.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <ctime>
#include <typeinfo>

#include "RequestId.h"
#include "SnmpObjects.h"

namespace QV::SNMP_Printing {

namespace {

constexpr char kQVStatusOIDName[] = "status";

// Guards the request counter in getRequestId(), which all printers in the process share.
MutexRsrcMgr sRequestIDMutex;

// The lambda takes unsigned char because toupper() is undefined for negative values, which a plain
// char above 127 can be.
std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

}  // namespace

SnmpTcpPrinter::SnmpTcpPrinter(const IPAddress& homeaddr, const std::string& ipAddress, int port, int printPort,
                               int ver, const std::string& community, const std::string& statusOID)
    : homeaddr_(homeaddr),
      ipAddress_(ipAddress),
      port_(port),
      printPort_(printPort),
      ver_(ver),
      community_(community),
      snmp_(getSnmpImpl(ver, community, homeaddr)) {
  oidNames_[kQVStatusOIDName] = statusOID;
}

// The delegated constructor has finished by the time the check runs, so snmp_ is ready for
// getParameters(), and a mismatch that throws still runs the destructor. Letter case does not
// count as a mismatch.
SnmpTcpPrinter::SnmpTcpPrinter(const IPAddress& homeaddr, const std::string& ipAddress, int port, int printPort,
                               int ver, const std::string& community, const std::string& statusOID,
                               const std::string& parameters)
    : SnmpTcpPrinter(homeaddr, ipAddress, port, printPort, ver, community, statusOID) {
  if (Upper(getParameters()) != Upper(parameters))
    throw ThreadSafeException(
        "SnmpTcpPrinter::SnmpTcpPrinter() 2 Parameters specified don't match current printer data!");
}

SnmpTcpPrinter::~SnmpTcpPrinter() {
  try {
    close();
  } catch (...) {
    // Nothing leaves a destructor.
  }
}

std::unique_ptr<SnmpSupport> SnmpTcpPrinter::getSnmpImpl(int ver, const std::string& community,
                                                         const IPAddress& homeaddr) {
  return std::make_unique<SnmpPlusPlus>(static_cast<SnmpVersion>(ver), community, homeaddr);
}

int SnmpTcpPrinter::getRequestId() {
  // Built once, on the first call; the lock covers next(), which moves the shared counter on.
  static RequestIdCounter counter;
  MutexLock hold(&sRequestIDMutex);
  return static_cast<int>(counter.next(std::time(nullptr)));
}

std::string SnmpTcpPrinter::getOIDText(const std::string& oid) const {
  if (!snmp_) throw ThreadSafeException("SnmpTcpPrinter::getOIDText() Can't access SNMP support!");
  return snmp_->getOidString(oid, ipAddress_, static_cast<unsigned>(port_));
}

void SnmpTcpPrinter::setOID(const std::string& oid, const std::string& text) {
  if (!snmp_) throw ThreadSafeException("SnmpTcpPrinter::setOID() string version, Can't access SNMP support!");
  snmp_->setOidValue(oid, text, ipAddress_, static_cast<unsigned>(port_));
}

void SnmpTcpPrinter::setOID(const std::string& oid, long number) {
  if (!snmp_) throw ThreadSafeException("SnmpTcpPrinter::setOID() integer version, Can't access SNMP support!");
  snmp_->setOidValue(oid, number, ipAddress_, static_cast<unsigned>(port_));
}

// An absent entry gives an empty string instead of an exception.
std::string SnmpTcpPrinter::getStatusOID() const {
  auto found = oidNames_.find(kQVStatusOIDName);
  return found != oidNames_.end() ? found->second : std::string();
}

std::string SnmpTcpPrinter::getSnmpStatus() const { return getOIDText(getStatusOID()); }

// In local-only mode the empty string comes back without a request to the printer.
std::string SnmpTcpPrinter::getStatus() { return localStatusOnly_ ? std::string() : getSnmpStatus(); }

// Reads the status through getSnmpStatus(), not getStatus(), so the model is still fetched when
// localStatusOnly_ is set.
std::string SnmpTcpPrinter::getModelName() { return ANetworkPrinterHandler::ExtractModelName(getSnmpStatus()); }

std::string SnmpTcpPrinter::getName() {
  if (!snmp_) throw ThreadSafeException("SnmpTcpPrinter::getName() Can't access SNMP support!");
  return getOIDText(kSystemNameOID);
}

// An empty model matches whatever the printer is and costs no request; otherwise the comparison
// ignores letter case.
bool SnmpTcpPrinter::confirmPrinterModel(const std::string& model) {
  if (model.empty()) return true;
  return Upper(getModelName()) == Upper(model);
}

std::string SnmpTcpPrinter::getMacAddress() {
  if (!snmp_) throw ThreadSafeException("SnmpTcpPrinter::getMacAddress() Can't access SNMP support!");
  std::string index;
  std::uint8_t mac[MAC_ADDR_BYTES] = {};
  if (!ReadInterfaceAddress(*snmp_, ipAddress_, static_cast<unsigned>(port_), index, mac))
    throw ThreadSafeException("SnmpTcpPrinter::getMacAddress() Error retrieving MAC address!");
  std::string text;
  // Two lower-case hex digits per byte, joined by dots: 0x00, 0x1b, 0xa3 become 00.1b.a3.
  for (unsigned i = 0; i < MAC_ADDR_BYTES; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x", mac[i]);
    text += (i > 0 ? "." : "") + std::string(hex);
  }
  return text;
}

std::string SnmpTcpPrinter::getMacAddressParams(const SnmpSupport& snmp, const std::string& address, int port) {
  return ANetworkPrinterHandler::getMacAddressParams(snmp, address, static_cast<unsigned>(port));
}

std::string SnmpTcpPrinter::getParameters() {
  if (!snmp_) throw ThreadSafeException("SnmpTcpPrinter::getParameters() Can't access SNMP support!");
  return getMacAddressParams(*snmp_, ipAddress_, port_);
}

// Works with an SNMP object of its own made from the arguments, so no field of a printer is read;
// the unnamed parameters are ignored.
std::string SnmpTcpPrinter::determineModel(const std::vector<std::string>&, const std::string& address, int port,
                                           int ver, const std::string& community, const std::string& statusOID, int,
                                           const IPAddress& homeaddr) {
  std::unique_ptr<SnmpSupport> snmp = getSnmpImpl(ver, community, homeaddr);
  if (!snmp)
    throw ThreadSafeException(
        "SnmpTcpPrinter::determineModel() getSnmpImpl() returned auto_ptr holding NULL, can't access SNMP support!");
  return ANetworkPrinterHandler::ExtractModelName(snmp->getOidString(statusOID, address, static_cast<unsigned>(port)));
}

void SnmpTcpPrinter::connectToPrinter() {
  if (connection_) throw ThreadSafeException("SnmpTcpPrinter::connectToPrinter() Connection previously built!");
  // Held in a local until connect() succeeds: if that throws, connection_ stays empty, so the mode
  // can still be changed and the next sendData() tries again.
  std::unique_ptr<TCPConnection> connection;
  if (useAsyncMode_) {
    connection = std::make_unique<SocketConnectionAsync>();
  } else {
    connection = std::make_unique<WendrelConnection>();
  }
  connection->connect(ipAddress_, printPort_);
  connection_ = std::move(connection);
}

// The arguments are checked before the connection is built, so a bad call opens nothing. A null
// buffer with length zero passes and still connects.
void SnmpTcpPrinter::sendData(const void* data, unsigned length) {
  if (data == nullptr && length > 0)
    throw BadArgumentsException("SnmpTcpPrinter::sendData() Non-zero buffer size, with a NULL buffer!");
  // The connection takes an int length: 2147483648 would turn negative in the cast below.
  if (length > static_cast<unsigned>(INT_MAX))
    throw BadArgumentsException("SnmpTcpPrinter::sendData() Buffer too large!");
  if (!connection_) connectToPrinter();
  connection_->send(data, static_cast<int>(length));
}

void SnmpTcpPrinter::close() {
  if (connection_ && connection_->isConnected()) connection_->close();
}

void SnmpTcpPrinter::flush() {
  if (connection_ && connection_->isConnected()) connection_->flush();
}

// The name comes from the dynamic type, so a derived class shows its own; its spelling is
// implementation-defined.
std::ostream& SnmpTcpPrinter::printOnStream(std::ostream& stream) const {
  return stream << typeid(*this).name() << ": homeaddr=" << homeaddr_ << ", ipAddress=" << ipAddress_
                << ", useAsyncMode=" << (useAsyncMode_ ? 1 : 0) << ", SNMP { port=" << port_ << ", ver=" << ver_
                << ", community=" << community_ << " }, printPort=" << printPort_
                << ", localStatusOnly=" << (localStatusOnly_ ? 1 : 0);
}

// The mode is read only when the connection is built, so a later change would have no effect and
// is refused. The previous mode is returned so that a caller can restore it.
bool SnmpTcpPrinter::setAsyncMode(bool async) {
  if (connection_) throw ThreadSafeException("Connection is already in place");
  bool previous = useAsyncMode_;
  useAsyncMode_ = async;
  return previous;
}

// Common gate of the async operations. A missing connection is reported before a wrong mode, and
// the operation name only shapes the message. The pointer stays owned by connection_ and must not
// be deleted.
TCPConnectionAsync* SnmpTcpPrinter::asyncConnection(const char* operation) const {
  std::string prefix = std::string("SnmpTcpPrinter::") + operation + "() ";
  if (!connection_ || !connection_->isConnected()) throw ThreadSafeException(prefix + "Not currently connected!");
  auto async = dynamic_cast<TCPConnectionAsync*>(connection_.get());
  if (async == nullptr) throw ThreadSafeException(prefix + "Not in async mode!");
  return async;
}

// True means that the helper thread is idle, not that the data arrived: a failed write also ends
// in idle, and getLastWriteError() then tells. Queued, sending and cancelled give false.
bool SnmpTcpPrinter::hasWriteCompleted() {
  int state = asyncConnection("hasWriteCompleted")->getState();
  if (state == kAsyncError)
    throw ThreadSafeException("SnmpTcpPrinter::hasWriteCompleted() Connection is in an internal error state");
  return state == kAsyncIdle;
}

bool SnmpTcpPrinter::cancelWrite() { return asyncConnection("cancelWrite")->cancelSend(); }

int SnmpTcpPrinter::getLastWriteError() const { return asyncConnection("getLastWriteError")->getLastSendError(); }

}  // namespace QV::SNMP_Printing
