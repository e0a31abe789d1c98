// Test helper: asks a printer what the selection framework asks it.
//   snmp_probe get HOST OID TIMEOUT      the value as text, or "(nil)"
//   snmp_probe data HOST OID TIMEOUT     the octet string's bytes in hex, or "(nil)"
//   snmp_probe params HOST               the params string
//   snmp_probe tcp|zcf HOST              the address string of a TCP or Bonjour address
//   snmp_probe devid HOST DEVICE-ID      model and name of an address from a device ID
// SNMP_COMMUNITY sets the community.
#include <Tolvast/RendezvousPrinterAddress.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace tolvast;

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  if (const char* c = std::getenv("SNMP_COMMUNITY")) TCPIPPrinterAddress::SetSnmpCommunity(c);
  std::string verb = argv[1];
  const char* host = argv[2];
  if ((verb == "get" || verb == "data") && argc == 5) {
    int timeout = std::atoi(argv[4]);
    if (verb == "get") {
      OptString v = TCPIPPrinterAddress::SnmpGet(host, argv[3], timeout);
      std::printf("%s\n", v ? v->c_str() : "(nil)");
    } else {
      auto v = TCPIPPrinterAddress::SnmpGetData(host, argv[3], timeout);
      if (!v)
        std::printf("(nil)\n");
      else {
        for (auto b : *v)
          std::printf("%02x", b);
        std::printf("\n");
      }
    }
    return 0;
  }
  if (verb == "params") {
    TCPIPPrinterAddress a;
    a.SetPrinterAddress(std::string(host));
    std::printf("%s\n", a.GetWendrelParams().c_str());
    return 0;
  }
  if (verb == "tcp" || verb == "zcf") {
    if (verb == "tcp") {
      TCPIPPrinterAddress a;
      a.SetPrinterInfo(std::string("Desk"), std::string("M"), std::string(host));
      std::printf("%s\n", a.GetPrinterAddressAsString().c_str());
    } else {
      RendezvousPrinterAddress a;
      a.SetPrinterInfo(std::string("Desk"), std::string("M"), std::string(host), std::string("Svc"),
                       std::string("local."), std::nullopt);
      std::printf("%s\n", a.GetPrinterAddressAsString().c_str());
    }
    return 0;
  }
  if (verb == "devid" && argc == 4) {
    TCPIPPrinterAddress a{std::string(host), std::string_view(argv[3])};
    std::printf("model=%s name=%s\n", a.GetPrinterModel().value_or("(unset)").c_str(),
                a.GetPrinterName().value_or("(unset)").c_str());
    return 0;
  }
  return 2;
}
