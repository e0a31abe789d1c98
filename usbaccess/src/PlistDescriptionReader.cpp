// Property-list descriptions: {"Device": [device dictionaries]}.
#include "DescriptionReaders.h"

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <usb/BoundedFile.h>

#include "Address.h"

#include <algorithm>

namespace si {
namespace {

// The returned value is borrowed from the dictionary, so it is good only as long as the property
// list that holds it.
CFTypeRef Value(CFDictionaryRef dict, const char* key) {
  TRVCFOwner<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
  return k ? CFDictionaryGetValue(dict, k.get()) : nullptr;
}

// A missing value and one of the wrong type both become null, so callers treat a malformed key as
// an absent one.
template <class T>
T Typed(CFTypeRef value, CFTypeID type) {
  return value && CFGetTypeID(value) == type ? static_cast<T>(value) : nullptr;
}

CFDictionaryRef DictValue(CFDictionaryRef d, const char* key) {
  return Typed<CFDictionaryRef>(Value(d, key), CFDictionaryGetTypeID());
}

Text StringValue(CFDictionaryRef d, const char* key) {
  return CopyUTF8(Typed<CFStringRef>(Value(d, key), CFStringGetTypeID()));
}

// Numbers are read as signed 16-bit (8-bit inside "dot4Interface").
bool NumberValue(CFDictionaryRef d, const char* key, long& out, bool eightBit = false) {
  CFNumberRef n = Typed<CFNumberRef>(Value(d, key), CFNumberGetTypeID());
  // On failure `out` is left alone, so a caller's default survives a missing or non-numeric key.
  if (!n) return false;
  if (eightBit) {
    SInt8 v = 0;
    CFNumberGetValue(n, kCFNumberSInt8Type, &v);
    out = v;
  } else {
    SInt16 v = 0;
    CFNumberGetValue(n, kCFNumberSInt16Type, &v);
    out = v;
  }
  return true;
}

// Gathers one device's service and connection numbers, kept apart by table, until Device() turns
// them into records. Each number has a meaning only within the table of the same position.
struct Entry {
  std::vector<int> services[kConnectionTables];
  std::vector<int> connections[kConnectionTables];
};

// Reads the devices of one property list into the library. Strings, connections and services go
// straight into the shared tables, while an Entry collects the numbers that tie them to the
// current device.
class PlistReading {
 public:
  explicit PlistReading(DeviceDescriptionLibrary& library) : library_(library), strings_(library.strings) {}

  void Device(CFDictionaryRef device) {
    Text product = StringValue(device, "productName");
    // A product name is taken once per library, whatever its vendor: if an earlier device or file
    // has registered it, the first description stands and this one is skipped.
    if (!product || strings_.Find(kProductName, product->c_str()) != kNoString) return;
    StringIndex productIndex = strings_.FindOrAdd(kProductName, product->c_str());
    Text vendor = StringValue(device, "vendorName");
    if (!vendor) return;
    StringIndex vendorIndex = strings_.FindOrAdd(kVendorName, vendor->c_str());
    Entry entry;
    Connections(device, entry);
    CFDictionaryRef services = DictValue(device, "Services");
    if (!services || CFDictionaryGetCount(services) == 0) return;
    CFIndex count = CFDictionaryGetCount(services);
    // Keys and values come out as parallel arrays of borrowed pointers; position i in both belongs
    // to the same service.
    std::vector<const void*> keys(static_cast<std::size_t>(count)), values(static_cast<std::size_t>(count));
    CFDictionaryGetKeysAndValues(services, keys.data(), values.data());
    for (CFIndex i = 0; i < count; ++i) {
      Text name = CopyUTF8(Typed<CFStringRef>(keys[static_cast<std::size_t>(i)], CFStringGetTypeID()));
      CFDictionaryRef service = Typed<CFDictionaryRef>(values[static_cast<std::size_t>(i)], CFDictionaryGetTypeID());
      // One malformed service is passed over without giving up the rest of the device.
      if (!name || !service) continue;
      Service(strings_.FindOrAdd(kServiceName, name->c_str()), service, entry);
    }
    for (int t = 0; t < kConnectionTables; ++t) {
      // A device gets one record per table in which it has services; connections alone are not
      // enough. With USB IDs but only a complete "Internet" service, it gets a record in the IPv4
      // table with no connections, and none in the USB table.
      if (entry.services[t].empty()) continue;
      auto record = std::make_unique<DeviceDescription>();
      record->vendor = vendorIndex;
      record->product = productIndex;
      record->services = entry.services[t];
      record->connections = entry.connections[t];
      library_.tables[t].devices.push_back(std::move(record));
    }
  }

 private:
  // Fills the connection side of the entry. Each part is independent, so a device may have USB
  // IDs, a dot4 interface and a FireWire tool in any combination, the first two sharing the USB
  // table.
  void Connections(CFDictionaryRef device, Entry& entry) {
    long vendorID = 0, productID = 0;
    if (NumberValue(device, "idVendor", vendorID) && NumberValue(device, "idProduct", productID)) {
      auto usb = std::make_unique<USBConnectionInfo>();
      // The cast undoes the signed 16-bit read and restores the bit pattern: a value read as -2
      // becomes 0xFFFE.
      usb->vendorID = static_cast<std::uint16_t>(vendorID);
      usb->productID = static_cast<std::uint16_t>(productID);
      entry.connections[kUSBTable].push_back(library_.tables[kUSBTable].AddConnection(std::move(usb)));
    }
    if (CFDictionaryRef dot4 = DictValue(device, "dot4Interface")) {
      long cls = 0, subclass = 0, protocol = 0, alternate = 0;
      // Class, subclass and protocol are required together; the alternate setting is optional, and
      // without it the field keeps its default.
      if (NumberValue(dot4, "interfaceClass", cls, true) && NumberValue(dot4, "interfaceSubclass", subclass, true) &&
          NumberValue(dot4, "interfaceProtocol", protocol, true)) {
        auto connection = std::make_unique<Dot4ConnectionInfo>();
        connection->interfaceClass = static_cast<std::uint8_t>(cls);
        connection->interfaceSubclass = static_cast<std::uint8_t>(subclass);
        connection->interfaceProtocol = static_cast<std::uint8_t>(protocol);
        if (NumberValue(dot4, "interfaceAlternate", alternate, true)) {
          // Two casts are needed because the field is signed and wider than the byte: a value read
          // as -1 becomes 255 first and is stored as 255, where a single cast would store -1.
          connection->alternate = static_cast<std::int16_t>(static_cast<std::uint8_t>(alternate));
        }
        // The tool path is looked up in the device dictionary, not inside "dot4Interface", but it
        // is used only when the dot4 interface is complete.
        if (Text tool = StringValue(device, "Prelaunch Tool Path")) {
          connection->toolPath = strings_.FindOrAdd(kToolPath, tool->c_str());
        }
        entry.connections[kUSBTable].push_back(library_.tables[kUSBTable].AddConnection(std::move(connection)));
      }
    }
    // For FireWire the tool path is the only thing recorded, so without it there is no connection
    // to add.
    if (Text tool = StringValue(device, "FireWire Prelaunch Tool Path")) {
      auto connection = std::make_unique<FWConnectionInfo>();
      connection->toolPath = strings_.FindOrAdd(kToolPath, tool->c_str());
      entry.connections[kFireWireTable].push_back(library_.tables[kFireWireTable].AddConnection(std::move(connection)));
    }
  }

  // The table takes ownership and the entry keeps just the number. Both use the same `table`,
  // because Device() later pairs the entry's numbers with that very table.
  void Add(int table, std::unique_ptr<ServiceInfo> service, Entry& entry) {
    entry.services[table].push_back(library_.tables[table].AddService(std::move(service)));
  }

  // An IP service from "Service Name", "Protocol" and "Port Number" of `d`.
  bool InternetPart(CFDictionaryRef d, IPServiceInfo& ip) {
    Text protocol = StringValue(d, "Protocol");
    long port = 0;
    // Both required keys are checked before `ip` is changed, so a failed call leaves it as it was.
    if (!protocol || !NumberValue(d, "Port Number", port)) return false;
    ip.ianaProtocol = strings_.FindOrAdd(kText, protocol->c_str());
    ip.port = static_cast<std::uint16_t>(port);
    if (Text service = StringValue(d, "Service Name")) ip.ianaService = strings_.FindOrAdd(kText, service->c_str());
    return true;
  }

  // One service dictionary can give several services: at most one USB-side service chosen by
  // "Preferred Interface", then IP, Bluetooth and FireWire ones, each decided on its own. All
  // carry the same name index.
  void Service(StringIndex name, CFDictionaryRef d, Entry& entry) {
    // Set only by the Dot4 case and copied into the IP services below, so the preferred interface
    // has to be handled before them.
    StringIndex channel = kNoString;
    if (Text preferred = StringValue(d, "Preferred Interface")) {
      if (*preferred == "USB") {
        long values[3] = {0, 0, 0};
        const char* keys[3] = {"USB Interface Class", "USB Interface Subclass", "USB Interface Protocol"};
        bool ok = true;
        for (int i = 0; i < 3; ++i) {
          // 65535 marks a missing number and fails the byte test below, as does anything above
          // 255. Values 7, 1, 2 pass; 7, 1 and a missing protocol leave 65535 in the last place,
          // and no USB service is added.
          values[i] = 65535;
          long v = 0;
          if (NumberValue(d, keys[i], v)) values[i] = static_cast<std::uint16_t>(v);
          ok = ok && values[i] <= 255;
        }
        if (ok) {
          auto usb = std::make_unique<USBServiceInfo>();
          usb->name = name;
          usb->interfaceClass = static_cast<std::uint8_t>(values[0]);
          usb->interfaceSubclass = static_cast<std::uint8_t>(values[1]);
          usb->interfaceProtocol = static_cast<std::uint8_t>(values[2]);
          Add(kUSBTable, std::move(usb), entry);
        }
      } else if (*preferred == "BiDi") {
        long number = 0;
        if (NumberValue(d, "BiDi Channel Number", number)) {
          auto bidi = std::make_unique<BiDiUSBServiceInfo>();
          bidi->name = name;
          bidi->channel = static_cast<std::uint16_t>(number);
          Add(kUSBTable, std::move(bidi), entry);
        }
      } else if (*preferred == "Dot4") {
        if (Text channelName = StringValue(d, "Service Name")) {
          auto dot4 = std::make_unique<Dot4ServiceInfo>();
          dot4->name = name;
          dot4->channelName = channel = strings_.FindOrAdd(kText, channelName->c_str());
          Add(kUSBTable, std::move(dot4), entry);
        }
      }
    }
    CFDictionaryRef rendezvous = DictValue(d, "Rendezvous");
    CFDictionaryRef internet = DictValue(d, "Internet");
    // Either dictionary is enough to start a service, and both fill the same record: the DNS-SD
    // name from one, protocol and port from the other.
    if (rendezvous || internet) {
      auto ip = std::make_unique<IPServiceInfo>();
      ip->name = name;
      ip->ggwChannel = channel;
      if (rendezvous) {
        if (Text dnssd = StringValue(rendezvous, "DNS-SD Service Name")) {
          ip->dnssdName = strings_.FindOrAdd(kText, dnssd->c_str());
        }
      }
      // An incomplete "Internet" part gives no service, whatever the DNS-SD name.
      bool complete = !internet || InternetPart(internet, *ip);
      // A service needs a port or a DNS-SD name to be kept. Port 9100 alone is enough; port 0
      // without a name adds nothing.
      if (complete && (ip->port != 0 || ip->dnssdName != kNoString)) Add(kIPv4Table, std::move(ip), entry);
    }
    if (CFDictionaryRef bt = DictValue(d, "Bluetooth")) {
      long uuid = 0;
      if (NumberValue(bt, "Service UUID", uuid)) {
        auto service = std::make_unique<BTServiceInfo>();
        service->name = name;
        service->profileUUID = static_cast<std::uint16_t>(uuid);
        Add(kBluetoothTable, std::move(service), entry);
      }
    }
    if (CFDictionaryRef fw = DictValue(d, "FireWire")) {
      // This is the FireWire dictionary's own "Preferred Interface", separate from the one read at
      // the top of the service.
      Text preferred = StringValue(fw, "Preferred Interface");
      if (preferred && *preferred == "SBP2") {
        long lun = 0, bidi = 0;
        if (NumberValue(fw, "SBP2LUN", lun)) {
          auto service = std::make_unique<FWServiceInfo>();
          service->name = name;
          service->lun = static_cast<std::uint16_t>(lun);
          // The channel is optional; the LUN alone makes the service.
          if (NumberValue(fw, "BiDi Channel Number", bidi)) service->biDiChannel = static_cast<std::uint16_t>(bidi);
          Add(kFireWireTable, std::move(service), entry);
        }
      } else if (preferred && *preferred == "IP") {
        auto ip = std::make_unique<IPServiceInfo>();
        ip->name = name;
        ip->ggwChannel = channel;
        // Protocol and port stand directly in the FireWire dictionary here, and are required even
        // when a DNS-SD name is given.
        if (InternetPart(fw, *ip)) {
          if (Text dnssd = StringValue(fw, "DNS-SD Service Name")) {
            ip->dnssdName = strings_.FindOrAdd(kText, dnssd->c_str());
          }
          Add(kFireWireTable, std::move(ip), entry);
        }
      }
    }
  }

  // Borrowed: the library must outlive this reader, and `strings_` refers to its string table.
  DeviceDescriptionLibrary& library_;
  StringTable& strings_;
};

}  // namespace

int PlistDescriptionReader::ReadFile(const std::string& path) {
  std::string bytes;
  if (!trvusb::ReadBoundedFile(path, kMaxDescriptionBytes, bytes)) return -1;
  return ReadBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Answers -1 for input that is too long, can't be parsed or has no "Device" array. Bad elements
// inside the array are skipped and the result is still 0.
int PlistDescriptionReader::ReadBytes(const std::uint8_t* bytes, std::size_t length) {
  if (length > kMaxDescriptionBytes) return -1;
  TRVCFOwner<CFDataRef> data(CFDataCreate(nullptr, bytes, static_cast<CFIndex>(length)));
  // This owner keeps the whole tree alive; the dictionaries, arrays and strings used below are
  // borrowed from it.
  TRVCFOwner<CFPropertyListRef> plist(
      data ? CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr) : nullptr);
  CFDictionaryRef root = Typed<CFDictionaryRef>(plist.get(), CFDictionaryGetTypeID());
  CFArrayRef devices = root ? Typed<CFArrayRef>(Value(root, "Device"), CFArrayGetTypeID()) : nullptr;
  if (!devices) return -1;
  PlistReading reading(library_);
  // Devices beyond the limit are ignored without an error.
  CFIndex count = std::min<CFIndex>(CFArrayGetCount(devices), static_cast<CFIndex>(kMaxDevicesPerFile));
  for (CFIndex i = 0; i < count; ++i) {
    if (auto device = Typed<CFDictionaryRef>(CFArrayGetValueAtIndex(devices, i), CFDictionaryGetTypeID())) {
      reading.Device(device);
    }
  }
  return 0;
}

}  // namespace si
