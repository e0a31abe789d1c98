/*
 * Ties a usb address to a printer model and then to a device on the bus. Attach runs first and
 * settles how later calls behave: it either stores the IDs of a described model or marks the
 * object generic. FindDevice picks the device by that choice, asking the bus on each call, and
 * CopyDeviceID, ListDot4Interfaces and the generic path of GetServices build on it. The latter two
 * keep from the library's usb table only what that device has.
 */
#include "USBDevice.h"

#include "USBRequests.h"

#include <DeviceID/DMDeviceID.h>

#include <atomic>

namespace si {
namespace {

std::atomic<bool> gGeneric{true};

}  // namespace

bool GenericDeviceSupport() { return gGeneric.load(); }
void EnableGenericDeviceSupport() { gGeneric.store(true); }

// An object attaches once: attached_ is set as soon as the base class accepts the address, so a
// second call gets kIOError whatever the lookup gave. Generic support is tried only when the
// library has no entry for the product and vendor.
Status USBDevice::Attach(Address* address, AuthObject* auth) {
  if (attached_) return kIOError;
  Status status = DeviceProvider::Attach(address, auth);
  if (status != kOK) return status;
  attached_ = true;
  auto library = DeviceDescriptionLibrary::Shared();
  if (!library) return kIOError;
  const DeviceDescription* device =
      library->FindDevice(kUSBTable, Lent(address->ProductName()), Lent(address->VendorName()));
  if (device) {
    // A description's connections are indexes into the usb table. Only the first counts here, and
    // it must be a USBConnectionInfo, since FindDevice compares its IDs; a model without
    // connections gets kIOError.
    const ConnectionInfo* first =
        device->connections.empty()
            ? nullptr
            : library->tables[kUSBTable].connections[static_cast<std::size_t>(device->connections[0])].get();
    const auto* usb = dynamic_cast<const USBConnectionInfo*>(first);
    if (!usb) return kIOError;
    vendorID_ = usb->vendorID;
    productID_ = usb->productID;
    return kOK;
  }
  if (!GenericDeviceSupport()) return kNoSuchService;
  if (library->FindString(kVendorName, Lent(address->VendorName())) != kNoString ||
      library->FindString(kVendorName, "*") != kNoString) {
    generic_ = true;
    return kOK;
  }
  return kNoSuchService;
}

std::shared_ptr<trvusb::USBDeviceHandle> USBDevice::FindDevice(Text* deviceID) {
  if (deviceID) deviceID->reset();
  auto* address = dynamic_cast<USBAddress*>(address_);
  if (!address) return nullptr;
  const Text& serial = address->SerialNumber();
  // The first match ends the search. An address without a serial number matches nothing, as each
  // branch demands one equal to the device's.
  for (const auto& device : trvusb::USBBus::Shared().Devices()) {
    const trvusb::DeviceDescriptor& d = device->Descriptor();
    Text id;
    bool match = false;
    if (generic_) {
      Text manufacturer = d.manufacturerIndex ? CopyUSBStringDescriptor(*device, d.manufacturerIndex) : std::nullopt;
      Text product = d.productIndex ? CopyUSBStringDescriptor(*device, d.productIndex) : std::nullopt;
      Text number = d.serialIndex ? CopyUSBStringDescriptor(*device, d.serialIndex) : std::nullopt;
      // The device ID costs further requests, so it is read only when a string is missing, and it
      // fills just the gaps: strings the device did give are kept.
      if (!manufacturer || !product || !number) {
        id = GetDeviceIDOverUSB(*device);
        if (!manufacturer) manufacturer = DeviceIDValue(id, "MANUFACTURER:", "MFG:");
        if (!product) product = DeviceIDValue(id, "MODEL:", "MDL:");
        if (!number) number = DeviceIDValue(id, "SERN:", "SN:");
      }
      match = manufacturer && product && number && SameName(manufacturer, address->VendorName()) &&
              SameName(product, address->ProductName()) && serial && *number == *serial;
    } else if (d.vendorID == vendorID_ && d.productID == productID_) {
      Text number = d.serialIndex ? CopyUSBStringDescriptor(*device, d.serialIndex) : std::nullopt;
      // A serial number from the descriptor is final: if it differs, the device is passed over.
      // The device ID decides only when there is no serial string or reading it failed.
      if (d.serialIndex && number) {
        match = serial && *number == *serial;
      } else {
        id = GetDeviceIDOverUSB(*device);
        Text fromID = DeviceIDValue(id, "SERN:", "SN:");
        match = fromID && serial && *fromID == *serial;
      }
    }
    if (match) {
      if (deviceID) *deviceID = std::move(id);
      return device;
    }
  }
  return nullptr;
}

Text USBDevice::CopyDeviceID() {
  if (!address_) return std::nullopt;
  Text id;
  auto device = FindDevice(&id);
  if (!device) return std::nullopt;
  // A match made from descriptors alone leaves id empty, so it is read here.
  if (!id) id = GetDeviceIDOverUSB(*device);
  return id;
}

Status USBDevice::GetServices(const char* serviceName, ServiceList& list) {
  auto library = DeviceDescriptionLibrary::Shared();
  if (!library) return kIOError;
  list.library = library;
  // A described model gets its service from the library without a look at the bus; finding none is
  // still kOK.
  if (!generic_) {
    const DeviceDescription* device =
        library->FindDevice(kUSBTable, Lent(address_->ProductName()), Lent(address_->VendorName()));
    const ServiceInfo* service = library->FindDeviceService(kUSBTable, device, serviceName);
    if (device && service) list.services.push_back(service);
    return kOK;
  }
  library->CollectServices(kUSBTable, serviceName, true, list.services);
  if (list.services.empty()) return kOK;
  auto device = FindDevice(nullptr);
  if (!device) {
    list.services.clear();
    return kIOError;
  }
  Text id;
  bool idRead = false;
  int dot4Answer = -1;  // -1: no 1284.4 service met yet
  std::vector<const ServiceInfo*> kept;
  for (const ServiceInfo* service : list.services) {
    bool keep = false;
    if (const auto* usb = dynamic_cast<const USBServiceInfo*>(service)) {
      keep = HasUSBInterface(*device, usb->interfaceClass, usb->interfaceSubclass);
    } else if (const auto* bidi = dynamic_cast<const BiDiUSBServiceInfo*>(service)) {
      // idRead, not id, tells whether the printer was asked, so a failed read is not repeated for
      // each bidirectional service.
      if (!idRead) {
        id = GetDeviceIDOverUSB(*device);
        idRead = true;
      }
      keep = id && CheckBiDiChannelExists(id->c_str(), bidi->channel) != 0;
    } else if (dot4Answer < 0 && dynamic_cast<const Dot4ServiceInfo*>(service)) {
      // Set to 0 first, so a search without a hit stands as a no and is not repeated for later
      // services.
      dot4Answer = 0;
      for (const auto& connection : library->tables[kUSBTable].connections) {
        if (connection->identifier == kNoString) break;
        const auto* dot4 = dynamic_cast<const Dot4ConnectionInfo*>(connection.get());
        if (dot4 && HasUSBInterface(*device, dot4->interfaceClass, dot4->interfaceSubclass)) {
          dot4Answer = 1;
          break;
        }
      }
      keep = dot4Answer == 1;
    } else {
      keep = dot4Answer == 1;  // after the first 1284.4 service, the others take its answer
    }
    if (keep) kept.push_back(service);
  }
  list.services = std::move(kept);
  return kOK;
}

int USBDevice::ListDot4Interfaces(USBDeviceIDs* ids, std::vector<Dot4Interface>* list) {
  if (!ids || !list) return -1;
  auto device = FindDevice(nullptr);
  auto library = DeviceDescriptionLibrary::Shared();
  if (!device || !library) return -1;
  ids->vendorID = device->Descriptor().vendorID;
  ids->productID = device->Descriptor().productID;
  ids->locationID = device->LocationID();
  // Entries are appended, so success means growth: a list that came with 2 entries and still has 2
  // answers -1, though the IDs are filled by then.
  std::size_t before = list->size();
  for (const auto& connection : library->tables[kUSBTable].connections) {
    if (connection->identifier == kNoString) break;
    const auto* dot4 = dynamic_cast<const Dot4ConnectionInfo*>(connection.get());
    if (dot4 && HasUSBInterface(*device, dot4->interfaceClass, dot4->interfaceSubclass)) {
      list->push_back({dot4->interfaceClass, dot4->interfaceSubclass, dot4->interfaceProtocol, dot4->alternate});
    }
  }
  return list->size() > before ? 0 : -1;
}

}  // namespace si
