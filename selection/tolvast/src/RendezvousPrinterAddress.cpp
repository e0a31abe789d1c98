#include <Tolvast/RendezvousPrinterAddress.h>

#include "AddressFields.h"
#include "SnmpObjects.h"

namespace tolvast {

RendezvousPrinterAddress::RendezvousPrinterAddress(std::string_view addressString, const char* printerURI) {
  std::string copy(addressString);
  RendezvousPrinterAddress::ParseAddressString(copy.c_str());
  if (printerURI != nullptr) printerURI_ = printerURI;
}

int RendezvousPrinterAddress::ParseAddressString(const char* addressString) {
  int status = ParseFields(addressString, "ZCF;");
  if (status != 0) return status;
  std::string_view s(addressString);
  serviceName_ = ReadField(s, ";ZCFName:");
  domain_ = ReadField(s, ";Dmn:");
  name_ = serviceName_;
  return 0;
}

bool RendezvousPrinterAddress::IsPrinterAddressStringValid(const char* addressString) {
  return addressString != nullptr && Contains(addressString, "ZCF;");
}

std::string RendezvousPrinterAddress::GetPrinterAddressAsString() {
  OptString systemName;
  if (ipv4_) systemName = SnmpGet(ipv4_->c_str(), kSystemNameObject, 20);
  std::string out;
  AppendCommonFields(out, "ZCF;", systemName.value_or(""));
  AppendField(out, "ZCFName:", serviceName_);
  AppendField(out, "Dmn:", domain_);
  AppendQueueId(out);
  return out;
}

void RendezvousPrinterAddress::SetPrinterInfo(OptString name, OptString model, OptString ipv4,
                                              OptString serviceName, OptString domain, OptString printerURI) {
  TCPIPPrinterAddress::SetPrinterInfo(std::move(name), std::move(model), std::move(ipv4));
  serviceName_ = std::move(serviceName);
  domain_ = std::move(domain);
  printerURI_ = std::move(printerURI);
}

}  // namespace tolvast
