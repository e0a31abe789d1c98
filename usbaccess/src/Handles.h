// The exported handles are the core's objects.
#ifndef TRV_USBACCESS_HANDLES_H
#define TRV_USBACCESS_HANDLES_H

#include <TRVServicesInterface/TRVServicesInterface.h>

#include "Address.h"
#include "AuthObject.h"
#include "Connection.h"
#include "Device.h"
#include "Discovery.h"

#include <new>

namespace si {

inline Address* Core(SIAddressRef h) { return reinterpret_cast<Address*>(h); }
inline Device* Core(SIDeviceRef h) { return reinterpret_cast<Device*>(h); }
inline Connection* Core(SIConnectionRef h) { return reinterpret_cast<Connection*>(h); }
inline USBDiscovery* Core(SIDiscoveryRef h) { return reinterpret_cast<USBDiscovery*>(h); }
inline AuthObject* Core(SIAuthObjectRef h) { return reinterpret_cast<AuthObject*>(h); }

inline SIAddressRef Handle(Address* a) { return reinterpret_cast<SIAddressRef>(a); }
inline SIDeviceRef Handle(Device* d) { return reinterpret_cast<SIDeviceRef>(d); }
inline SIConnectionRef Handle(Connection* c) { return reinterpret_cast<SIConnectionRef>(c); }
inline SIDiscoveryRef Handle(USBDiscovery* d) { return reinterpret_cast<SIDiscoveryRef>(d); }
inline SIAuthObjectRef Handle(AuthObject* a) { return reinterpret_cast<SIAuthObjectRef>(a); }

// Runs a call into the core with what it throws turned into a status
// (`noMemory` when memory ran out, kIOError otherwise): no exception leaves
// the library.
template <class Call>
SIStatus Guarded(SIStatus noMemory, Call&& call) {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    return noMemory;
  } catch (...) {
    return kIOError;
  }
}

}  // namespace si

#endif
