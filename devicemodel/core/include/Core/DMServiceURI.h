// Service URIs: the parser turns a device URI into the properties of a
// service info (connection type, vendor, model, device and service names,
// connection parameters) and refuses unknown schemes and other vendors; the
// generator writes the URI of a service described by its properties.
// The parser splits a URI where its separators stand written and decodes
// each part after: an escaped "/", "?", "&", "=", ":" or "#" belongs to the
// name, address or value that holds it (but for the "%3a" the wendrel form
// writes after its interface number).
//
//   usb://VENDOR/MODEL?serial=SERIAL                       "USB"
//   socket|ipp|lpd://HOST[:PORT][/][?vendor=..&product=..] "IP", "IPP", "LPD"
//   dnssd|mdns://NAME.TYPE.PROTO.DOMAIN./                   "Rendezvous"
//   qvip://ADDRESS?model=M&mac=HEX12&ifid=N                 "QVIP"
//   wendrel://ADDRESS:MODEL/INTERFACE%3aHARDWARE-ADDRESS    "QVIP" (written)
//   bluetooth://HARDWARE-ADDRESS[?vendor=..&product=..]     "Bluetooth"
#ifndef TRV_DEVICEMODEL_CORE_DMSERVICEURI_H
#define TRV_DEVICEMODEL_CORE_DMSERVICEURI_H

#include <Core/DMExport.h>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <objcruntime/Runtime.h>

extern "C" {
// Service-info property keys.
DM_EXPORT extern const CFStringRef kURIProp;             // "URI"
DM_EXPORT extern const CFStringRef kDeviceClassProp;     // "deviceClass"
DM_EXPORT extern const CFStringRef kServiceNameProp;     // "serviceName"
DM_EXPORT extern const CFStringRef kModelNameProp;       // "modelName"
DM_EXPORT extern const CFStringRef kVendorNameProp;      // "vendorName"
DM_EXPORT extern const CFStringRef kDeviceNameProp;      // "deviceName"
DM_EXPORT extern const CFStringRef kConnectionTypeProp;  // "connectionType"
DM_EXPORT extern const CFStringRef kParamsProp;          // "params"
// Connection types.
DM_EXPORT extern const CFStringRef kUSBConnectionType;         // "USB"
DM_EXPORT extern const CFStringRef kRendezvousConnectionType;  // "Rendezvous"
DM_EXPORT extern const CFStringRef kQVIPConnectionType;        // "QVIP"
DM_EXPORT extern const CFStringRef kSocketConnectionType;      // "IP"
DM_EXPORT extern const CFStringRef kBluetoothConnectionType;   // "Bluetooth"
DM_EXPORT extern const CFStringRef kIPPConnectionType;         // "IPP"
DM_EXPORT extern const CFStringRef kLPDConnectionType;         // "LPD"
DM_EXPORT extern const CFStringRef kAppleTalkConnectionType;   // "AppleTalk"
// Connection parameter keys.
DM_EXPORT extern const CFStringRef kIPAddressParam;             // "IPAddress"
DM_EXPORT extern const CFStringRef kAllIPAddressesParam;        // "AllIPAddresses"
DM_EXPORT extern const CFStringRef kIPPortParam;                // "IPPort"
DM_EXPORT extern const CFStringRef kHostNameParam;              // "HostName"
DM_EXPORT extern const CFStringRef kInterfaceNumberParam;       // "InterfaceNumber"
DM_EXPORT extern const CFStringRef kMACAddressParam;            // "MACAddress"
DM_EXPORT extern const CFStringRef kSerialNumberParam;          // "SerialNumber"
DM_EXPORT extern const CFStringRef kRendezvousAddressParam;     // "RendezvousAddress"
DM_EXPORT extern const CFStringRef kBonjourServiceNameParam;    // "BonjourServiceName"
DM_EXPORT extern const CFStringRef kBonjourServiceTypeParam;    // "BonjourServiceType"
DM_EXPORT extern const CFStringRef kBonjourServiceDomainParam;  // "BonjourServiceDomain"
DM_EXPORT extern const CFStringRef kBonjourDomainNameParam;     // "BonjourDomainName"
DM_EXPORT extern const CFStringRef kAppleTalkZoneParam;         // "AppleTalkZone"
DM_EXPORT extern const CFStringRef kUSBVendorIDParam;           // "USBVendorID"
DM_EXPORT extern const CFStringRef kUSBProductIDParam;          // "USBProductID"
DM_EXPORT extern const CFStringRef kUSBLocationIDParam;         // "USBLocationID"
// Query keys of the qvip form.
DM_EXPORT extern const CFStringRef kDMQVIPModelName;    // "model"
DM_EXPORT extern const CFStringRef kDMQVIPMacAddress;   // "mac"
DM_EXPORT extern const CFStringRef kDMQVIPInterfaceID;  // "ifid"
}

// What the generator reads of a device: the readers of a service info
// (each answers a string or dictionary it keeps, or NULL).
class DM_EXPORT ADMDeviceInfo {
 public:
  virtual ~ADMDeviceInfo() = default;
  virtual CFStringRef deviceName() = 0;
  virtual CFStringRef modelName() = 0;
  virtual CFStringRef vendorName() = 0;
  virtual CFStringRef connectionType() = 0;
  virtual CFDictionaryRef connectionParams() = 0;
};

class DM_EXPORT ADMServiceURIParser : public objc::Object {
 public:
  explicit ADMServiceURIParser(CFStringRef uri);  // keeps a copy
  ~ADMServiceURIParser() override;
  // Reads the kept URI; the components are valid after true.
  bool parse();
  // Aims the parser at another URI and reads it.
  bool parseURI(CFStringRef uri);
  // A new dictionary of the components, or NULL when there are none.
  CFDictionaryRef copyComponents();
  CFStringRef uri() { return _uri; }

 private:
  bool _parseUSB();
  bool _parseSocket();
  bool _parseMDNS();
  bool _parseQVIP();
  bool _parseLegacyQVWendrel();
  bool _parseBluetooth();
  void _parseQuery(const char* query, CFMutableDictionaryRef container);
  TRVCFOwner<CFMutableDictionaryRef> _components;
  TRVCFOwner<CFStringRef> _uri;
};

class DM_EXPORT ADMServiceURIGenerator : public objc::Object {
 public:
  // The URI of the device's connection type ("USB", "Rendezvous", "QVIP",
  // "IP", "Bluetooth"; no other type has one), or NULL when a property it
  // needs is missing. A new string.
  CFStringRef generateURIForServiceInfo(ADMDeviceInfo* info);
};

#endif
