// The address family.
#include "Handles.h"

#include <new>

using namespace si;

extern "C" {

// The handle is written whatever status comes back, so it is null when creation fails without
// making an address.
SIStatus SIAddressCreateFromAddressString(const char* addressString, SIAddressRef* address) {
  if (!addressString || !address) return kBadAddress;
  return Guarded(kNoMemory, [&] {
    Address* made = nullptr;
    Status status = CreateAddressFromString(addressString, &made);
    *address = Handle(made);
    return status;
  });
}

// Unlike the string form, this reports a failed allocation as kBadAddress, the same code as for a
// null argument.
SIStatus SIAddressCreateUSBAddress(const char* vendor, const char* product, const char* serial, SIAddressRef* address) {
  if (!vendor || !product || !serial || !address) return kBadAddress;
  try {
    auto* made = new (std::nothrow) USBAddress;
    if (!made) return kBadAddress;
    Status status = made->SetNames(vendor, product, serial);
    if (status != kOK) {
      // The object is still owned here until its handle is given out, so a refused name must free
      // it.
      delete made;
      return status;
    }
    *address = Handle(made);
    return kOK;
  } catch (const std::bad_alloc&) {
    return kBadAddress;
  } catch (...) {
    return kIOError;
  }
}

// These three kinds can't be created: the arguments are ignored and the caller's handle stays
// untouched.
SIStatus SIAddressCreateNetworkAddress(const void*, SIAddressRef*) { return kNotSupported; }
SIStatus SIAddressCreateBluetoothAddress(const void*, SIAddressRef*) { return kNotSupported; }
SIStatus SIAddressCreateFireWireAddress(const void*, SIAddressRef*) { return kNotSupported; }

void SIAddressRelease(SIAddressRef address) {
  try {
    delete Core(address);
  } catch (...) {
  }
}

uint32_t SIAddressGetType(SIAddressRef address) {
  return address ? static_cast<uint32_t>(Core(address)->GetType()) : 0u;
}

// A null handle and a null string give different codes, with the handle checked first.
SIStatus SIAddressSetAddressString(SIAddressRef address, const char* addressString) {
  if (!address) return kBadAddress;
  if (!addressString) return kBadArgument;
  return Guarded(kNoMemory, [&] { return Core(address)->SetAddressString(addressString); });
}

SIStatus SIAddressSetAddressStringCF(SIAddressRef address, CFStringRef addressString) {
  if (!address) return kBadAddress;
  if (!addressString) return kBadArgument;
  return Guarded(kNoMemory, [&] { return Core(address)->SetAddressStringCF(addressString); });
}

const char* SIAddressGetVendorName(SIAddressRef address) {
  return address ? Lent(Core(address)->VendorName()) : nullptr;
}

const char* SIAddressGetProductName(SIAddressRef address) {
  return address ? Lent(Core(address)->ProductName()) : nullptr;
}

const char* SIAddressGetAddressString(SIAddressRef address) {
  return address ? Lent(Core(address)->AddressString()) : nullptr;
}

const char* SIAddressGetSerialNumber(SIAddressRef address) {
  // The type check must come before the downcast below, which is valid only for a USB address;
  // other kinds answer null.
  if (!address || Core(address)->GetType() != kUSBAddressType) return nullptr;
  return Lent(static_cast<USBAddress*>(Core(address))->SerialNumber());
}

// Counterparts of the unsupported creators: they answer null even for a valid handle.
const void* SIAddressGetNetworkAddress(SIAddressRef) { return nullptr; }
const void* SIAddressGetBluetoothAddress(SIAddressRef) { return nullptr; }
const void* SIAddressGetFireWireGUID(SIAddressRef) { return nullptr; }

}  // extern "C"
