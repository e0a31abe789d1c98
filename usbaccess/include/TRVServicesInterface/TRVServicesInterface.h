/*
 * The device-access library: printers found and reached through plain
 * functions in five families (addresses, devices, connections to a named
 * service of a device, discovery, authentication keys). Handles are opaque;
 * every function answers a result code or a lent value, and no exception
 * leaves the library.
 *
 * Codes of the address, device and connection families: 0 success, -1 no
 * candidate service could be opened, -3 no memory, -12 bad argument, -14
 * time-out, -21 I/O error or wrong state, -23 no such service, -25 not
 * open, -26 no pipe in that direction, -27 not supported, -32 bad address.
 * Discovery: 0, 1 failure, 2 null handle, 4 unsupported type, 5 no such
 * service, 6 bad argument, 7 not supported, 11 already started, 12 not
 * started, 13 no such parameter. Authentication: 0, 1 bad argument or
 * missing key or small buffer, 2 key type out of range, 3 no object, 4 lock
 * or storage failure.
 */
#ifndef TRV_SERVICESINTERFACE_H
#define TRV_SERVICESINTERFACE_H

#include <stdint.h>

#include <CoreFoundation/CoreFoundation.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SI_EXPORT __attribute__((visibility("default")))

typedef struct SIAddressOpaque* SIAddressRef;
typedef struct SIDeviceOpaque* SIDeviceRef;
typedef struct SIConnectionOpaque* SIConnectionRef;
typedef struct SIDiscoveryOpaque* SIDiscoveryRef;
typedef struct SIAuthObjectOpaque* SIAuthObjectRef;

typedef int32_t SIStatus;
typedef uint32_t SIDiscoveryStatus;
typedef uint32_t SIAuthStatus;

enum { kSIAddressTypeUSB = 1, kSIConnectionTypeUSB = 1, kSIDiscoveryTypeUSB = 0 };
/* Flags of a discovery callback. */
enum { kSIDeviceFound = 0, kSIDeviceRemoved = 1, kSIDeviceGeneric = 4 };

typedef struct SIDiscoveryScope {
  const char* name;
  uint32_t reserved[3];
} SIDiscoveryScope;

/* The client owns `device` and releases it. The result is ignored. */
typedef int32_t (*SIDiscoveryCallback)(SIDiscoveryRef discovery, const char* serviceName, SIDeviceRef device,
                                       uint32_t flags, void* context);

SI_EXPORT extern const char* const kDiscoveryParameterMulticastTTL;
SI_EXPORT extern const SIDiscoveryScope kDiscoveryScopeDefault;

/* Addresses. */
SI_EXPORT SIStatus SIAddressCreateFromAddressString(const char* addressString, SIAddressRef* address);
SI_EXPORT SIStatus SIAddressCreateUSBAddress(const char* vendor, const char* product, const char* serial,
                                             SIAddressRef* address);
SI_EXPORT SIStatus SIAddressCreateNetworkAddress(const void* unused, SIAddressRef* address);
SI_EXPORT SIStatus SIAddressCreateBluetoothAddress(const void* unused, SIAddressRef* address);
SI_EXPORT SIStatus SIAddressCreateFireWireAddress(const void* unused, SIAddressRef* address);
SI_EXPORT void SIAddressRelease(SIAddressRef address);
SI_EXPORT uint32_t SIAddressGetType(SIAddressRef address);
SI_EXPORT SIStatus SIAddressSetAddressString(SIAddressRef address, const char* addressString);
SI_EXPORT SIStatus SIAddressSetAddressStringCF(SIAddressRef address, CFStringRef addressString);
SI_EXPORT const char* SIAddressGetVendorName(SIAddressRef address);
SI_EXPORT const char* SIAddressGetProductName(SIAddressRef address);
SI_EXPORT const char* SIAddressGetAddressString(SIAddressRef address);
SI_EXPORT const char* SIAddressGetSerialNumber(SIAddressRef address);
SI_EXPORT const void* SIAddressGetNetworkAddress(SIAddressRef address);
SI_EXPORT const void* SIAddressGetBluetoothAddress(SIAddressRef address);
SI_EXPORT const void* SIAddressGetFireWireGUID(SIAddressRef address);

/* Devices. */
SI_EXPORT SIStatus SIDeviceCreateFromAddressString(const char* addressString, SIDeviceRef* device);
SI_EXPORT SIStatus SIDeviceCreateWithAddress(const char* addressString, SIDeviceRef* device);
SI_EXPORT SIStatus SIDeviceCreateWithNetworkAddress(const char* networkAddress, SIDeviceRef* device);
SI_EXPORT SIStatus SIDeviceCreateWithBluetoothAddress(const char* bluetoothAddress, SIDeviceRef* device);
SI_EXPORT SIStatus SIDeviceCreateFromAddressStringWithAuthentication(const char* addressString, SIAuthObjectRef auth,
                                                                     SIDeviceRef* device);
SI_EXPORT SIStatus SIDeviceCreateFromAddressWithAuthentication(const char* addressString, SIAuthObjectRef auth,
                                                               SIDeviceRef* device);
SI_EXPORT SIStatus SIDeviceCreateFromNetworkAddressWithAuthentication(const char* networkAddress, SIAuthObjectRef auth,
                                                                      SIDeviceRef* device);
SI_EXPORT void SIDeviceRelease(SIDeviceRef device);
SI_EXPORT const char* SIDeviceGetUserFriendlyName(SIDeviceRef device);
SI_EXPORT const char* SIDeviceGetVendorName(SIDeviceRef device);
SI_EXPORT const char* SIDeviceGetModelName(SIDeviceRef device);
SI_EXPORT uint32_t SIDeviceGetConnectionType(SIDeviceRef device);
SI_EXPORT SIAddressRef SIDeviceGetAddress(SIDeviceRef device);
SI_EXPORT char* SIDeviceCopyResolvedNetworkAddress(SIDeviceRef device);
SI_EXPORT char* SIDeviceCopyDeviceIDString(SIDeviceRef device);
SI_EXPORT void SIDeviceReleaseString(char* string);
SI_EXPORT const char* SIDeviceGetAddressString(SIDeviceRef device);
SI_EXPORT SIAuthObjectRef SIDeviceGetAuthObject(SIDeviceRef device);
SI_EXPORT SIStatus SIDeviceEnableGenericDeviceSupport(void);
SI_EXPORT Boolean SIDeviceIsEnabledGenericDeviceSupport(void);
SI_EXPORT Boolean SIDeviceIsGenericDevice(SIDeviceRef device);

/* Connections. */
SI_EXPORT SIStatus SIConnectionCreate(SIDeviceRef device, const char* serviceName, SIConnectionRef* connection);
SI_EXPORT void SIConnectionRelease(SIConnectionRef connection);
SI_EXPORT SIStatus SIConnectionOpen(SIConnectionRef connection);
SI_EXPORT SIStatus SIConnectionClose(SIConnectionRef connection);
SI_EXPORT Boolean SIConnectionIsOpen(SIConnectionRef connection);
/* readAll non-zero fills the whole count; timeout in microseconds, -1 none. */
SI_EXPORT SIStatus SIConnectionRead(SIConnectionRef connection, void* buffer, uint32_t* count, uint32_t readAll,
                                    int32_t timeoutMicroseconds);
SI_EXPORT SIStatus SIConnectionWrite(SIConnectionRef connection, const void* buffer, uint32_t* count);
SI_EXPORT uint16_t SIConnectionGetMaxReadPacketSize(SIConnectionRef connection);
SI_EXPORT uint16_t SIConnectionGetMaxWritePacketSize(SIConnectionRef connection);
SI_EXPORT const char* SIConnectionGetServiceName(SIConnectionRef connection);
SI_EXPORT SIDeviceRef SIConnectionGetDevice(SIConnectionRef connection);

/* Discovery. */
SI_EXPORT SIDiscoveryStatus SIDiscoveryCreate(uint32_t type, SIDiscoveryRef* discovery);
SI_EXPORT SIDiscoveryStatus SIDiscoveryDestroy(SIDiscoveryRef discovery);
SI_EXPORT SIDiscoveryStatus SIDiscoveryStartScopeSearch(SIDiscoveryRef discovery, uint32_t value1, uint32_t value2);
SI_EXPORT SIDiscoveryStatus SIDiscoveryStopScopeSearch(SIDiscoveryRef discovery);
SI_EXPORT SIDiscoveryStatus SIDiscoveryStartServiceDiscovery(SIDiscoveryRef discovery, const SIDiscoveryScope* scope,
                                                             const char* serviceName, SIDiscoveryCallback callback,
                                                             void* context);
SI_EXPORT SIDiscoveryStatus SIDiscoveryStopServiceDiscovery(SIDiscoveryRef discovery);
SI_EXPORT SIDiscoveryStatus SIDiscoveryGetParameter(SIDiscoveryRef discovery, const char* key, void** value);
SI_EXPORT SIDiscoveryStatus SIDiscoverySetParameter(SIDiscoveryRef discovery, const char* key, void* value);
SI_EXPORT char* SIDiscoveryScopeCopyName(const SIDiscoveryScope* scope);

/* Authentication objects. */
SI_EXPORT SIAuthStatus SIAuthObjectCreate(SIAuthObjectRef* object);
SI_EXPORT SIAuthStatus SIAuthObjectRetain(SIAuthObjectRef object);
SI_EXPORT SIAuthStatus SIAuthObjectRelease(SIAuthObjectRef object);
SI_EXPORT SIAuthStatus SIAuthObjectAddKey(SIAuthObjectRef object, uint32_t type, const void* key, uint32_t length);
SI_EXPORT SIAuthStatus SIAuthObjectGetKey(SIAuthObjectRef object, uint32_t type, void* buffer, uint32_t* length);

#ifdef __cplusplus
}
#endif

#endif
