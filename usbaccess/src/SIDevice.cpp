// The device family.
#include "Handles.h"

#include "USBDevice.h"

#include <cstdlib>
#include <cstring>

using namespace si;

namespace {

// Serves the entry points that take a full address string; they differ only in resolveNow and
// auth. *out is written whatever the status, so after a failure it holds the handle of whatever
// CreateDeviceFromAddressString left in device, which starts as null. If that call throws, *out is
// not touched.
SIStatus Create(const char* text, SIDeviceRef* out, bool resolveNow, AuthObject* auth) {
  return Guarded(kIOError, [&] {
    Device* device = nullptr;
    Status status = CreateDeviceFromAddressString(text, &device, resolveNow, auth);
    *out = Handle(device);
    return status;
  });
}

// For addresses whose scheme is fixed by the entry point and passed apart from the text. Unlike
// Create, it writes *out only on kOK, so a failed call leaves the caller's variable as it was.
SIStatus CreateForScheme(const char* scheme, const char* text, AuthObject* auth, SIDeviceRef* out) {
  return Guarded(kIOError, [&] {
    Device* device = nullptr;
    Status status = CreateDeviceForScheme(scheme, text, auth, &device);
    if (status == kOK) *out = Handle(device);
    return status;
  });
}

// The getters resolve the device on first use; a failure there answers nothing.
template <class T, class F>
T Quiet(SIDeviceRef device, T none, F&& f) {
  // A null device and an exception both give the same `none`, so callers cannot tell them apart
  // from a getter that really returned that value.
  if (!device) return none;
  try {
    return f(Core(device));
  } catch (...) {
    return none;
  }
}

}  // namespace

extern "C" {

// Passes resolveNow as false, so the getters below may be the first calls to need the resolved
// device. SIDeviceCreateWithAddress is the same call with true.
SIStatus SIDeviceCreateFromAddressString(const char* addressString, SIDeviceRef* device) {
  if (!addressString || !device) return kBadArgument;
  return Create(addressString, device, false, nullptr);
}

// Passes resolveNow as true, which puts any cost or failure of resolving into this call's status.
SIStatus SIDeviceCreateWithAddress(const char* addressString, SIDeviceRef* device) {
  if (!addressString || !device) return kBadArgument;
  return Create(addressString, device, true, nullptr);
}

// The text is the network address alone; the "socket" scheme is added here.
SIStatus SIDeviceCreateWithNetworkAddress(const char* networkAddress, SIDeviceRef* device) {
  if (!networkAddress || !device) return kBadArgument;
  return CreateForScheme("socket", networkAddress, nullptr, device);
}

SIStatus SIDeviceCreateWithBluetoothAddress(const char* bluetoothAddress, SIDeviceRef* device) {
  if (!bluetoothAddress || !device) return kBadArgument;
  return CreateForScheme("bluetooth", bluetoothAddress, nullptr, device);
}

// auth is required: null is refused with kBadArgument and not read as "no authentication". Callers
// without an auth object use SIDeviceCreateFromAddressString.
SIStatus SIDeviceCreateFromAddressStringWithAuthentication(const char* addressString, SIAuthObjectRef auth,
                                                           SIDeviceRef* device) {
  if (!addressString || !auth || !device) return kBadArgument;
  return Create(addressString, device, false, Core(auth));
}

SIStatus SIDeviceCreateFromAddressWithAuthentication(const char* addressString, SIAuthObjectRef auth,
                                                     SIDeviceRef* device) {
  if (!addressString || !auth || !device) return kBadArgument;
  return Create(addressString, device, true, Core(auth));
}

// The scheme is "socket", as in SIDeviceCreateWithNetworkAddress, but a null auth is refused.
SIStatus SIDeviceCreateFromNetworkAddressWithAuthentication(const char* networkAddress, SIAuthObjectRef auth,
                                                            SIDeviceRef* device) {
  if (!networkAddress || !auth || !device) return kBadArgument;
  return CreateForScheme("socket", networkAddress, Core(auth), device);
}

// As with connections, an exception from the destructor is dropped because there is no status to
// carry it.
void SIDeviceRelease(SIDeviceRef device) {
  try {
    delete Core(device);
  } catch (...) {
  }
}

const char* SIDeviceGetUserFriendlyName(SIDeviceRef device) {
  // The type has to be spelled out: deduced from nullptr, T would be std::nullptr_t and could not
  // hold the returned text.
  return Quiet<const char*>(device, nullptr, [](Device* d) { return d->FriendlyName(); });
}
const char* SIDeviceGetVendorName(SIDeviceRef device) {
  return Quiet<const char*>(device, nullptr, [](Device* d) { return d->VendorName(); });
}
const char* SIDeviceGetModelName(SIDeviceRef device) {
  return Quiet<const char*>(device, nullptr, [](Device* d) { return d->ModelName(); });
}

uint32_t SIDeviceGetConnectionType(SIDeviceRef device) {
  // Here T deduced from the plain 0 would be int, so uint32_t is named. 0 is the answer for a null
  // device or a failure.
  return Quiet<uint32_t>(device, 0, [](Device* d) { return d->ConnectionType(); });
}

SIAddressRef SIDeviceGetAddress(SIDeviceRef device) { return device ? Handle(Core(device)->GetAddress()) : nullptr; }

char* SIDeviceCopyResolvedNetworkAddress(SIDeviceRef) { return nullptr; }

// The caller owns the returned text and gives it back through SIDeviceReleaseString. Null means a
// null device, no ID, no memory or an exception.
char* SIDeviceCopyDeviceIDString(SIDeviceRef device) {
  if (!device) return nullptr;
  try {
    Text id = Core(device)->CopyDeviceID();
    if (!id) return nullptr;
    // One byte more than size() makes room for the terminating zero, which memcpy takes along from
    // c_str(): an ID of 5 characters needs 6 bytes.
    char* copy = static_cast<char*>(std::malloc(id->size() + 1));
    if (copy) std::memcpy(copy, id->c_str(), id->size() + 1);
    return copy;
  } catch (...) {
    return nullptr;
  }
}

// Pairs with the malloc in SIDeviceCopyDeviceIDString, so strings from other allocators must not
// come here. Null is allowed, since free ignores it.
void SIDeviceReleaseString(char* string) { std::free(string); }

const char* SIDeviceGetAddressString(SIDeviceRef device) { return device ? Core(device)->AddressString() : nullptr; }

SIAuthObjectRef SIDeviceGetAuthObject(SIDeviceRef device) {
  return device ? Handle(Core(device)->GetAuthObject()) : nullptr;
}

// Takes no device and always reports kOK; SIDeviceIsEnabledGenericDeviceSupport reads the setting
// back.
SIStatus SIDeviceEnableGenericDeviceSupport(void) {
  EnableGenericDeviceSupport();
  return kOK;
}

Boolean SIDeviceIsEnabledGenericDeviceSupport(void) { return GenericDeviceSupport(); }

// False also covers a null device and an exception from IsGeneric, so it does not prove that the
// device is a specific one.
Boolean SIDeviceIsGenericDevice(SIDeviceRef device) {
  try {
    return device && Core(device)->IsGeneric();
  } catch (...) {
    return false;
  }
}

}  // extern "C"
