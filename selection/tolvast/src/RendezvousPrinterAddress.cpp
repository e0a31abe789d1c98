/*
 * Describes a printer found by its Rendezvous service name, on top of the TCP/IP printer address.
 * The name and domain come from an address string with "ZCF;" fields, from a printer dictionary's
 * device URI, or from SetPrinterInfo. GetPrinterAddressAsString writes them back under the field
 * names that ParseAddressString reads.
 */
#include <Tolvast/RendezvousPrinterAddress.h>

#include <CoreFoundation/CFURL.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <algorithm>
#include <string_view>

#include "AddressFields.h"
#include "PrinterDictionary.h"
#include "SnmpObjects.h"

namespace tolvast {

namespace {

// The service name of a dnssd:// URI's rest, as the scheduler writes it:
// "NAME._ipp._tcp.local/..." (or "._pdl-datastream._tcp", "._printer._tcp"),
// the domain without its final dot. Unset without one of these suffixes.
OptString DnssdServiceName(std::string_view rest) {
  size_t end = std::string_view::npos;
  for (std::string_view suffix : {"._ipp._tcp.", "._pdl-datastream._tcp.", "._printer._tcp."})
    end = std::min(end, rest.find(suffix));
  // npos is the largest size_t, so it remains only if no suffix was found. An end of 0 would mean
  // an empty name. "Office._ipp._tcp.local/" gives "Office".
  if (end == std::string_view::npos || end == 0) return std::nullopt;
  return std::string(rest.substr(0, end));
}

}  // namespace

RendezvousPrinterAddress::RendezvousPrinterAddress(std::string_view addressString, const char* printerURI) {
  // The view need not end in a null character, which the parser's C string requires.
  std::string copy(addressString);
  RendezvousPrinterAddress::ParseAddressString(copy.c_str());
  if (printerURI != nullptr) printerURI_ = printerURI;
}

RendezvousPrinterAddress::RendezvousPrinterAddress(CFDictionaryRef printerDict) {
  auto uri = static_cast<CFStringRef>(DictValue(printerDict, CFSTR("DeviceURI"), CFStringGetTypeID()));
  if (uri != nullptr) {
    printerURI_ = Utf8(uri);
    TRVCFOwner<CFStringRef> decoded(CFURLCreateStringByReplacingPercentEscapes(nullptr, uri, CFSTR("")));
    // The name is taken from the decoded URI, while printerURI_ keeps the escapes. If decoding
    // fails, the raw text is used.
    std::string text = Utf8(decoded.get() != nullptr ? decoded.get() : uri);
    size_t start = text.find("mdns://");
    size_t end = text.find("._pdl-datastream._tcp.local.");
    if (start != std::string::npos && end != std::string::npos && end >= start + 7)
      serviceName_ = text.substr(start + 7, end - start - 7);
    else if (text.starts_with("dnssd://"))
      serviceName_ = DnssdServiceName(std::string_view(text).substr(8));
  }
  domain_ = "local.";
  model_ = DictString(printerDict, CFSTR("Model"));
  name_ = serviceName_;
}

int RendezvousPrinterAddress::ParseAddressString(const char* addressString) {
  int status = ParseFields(addressString, "ZCF;");
  // A failed parse returns before the service name and domain are replaced.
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
  // May block on the network: 20 is in hundredths of a second, so each try waits 0.2 seconds.
  // Without an IPv4 address or an answer the system name is written empty.
  if (ipv4_) systemName = SnmpGet(ipv4_->c_str(), kSystemNameObject, 20);
  std::string out;
  AppendCommonFields(out, "ZCF;", systemName.value_or(""));
  AppendField(out, "ZCFName:", serviceName_);
  AppendField(out, "Dmn:", domain_);
  AppendQueueId(out);
  return out;
}

void RendezvousPrinterAddress::SetPrinterInfo(OptString name, OptString model, OptString ipv4, OptString serviceName,
                                              OptString domain, OptString printerURI) {
  TCPIPPrinterAddress::SetPrinterInfo(std::move(name), std::move(model), std::move(ipv4));
  serviceName_ = std::move(serviceName);
  domain_ = std::move(domain);
  printerURI_ = std::move(printerURI);
}

}  // namespace tolvast
