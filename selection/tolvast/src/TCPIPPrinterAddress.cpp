/*
 * Turns the text form of a TCP/IP printer address into name, model and IPv4 fields and back again,
 * and also fills them from a Bonjour dictionary. The string constructor and ParseAddressString
 * both end in ParseFields, which needs the tag "TCP;" that GetPrinterAddressAsString writes first.
 * Comparisons work on the parsed fields, not on the text.
 */
#include <Tolvast/TCPIPPrinterAddress.h>

#include "AddressFields.h"
#include "PrinterDictionary.h"

namespace tolvast {

TCPIPPrinterAddress::TCPIPPrinterAddress(std::string_view addressString) {
  // A string_view need not end in a null byte, which the const char* parser relies on; the copy
  // supplies one.
  std::string copy(addressString);
  TCPIPPrinterAddress::ParseAddressString(copy.c_str());
}

TCPIPPrinterAddress::TCPIPPrinterAddress(CFDictionaryRef bonjourDict) {
  OptString name = DictString(bonjourDict, CFSTR("UserFriendlyName"));
  if (name) name_ = ReplaceAll(*name, "%20", " ");
  CFDictionaryRef params = DictDictionary(bonjourDict, CFSTR("Params"));
  model_ = DictString(params, CFSTR("ty"));
  ipv4_ = DictString(params, CFSTR("adminurl"));
}

int TCPIPPrinterAddress::ParseAddressString(const char* addressString) { return ParseFields(addressString, "TCP;"); }

bool TCPIPPrinterAddress::IsPrinterAddressStringValid(const char* addressString) {
  return addressString != nullptr && Contains(addressString, "TCP;");
}

int TCPIPPrinterAddress::ParseFields(const char* addressString, std::string_view tag) {
  // Refused before any field is assigned, so a failed parse keeps the earlier values.
  if (addressString == nullptr || !Contains(addressString, tag)) return -50;
  std::string_view s(addressString);
  // The keys after "MDL:" are searched with their separator, so ";Name:"
  // never stops inside "Display Name:" or "ZCFName:".
  model_ = ReadField(s, "MDL:");
  ipv4_ = ReadField(s, ";IP:");
  name_ = ReadField(s, ";Name:");
  return 0;
}

// The model goes out under two keys, but ParseFields reads back only "MDL:". The name is a
// parameter, so a caller can write another one than name_.
void TCPIPPrinterAddress::AppendCommonFields(std::string& out, std::string_view tag, const OptString& name) {
  out += tag;
  AppendField(out, "MDL:", model_);
  AppendField(out, "Display Name:", model_);
  AppendField(out, "IP:", ipv4_);
  AppendField(out, "Name:", name);
  AppendField(out, "Params:", GetPrinterParamsString());
}

std::string TCPIPPrinterAddress::GetPrinterAddressAsString() {
  std::string out;
  AppendCommonFields(out, "TCP;", name_);
  AppendQueueId(out);
  return out;
}

bool TCPIPPrinterAddress::IsIPAddressEqual(PrinterAddress* other) {
  // dynamic_cast gives null both for a null `other` and for another kind of address, so either one
  // compares as unequal.
  auto* tcp = dynamic_cast<TCPIPPrinterAddress*>(other);
  return tcp != nullptr && SameText(ipv4_, tcp->ipv4_);
}

bool TCPIPPrinterAddress::IsPrinterAddressEqual(PrinterAddress* other) {
  auto* tcp = dynamic_cast<TCPIPPrinterAddress*>(other);
  return tcp != nullptr && SameText(ipv4_, tcp->ipv4_) && SameText(model_, tcp->model_);
}

// Replaces all three fields; an absent argument clears its field.
void TCPIPPrinterAddress::SetPrinterInfo(OptString name, OptString model, OptString ipv4) {
  name_ = std::move(name);
  model_ = std::move(model);
  ipv4_ = std::move(ipv4);
}

}  // namespace tolvast
