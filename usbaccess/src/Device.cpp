/*
 * Turns an address string into a device whose back-end is checked against the names the printer
 * itself reports. The address is parsed or built from a URI, a provider is created for it, and the
 * device ID read through that provider must name the same vendor and model. The accessors here run
 * this check on first use and its outcome is kept. The factory functions defer the check, run it
 * at once, or skip it for names the caller supplies.
 */
#include "Device.h"

#include "AddressPlugIns.h"
#include "AuthObject.h"

#include <DeviceID/DMDeviceID.h>

#include <cstdlib>
#include <new>

namespace si {
namespace {

// Takes over a malloc'd string: the text is copied and the original freed, so the caller must not
// touch it again. Null becomes an absent Text.
Text Adopt(char* text) {
  if (!text) return std::nullopt;
  std::string copy(text);
  std::free(text);
  return copy;
}

}  // namespace

Device::~Device() {
  // The back-end goes first because it may have been created with auth_, whose reference is given
  // up afterwards.
  backEnd_.reset();
  if (auth_) auth_->Release();
}

Status Device::Resolve() {
  // A failure is as final as a success: later calls get the stored status and the printer is not
  // asked again.
  if (state_ != kUnresolved) return status_;
  // A device created without resolving may already hold its address and back-end; one whose text
  // did not parse has neither, and its address is built from the URI here.
  if (!backEnd_) {
    if (!address_) {
      address_ = CreateAddressFromURI(Lent(addressString_), auth_);
      if (!address_) {
        state_ = kResolveFailed;
        status_ = kBadAddress;
        return status_;
      }
    }
    Status status = CreateDeviceProvider(address_.get(), auth_, backEnd_);
    if (status != kOK) {
      state_ = kResolveFailed;
      status_ = status;
      return status;
    }
  }
  Text id = backEnd_->CopyDeviceID();
  if (id) {
    char *model = nullptr, *manufacturer = nullptr, *description = nullptr;
    ParseDeviceStatusString(id->c_str(), &model, &manufacturer, &description);
    model_ = Adopt(model);
    vendor_ = Adopt(manufacturer);
    friendly_ = Adopt(description);
  }
  Address* address = backEnd_->GetAddress();
  if (vendor_ && model_ && SameName(vendor_, address->VendorName()) && SameName(model_, address->ProductName())) {
    state_ = kResolved;
    status_ = kOK;
    return kOK;
  }
  // A missing device ID leaves the names unset and ends here too. After a mismatch the reported
  // names stay set, so VendorName() and ModelName() still answer them although the back-end is
  // gone.
  backEnd_.reset();
  state_ = kResolveFailed;
  status_ = kBadAddress;
  return status_;
}

DeviceProvider* Device::GetBackEnd() {
  if (state_ == kUnresolved) Resolve();
  return state_ == kResolved ? backEnd_.get() : nullptr;
}

// Marks the device resolved without reading its device ID: the caller's names are taken as they
// are. A device that already has an address string is refused, so this works only on a fresh one.
Status Device::InitResolved(std::unique_ptr<Address> address, const char* vendor, const char* model,
                            const char* friendly) {
  if (addressString_) return kIOError;
  if (!address || !vendor || !model) return kBadArgument;
  state_ = kResolved;
  address_ = std::move(address);
  addressString_ = address_->AddressString();
  Status status = CreateDeviceProvider(address_.get(), nullptr, backEnd_);
  if (status != kOK) {
    state_ = kResolveFailed;
    status_ = status;
    return status;
  }
  vendor_ = std::string(vendor);
  model_ = std::string(model);
  if (friendly) friendly_ = std::string(friendly);
  return kOK;
}

const char* Device::VendorName() {
  if (state_ == kUnresolved) Resolve();
  if (vendor_) return vendor_->c_str();
  return address_ ? Lent(address_->VendorName()) : nullptr;
}

const char* Device::ModelName() {
  if (state_ == kUnresolved) Resolve();
  if (model_) return model_->c_str();
  return address_ ? Lent(address_->ProductName()) : nullptr;
}

const char* Device::FriendlyName() {
  if (state_ == kUnresolved) Resolve();
  return friendly_ ? friendly_->c_str() : ModelName();
}

std::uint32_t Device::ConnectionType() {
  if (state_ == kUnresolved) Resolve();
  return state_ == kResolved ? backEnd_->GetConnectionType() : 0;
}

Text Device::CopyDeviceID() {
  if (state_ == kUnresolved) Resolve();
  return state_ == kResolved ? backEnd_->CopyDeviceID() : std::nullopt;
}

bool Device::IsGeneric() {
  DeviceProvider* backEnd = GetBackEnd();
  return backEnd && backEnd->IsGenericDevice();
}

Status Device::CreateConnection(const char* serviceName, Connection** out) {
  if (state_ == kUnresolved) Resolve();
  if (state_ != kResolved) return status_;
  return backEnd_->OpenConnection(serviceName, this, out);
}

Status CreateDeviceFromAddressString(const char* text, Device** out, bool resolveNow, AuthObject* auth) {
  if (!text || !out) {
    // The reference came with the call, and no device exists yet whose destructor would release
    // it.
    if (auth) auth->Release();
    return kBadArgument;
  }
  *out = nullptr;
  std::unique_ptr<Device> device(new (std::nothrow) Device);
  if (!device) {
    if (auth) auth->Release();
    return kNoMemory;
  }
  device->auth_ = auth;
  device->addressString_ = std::string(text);
  Address* parsed = nullptr;
  Status parse = CreateAddressFromString(text, &parsed);
  device->address_.reset(parsed);
  // Text that parses gets its back-end now; text that only looks like a URI is accepted as it
  // stands and becomes an address in the first Resolve().
  if (!resolveNow) {
    if (parse == kOK) {
      Status status = CreateDeviceProvider(device->address_.get(), auth, device->backEnd_);
      if (status != kOK) return status;
    } else if (!LooksLikeURI(text)) {
      return parse;
    }
    *out = device.release();
    return kOK;
  }
  Status status = device->Resolve();
  if (status != kOK) return status;
  *out = device.release();
  return kOK;
}

Status CreateDeviceForScheme(const char* scheme, const char* text, AuthObject* auth, Device** out) {
  if (!scheme || !text || !out) {
    if (auth) auth->Release();
    return kBadArgument;
  }
  std::string uri = std::string(scheme) + "://" + text;
  Status status = CreateDeviceFromAddressString(uri.c_str(), out, true, auth);
  if (status != kOK) return status;
  Device* device = *out;
  if (!device->address_ || !device->address_->AddressString()) {
    delete device;
    *out = nullptr;
    return kIOError;
  }
  device->addressString_ = device->address_->AddressString();
  return kOK;
}

Device* CreateResolvedDevice(const char* serial, const char* vendor, const char* model, const char* friendly) {
  if (!serial || !vendor || !model) return nullptr;
  auto address = std::make_unique<USBAddress>();
  if (address->SetNames(vendor, model, serial) != kOK) return nullptr;
  auto device = std::make_unique<Device>();
  if (device->InitResolved(std::move(address), vendor, model, friendly) != kOK) return nullptr;
  return device.release();
}

bool IsValidDeviceID(CFStringRef deviceID) {
  if (!deviceID) return false;
  // Each field may stand under its short or long key, and one missing field is enough to refuse:
  // an ID with MFG: and MDL: but no command set fails.
  const CFStringRef fields[][2] = {{CFSTR("CMD:"), CFSTR("COMMAND SET:")},
                                   {CFSTR("MDL:"), CFSTR("MODEL:")},
                                   {CFSTR("MFG:"), CFSTR("MANUFACTURER:")}};
  for (const auto& keys : fields) {
    CFStringRef value = DeviceIDCreateValueList(deviceID, keys[0], keys[1]);
    if (!value) return false;
    CFRelease(value);
  }
  return true;
}

}  // namespace si
