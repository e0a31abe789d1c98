// Writing the service URI of a device from its properties.
#include <Core/DMHelpers.h>
#include <Core/DMLog.h>
#include <Core/DMServiceURI.h>

#include "support/DMText.h"

#include <string>

namespace {

// Builds the URI text that names a device's connection, choosing the form by the connection type.
// generateURIForServiceInfo picks one helper; the helper gathers its required texts from the
// device info and the connection parameters, and gives up with a log line and a null result when
// one is missing. Nothing is kept between calls. A non-null result is a new string that the caller
// owns, in a form that one of the URI parser's grammars reads.
OBJC_REGISTER_CLASS(
    kADMServiceURIGenerator,
    {"ADMServiceURIGenerator", nullptr, []() -> objc::Object* { return new ADMServiceURIGenerator(); }, {}, {}});

void Log(CFStringRef format, CFTypeRef argument = nullptr) {
  if (DMIsLoggingEnabled()) DMFLog(CFSTR("debug"), format, argument);
}

// The text of a string entry of the parameters; false when missing.
bool Param(CFDictionaryRef params, CFStringRef key, std::string& out) {
  // A null dictionary and a value of another CF type, such as a number, both count as missing, so
  // the helpers need no check of their own before the cast.
  CFTypeRef value = params ? CFDictionaryGetValue(params, key) : nullptr;
  return value && CFGetTypeID(value) == CFStringGetTypeID() && dmcore::UTF8(static_cast<CFStringRef>(value), out);
}

bool Text(CFStringRef s, std::string& out) { return s && dmcore::UTF8(s, out); }

// Systems from 10.3.1 on take the bidirectional socket form.
std::string BidiSuffix() { return DMGetLocalSysVersion() >= 0x1031 ? "/?bidi" : ""; }

CFStringRef USB(ADMDeviceInfo* info) {
  std::string vendor, model, serial;
  if (!Text(info->vendorName(), vendor) || !Text(info->modelName(), model)) {
    Log(CFSTR("ServiceInfo: cannot generate an USB URI with unknown vendor or model."));
    return nullptr;
  }
  CFDictionaryRef params = info->connectionParams();
  if (!Param(params, kSerialNumberParam, serial)) {
    Log(CFSTR("ServiceInfo: cannot generate an USB URI with unknown serial number (connection parameters %@)."),
        params);
    return nullptr;
  }
  return dmcore::NewString("usb://" + vendor + "/" + dmcore::URLEncoded(model) +
                           "?serial=" + dmcore::URLEncoded(serial));
}

CFStringRef Socket(ADMDeviceInfo* info) {
  CFDictionaryRef params = info->connectionParams();
  std::string host, address;
  // A host name wins over an address; the IP address is required only when no host name is stored.
  if (Param(params, kHostNameParam, host)) return dmcore::NewString("socket://" + host + BidiSuffix());
  if (!Param(params, kIPAddressParam, address)) {
    Log(CFSTR("ServiceInfo: cannot generate an Socket URI with unknown IP address (connection parameters %@)."),
        params);
    return nullptr;
  }
  // Without a colon the address is IPv4 and goes in bare. An IPv6 address needs brackets, or its
  // colons would read as the start of a port.
  if (address.find(':') == std::string::npos) return dmcore::NewString("socket://" + address + BidiSuffix());
  const std::size_t zone = address.find('%');
  // A bare "%" may not stand in a URL, so the zone mark is escaped: fe80::1%en0 becomes
  // [fe80::1%25en0], and the parser's decoding turns it back.
  if (zone != std::string::npos) address.replace(zone, 1, "%25");
  return dmcore::NewString("socket://[" + address + "]" + BidiSuffix());
}

CFStringRef MDNS(ADMDeviceInfo* info) {
  CFDictionaryRef params = info->connectionParams();
  std::string name, type, domain;
  if (!Param(params, kBonjourServiceNameParam, name) && !Text(info->deviceName(), name)) {
    Log(CFSTR("ServiceInfo: cannot generate an MDNS URI with unknown Bonjour name"));
    return nullptr;
  }
  const std::string scheme = DMGetLocalSysVersion() >= 0x1060 ? "dnssd://" : "mdns://";
  // Type and domain carry their own closing points, so none is added between them: Lab, _ipp._tcp.
  // and local. give Lab._ipp._tcp.local. with its final point. If either is missing, the default
  // below replaces both.
  if (Param(params, kBonjourServiceTypeParam, type) && Param(params, kBonjourServiceDomainParam, domain)) {
    return dmcore::NewString(scheme + dmcore::URLEncoded(name) + "." + type + domain + BidiSuffix());
  }
  return dmcore::NewString(scheme + dmcore::URLEncoded(name) + "._pdl-datastream._tcp.local." + BidiSuffix());
}

CFStringRef QVIP(ADMDeviceInfo* info) {
  CFDictionaryRef params = info->connectionParams();
  std::string model, address, hardware, interface;
  if (!Text(info->modelName(), model)) {
    Log(CFSTR("ServiceInfo: cannot generate an QVIP URI with unknown model"));
    return nullptr;
  }
  if (!Param(params, kIPAddressParam, address)) {
    Log(CFSTR("ServiceInfo: cannot generate an QVIP URI with unknown IP address (connection parameters %@)."), params);
    return nullptr;
  }
  if (!Param(params, kMACAddressParam, hardware)) {
    Log(CFSTR("ServiceInfo: cannot generate an QVIP URI with unknown MAC address (connection parameters %@)."), params);
    return nullptr;
  }
  if (!Param(params, kInterfaceNumberParam, interface)) {
    Log(CFSTR("ServiceInfo: cannot generate an QVIP URI with unknown interface number (connection parameters %@)."),
        params);
    return nullptr;
  }
  return dmcore::NewString("wendrel://" + address + ":" + dmcore::URLEncoded(model) + "/" + interface + "%3a" +
                           hardware);
}

CFStringRef Bluetooth(ADMDeviceInfo* info) {
  CFDictionaryRef params = info->connectionParams();
  std::string hardware;
  if (!Param(params, kMACAddressParam, hardware)) {
    Log(CFSTR("ServiceInfo: cannot generate an Bluetooth URI with unknown MAC address (connection parameters %@)."),
        params);
    return nullptr;
  }
  return dmcore::NewString("bluetooth://" + hardware);
}

}  // namespace

CFStringRef ADMServiceURIGenerator::generateURIForServiceInfo(ADMDeviceInfo* info) {
  if (!info) return nullptr;
  CFStringRef type = info->connectionType();
  if (!type) return nullptr;
  // CFEqual compares the text, so an equal string from elsewhere matches too. The IPP, LPD and
  // AppleTalk types have no form here and end in null.
  if (CFEqual(type, kUSBConnectionType)) return USB(info);
  if (CFEqual(type, kRendezvousConnectionType)) return MDNS(info);
  if (CFEqual(type, kQVIPConnectionType)) return QVIP(info);
  if (CFEqual(type, kSocketConnectionType)) return Socket(info);
  if (CFEqual(type, kBluetoothConnectionType)) return Bluetooth(info);
  return nullptr;
}
