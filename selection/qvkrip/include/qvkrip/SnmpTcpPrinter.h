// A networked printer at an IPv4 address: identified and queried by SNMP
// (each request sent from the local interface `homeaddr`), fed with print
// data over a TCP connection built on first use: the kept-alive connection,
// or the asynchronous one in asynchronous mode. Every failure raises.
#ifndef QVKRIP_SNMPTCPPRINTER_H
#define QVKRIP_SNMPTCPPRINTER_H

#include <qvkrip/NetworkValues.h>
#include <qvkrip/Printer.h>
#include <qvkrip/SnmpSupport.h>
#include <qvkrip/TCPConnection.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace QV::SNMP_Printing {

class SnmpTcpPrinter : public NetworkedPrinter, public AsyncPrinter {
 public:
  SnmpTcpPrinter(const IPAddress& homeaddr, const std::string& ipAddress, int port, int printPort, int ver,
                 const std::string& community, const std::string& statusOID);
  // Also checks, by SNMP, that the printer's parameters are `parameters`
  // (any letter case).
  SnmpTcpPrinter(const IPAddress& homeaddr, const std::string& ipAddress, int port, int printPort, int ver,
                 const std::string& community, const std::string& statusOID, const std::string& parameters);
  ~SnmpTcpPrinter() override;
  SnmpTcpPrinter(const SnmpTcpPrinter&) = delete;
  SnmpTcpPrinter& operator=(const SnmpTcpPrinter&) = delete;

  // Empty when only the local status is asked for.
  std::string getStatus() override;
  // The model of the status object's device ID.
  std::string getModelName() override;
  std::string getName() override;
  std::string getAddress() override { return ipAddress_; }
  void sendData(const void* data, unsigned length) override;
  // "INDEX:b.b.b.b.b.b" of the printer's interface.
  std::string getParameters() override;
  void close() override;
  void flush() override;
  std::ostream& printOnStream(std::ostream& stream) const override;

  void setLocalStatusOnly(bool localOnly) override { localStatusOnly_ = localOnly; }
  bool getLocalStatusOnly() const override { return localStatusOnly_; }
  // "00.1b.78.0a.bc.de".
  std::string getMacAddress() override;
  void setLocalStatusData(const std::string&) override {}
  std::string getLocalStatusData() override { return std::string(); }
  FeatureSupport getNetworkStatusSupported() override { return kFeatureSupported; }
  void setNetworkStatusSupported(FeatureSupport) override {}

  bool asyncModeSet() const override { return useAsyncMode_; }
  // Refused once the connection is built.
  bool setAsyncMode(bool async) override;
  bool hasWriteCompleted() override;
  bool cancelWrite() override;
  int getLastWriteError() const override;

  std::string getOIDText(const std::string& oid) const;
  void setOID(const std::string& oid, const std::string& text);
  void setOID(const std::string& oid, long number);
  std::string getStatusOID() const;
  std::string getSnmpStatus() const;
  // An empty model is confirmed without asking the printer.
  bool confirmPrinterModel(const std::string& model);
  void connectToPrinter();

  static std::string getMacAddressParams(const SnmpSupport& snmp, const std::string& address, int port);
  // The model of the device ID in the printer's status object; the
  // candidate names and the number are not consulted.
  static std::string determineModel(const std::vector<std::string>& models, const std::string& address, int port,
                                    int ver, const std::string& community, const std::string& statusOID, int number,
                                    const IPAddress& homeaddr);
  static std::unique_ptr<SnmpSupport> getSnmpImpl(int ver, const std::string& community, const IPAddress& homeaddr);
  // 32768 to 65535, then 32768 again.
  static int getRequestId();

 private:
  TCPConnectionAsync* asyncConnection(const char* operation) const;

  IPAddress homeaddr_;
  std::string ipAddress_;
  int port_;
  int printPort_;
  int ver_;
  std::string community_;
  bool localStatusOnly_ = false;
  std::unique_ptr<TCPConnection> connection_;
  std::unique_ptr<SnmpSupport> snmp_;
  bool useAsyncMode_ = false;
  std::map<std::string, std::string> oidNames_;
};

}  // namespace QV::SNMP_Printing

#endif
