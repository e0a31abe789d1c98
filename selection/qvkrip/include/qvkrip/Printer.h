// A printer a client prints to: its status, model, name and address, and the
// print data sent to it. A networked printer adds its physical address; an
// asynchronous one sends in the background and is polled for completion.
#ifndef QVKRIP_PRINTER_H
#define QVKRIP_PRINTER_H

#include <ostream>
#include <string>

namespace QV::SNMP_Printing {

enum FeatureSupport { kFeatureNotSupported = 0, kFeatureSupported = 1 };

class Printer {
 public:
  virtual ~Printer() = default;
  virtual std::string getStatus() = 0;
  virtual std::string getModelName() = 0;
  virtual std::string getName() = 0;
  virtual std::string getAddress() = 0;
  virtual void sendData(const void* data, unsigned length) = 0;
  virtual std::string getParameters() = 0;
  virtual void close() = 0;
  virtual void flush() = 0;
  virtual std::ostream& printOnStream(std::ostream& stream) const = 0;
};

class NetworkedPrinter : public virtual Printer {
 public:
  virtual void setLocalStatusOnly(bool localOnly) = 0;
  virtual bool getLocalStatusOnly() const = 0;
  virtual std::string getMacAddress() = 0;
  virtual void setLocalStatusData(const std::string& text) = 0;
  virtual std::string getLocalStatusData() = 0;
  virtual FeatureSupport getNetworkStatusSupported() = 0;
  virtual void setNetworkStatusSupported(FeatureSupport support) = 0;
};

class AsyncPrinter : public virtual Printer {
 public:
  virtual bool asyncModeSet() const = 0;
  // Answers the previous mode.
  virtual bool setAsyncMode(bool async) = 0;
  virtual bool hasWriteCompleted() = 0;
  virtual bool cancelWrite() = 0;
  virtual int getLastWriteError() const = 0;
};

inline std::ostream& operator<<(std::ostream& stream, const Printer& printer) { return printer.printOnStream(stream); }

}  // namespace QV::SNMP_Printing

#endif
