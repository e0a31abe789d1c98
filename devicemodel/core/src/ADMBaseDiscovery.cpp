// The discovery engine's default parameter table.
#include <Core/DMDiscovery.h>

#include <Core/DMServiceURI.h>

#include <CFOwner.h>

#include <initializer_list>
#include <mutex>

namespace {

// Builds, on first use, one table shared by the whole process that maps each of four connection
// types to the list of parameter names belonging to it.
CFArrayRef NewNameList(std::initializer_list<CFStringRef> names) {
  return CFArrayCreate(nullptr, reinterpret_cast<const void**>(const_cast<CFStringRef*>(names.begin())),
                       static_cast<CFIndex>(names.size()), &kCFTypeArrayCallBacks);
}

}  // namespace

CFDictionaryRef ADMBaseDiscovery::connectionTypeToParametersMap() {
  static std::once_flag once;
  static CFDictionaryRef map = nullptr;
  // Threads that arrive together wait here until one of them has filled the table.
  std::call_once(once, [] {
    CFMutableDictionaryRef table =
        CFDictionaryCreateMutable(nullptr, 4, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    // Each row owns its new array; the table retains it on insertion, so the rows can release
    // theirs when the block ends.
    const struct {
      CFStringRef type;
      __CFOwner<CFArrayRef> names;
    } rows[] = {
        {kRendezvousConnectionType, __CFOwner<CFArrayRef>(NewNameList({kDeviceNameProp, kSerialNumberParam}))},
        {kQVIPConnectionType, __CFOwner<CFArrayRef>(NewNameList({kDeviceNameProp, kSerialNumberParam,
                                                                  kInterfaceNumberParam, kMACAddressParam}))},
        {kSocketConnectionType, __CFOwner<CFArrayRef>(NewNameList({kDeviceNameProp, kSerialNumberParam}))},
        {kBluetoothConnectionType, __CFOwner<CFArrayRef>(NewNameList({kDeviceNameProp, kMACAddressParam}))},
    };
    for (const auto& row : rows) CFDictionarySetValue(table, row.type, row.names.get());
    // Never released, so the map stays valid for the life of the process and callers only borrow
    // it.
    map = table;
  });
  return map;
}
