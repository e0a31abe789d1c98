// Reading the simulated bus's scenario (format in README.md).
#include "SimulatedScenario.h"

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <usb/BoundedFile.h>

#include "CFStringText.h"

namespace trvusb {
namespace {

// The result is borrowed from the dictionary: do not release it, and use it only while the
// dictionary lives. Null means that the key is absent.
CFTypeRef Value(CFDictionaryRef dict, const char* key) {
  TRVCFOwner<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
  return k ? CFDictionaryGetValue(dict, k.get()) : nullptr;
}

// A number of the dictionary within [min, max]; false with `error` set when
// it is present and wrong; `out` unchanged when absent.
bool Number(CFDictionaryRef dict, const char* key, long long min, long long max, long long& out, std::string& error) {
  CFTypeRef value = Value(dict, key);
  if (!value) return true;
  long long n = 0;
  // The type is tested before the cast. The number is read into a local, so a refused value leaves
  // the caller's default in place.
  if (CFGetTypeID(value) != CFNumberGetTypeID() ||
      !CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberLongLongType, &n) || n < min || n > max) {
    error = std::string("\"") + key + "\" must be a number from " + std::to_string(min) + " to " + std::to_string(max);
    return false;
  }
  out = n;
  return true;
}

// The UTF-8 bytes of a string; false for another type or bad text.
bool StringText(CFTypeRef value, std::string& out) {
  if (!value || CFGetTypeID(value) != CFStringGetTypeID()) return false;
  return cftext::CString(static_cast<CFStringRef>(value), out);
}

// An absent key is a success that leaves `out` as it was, so a caller that must tell absent from
// present has to look up the key itself.
bool Text(CFDictionaryRef dict, const char* key, std::string& out, std::string& error) {
  CFTypeRef value = Value(dict, key);
  if (!value) return true;
  if (!StringText(value, out)) {
    error = std::string("\"") + key + "\" must be a UTF-8 string";
    return false;
  }
  return true;
}

// Copies the data, replacing what `out` held. False sets no error: callers take it to mean that
// the key offers no bytes and go on to another one.
bool Bytes(CFTypeRef value, std::vector<std::uint8_t>& out) {
  if (!value || CFGetTypeID(value) != CFDataGetTypeID()) return false;
  CFDataRef data = static_cast<CFDataRef>(value);
  const UInt8* p = CFDataGetBytePtr(data);
  out.assign(p, p + CFDataGetLength(data));
  return true;
}

// An absent key, a false and a value that is not a boolean all count as not set, so a number 1
// does not set a flag.
bool Flag(CFDictionaryRef dict, const char* key) {
  CFTypeRef value = Value(dict, key);
  return value && CFGetTypeID(value) == CFBooleanGetTypeID() && CFBooleanGetValue(static_cast<CFBooleanRef>(value));
}

// A checked cast that passes null through, so it can be wrapped directly around a lookup. The
// result is borrowed like its argument. Array below works the same way.
CFDictionaryRef Dict(CFTypeRef value) {
  return value && CFGetTypeID(value) == CFDictionaryGetTypeID() ? static_cast<CFDictionaryRef>(value) : nullptr;
}

CFArrayRef Array(CFTypeRef value) {
  return value && CFGetTypeID(value) == CFArrayGetTypeID() ? static_cast<CFArrayRef>(value) : nullptr;
}

// A string descriptor of the UTF-16 text of `text`.
std::vector<std::uint8_t> StringDescriptor(const std::string& text) {
  // The first byte is the total length, filled in at the end; 3 is the string descriptor type. The
  // text "AB" becomes 6, 3, 0x41, 0, 0x42, 0.
  std::vector<std::uint8_t> out{0, 3};
  TRVCFOwner<CFStringRef> s(CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8));
  CFIndex n = s ? CFStringGetLength(s) : 0;
  // Stops at 254 bytes, that is 126 UTF-16 units after the 2 header bytes, so the length fits its
  // single byte. Longer text is cut.
  for (CFIndex i = 0; i < n && out.size() + 2 <= 254; ++i) {
    UniChar c = CFStringGetCharacterAtIndex(s, i);
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  out[0] = static_cast<std::uint8_t>(out.size());
  return out;
}

// Each key is optional: a missing number counts as 0 and a missing endpoint list as no endpoints.
bool ParseInterface(CFDictionaryRef dict, InterfaceSetting& setting, std::string& error) {
  long long number = 0, alternate = 0, cls = 0, subclass = 0, protocol = 0;
  if (!Number(dict, "Number", 0, 255, number, error) || !Number(dict, "Alternate", 0, 255, alternate, error) ||
      !Number(dict, "Class", 0, 255, cls, error) || !Number(dict, "Subclass", 0, 255, subclass, error) ||
      !Number(dict, "Protocol", 0, 255, protocol, error)) {
    return false;
  }
  setting.number = static_cast<std::uint8_t>(number);
  setting.alternate = static_cast<std::uint8_t>(alternate);
  setting.interfaceClass = static_cast<std::uint8_t>(cls);
  setting.subclass = static_cast<std::uint8_t>(subclass);
  setting.protocol = static_cast<std::uint8_t>(protocol);
  CFArrayRef endpoints = Array(Value(dict, "Endpoints"));
  CFIndex count = endpoints ? CFArrayGetCount(endpoints) : 0;
  // USB allows 15 endpoints in each direction besides endpoint 0.
  if (count > 30) {
    error = "an interface has at most 30 endpoints";
    return false;
  }
  for (CFIndex i = 0; i < count; ++i) {
    CFDictionaryRef e = Dict(CFArrayGetValueAtIndex(endpoints, i));
    if (!e) {
      error = "an endpoint must be a dictionary";
      return false;
    }
    // Defaults for absent keys: a bulk endpoint with packets of 64 bytes.
    long long address = 0, type = kTransferBulk, size = 64, interval = 0;
    if (!Number(e, "Address", 0, 255, address, error) || !Number(e, "Type", 0, 3, type, error) ||
        !Number(e, "MaxPacketSize", 0, 65535, size, error) || !Number(e, "Interval", 0, 255, interval, error)) {
      return false;
    }
    setting.endpoints.push_back(Endpoint{static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(type),
                                         static_cast<std::uint16_t>(size), static_cast<std::uint8_t>(interval)});
  }
  return true;
}

// The first key that fits decides, in the order Data, Stall, Timeout, Unplug; further ones in the
// same entry are ignored.
bool ParseRead(CFDictionaryRef dict, SimulatedRead& read, std::string& error) {
  if (Bytes(Value(dict, "Data"), read.bytes)) {
    read.kind = SimulatedRead::Kind::data;
  } else if (Flag(dict, "Stall")) {
    read.kind = SimulatedRead::Kind::stall;
  } else if (Flag(dict, "Timeout")) {
    read.kind = SimulatedRead::Kind::timeout;
  } else if (Flag(dict, "Unplug")) {
    read.kind = SimulatedRead::Kind::unplug;
  } else {
    error = "a read needs \"Data\", \"Stall\", \"Timeout\" or \"Unplug\"";
    return false;
  }
  return true;
}

bool ParseWrite(CFDictionaryRef dict, SimulatedWrite& write, std::string& error) {
  // -1 marks an absent key, as Number lets only 0 and above through. An accept of 0 is thus a
  // valid entry, and Accept wins over Stall when both are given.
  long long accept = -1;
  if (!Number(dict, "Accept", 0, 0x7FFFFFFF, accept, error)) return false;
  if (accept >= 0) {
    write.kind = SimulatedWrite::Kind::accept;
    write.accept = static_cast<std::size_t>(accept);
  } else if (Flag(dict, "Stall")) {
    write.kind = SimulatedWrite::Kind::stall;
  } else {
    error = "a write needs \"Accept\" or \"Stall\"";
    return false;
  }
  return true;
}

// Each dictionary of `list` (none when it is null) parsed and appended to `out`;
// more than `limit` entries or one that is not a dictionary is an error.
template <class T>
bool ParseEach(CFArrayRef list, std::size_t limit, const char* tooMany, const char* notDictionary,
               bool (*parse)(CFDictionaryRef, T&, std::string&), std::vector<T>& out, std::string& error) {
  CFIndex count = list ? CFArrayGetCount(list) : 0;
  if (static_cast<std::size_t>(count) > limit) {
    error = tooMany;
    return false;
  }
  for (CFIndex i = 0; i < count; ++i) {
    CFDictionaryRef d = Dict(CFArrayGetValueAtIndex(list, i));
    if (!d) {
      error = notDictionary;
      return false;
    }
    // A fresh item for each entry, so no value carries over from the one before. After a failure
    // `out` keeps the entries parsed so far.
    T item;
    if (!parse(d, item, error)) return false;
    out.push_back(std::move(item));
  }
  return true;
}

// A GET_DEVICE_ID reply: the text after its two-byte length field.
bool DeviceIDReply(const std::string& text, std::vector<std::uint8_t>& reply, std::string& error) {
  // Two bytes hold at most 65535, and the length counts its own 2 bytes, which leaves 65533 for
  // the text.
  if (text.size() > 65533) {
    error = "a device ID is longer than 65533 bytes";
    return false;
  }
  std::size_t n = text.size() + 2;
  // High byte first: a text of 300 bytes gives 302, stored as 0x01 0x2E.
  reply = {static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n & 0xFF)};
  reply.insert(reply.end(), text.begin(), text.end());
  return true;
}

// Fills one device from its dictionary and stops at the first error. Where several keys describe
// the same thing, the order of the steps decides which one holds, so keep it.
bool ParseDevice(CFDictionaryRef dict, std::size_t position, SimulatedDevice& device, std::string& error) {
  long long vendor = 0, product = 0, location = 0, configuration = 1;
  if (!Number(dict, "VendorID", 0, 65535, vendor, error) || !Number(dict, "ProductID", 0, 65535, product, error) ||
      !Number(dict, "ConfigurationValue", 1, 255, configuration, error)) {
    return false;
  }
  // The default must be set before the lookup, which leaves it alone when the key is absent. The
  // first device gets 0x01000000, the second 0x02000000, so defaults do not collide.
  location = static_cast<long long>(position + 1) << 24;
  if (!Number(dict, "LocationID", 0, 0xFFFFFFFFLL, location, error)) return false;
  device.descriptor.vendorID = static_cast<std::uint16_t>(vendor);
  device.descriptor.productID = static_cast<std::uint16_t>(product);
  device.location = static_cast<std::uint32_t>(location);
  device.configurationValue = static_cast<std::uint8_t>(configuration);

  // The names and the index fields run in parallel: entry i gets string index i + 1, so
  // Manufacturer is 1 and SerialNumber 3.
  const char* names[] = {"Manufacturer", "Product", "SerialNumber"};
  std::uint8_t* indexes[] = {&device.descriptor.manufacturerIndex, &device.descriptor.productIndex,
                             &device.descriptor.serialIndex};
  for (int i = 0; i < 3; ++i) {
    std::string text;
    // Looked up separately because Text also succeeds for an absent key, which must get neither an
    // index nor a descriptor.
    bool present = Value(dict, names[i]) != nullptr;
    if (!Text(dict, names[i], text, error)) return false;
    if (present) {
      *indexes[i] = static_cast<std::uint8_t>(i + 1);
      device.strings[static_cast<std::uint8_t>(i + 1)] = StringDescriptor(text);
    }
  }
  // Raw string descriptors, by index, for devices that answer badly.
  if (CFDictionaryRef raw = Dict(Value(dict, "StringDescriptors"))) {
    // These run after the named strings and replace those with the same index. The bytes are
    // stored as given, without correcting their length byte. An entry that is not data is skipped.
    const char* keys[] = {"1", "2", "3"};
    for (int i = 0; i < 3; ++i) {
      std::vector<std::uint8_t> bytes;
      if (Bytes(Value(raw, keys[i]), bytes)) {
        // 255 is the largest size the descriptor's one-byte length can express.
        if (bytes.size() > 255) bytes.resize(255);
        *indexes[i] = static_cast<std::uint8_t>(i + 1);
        device.strings[static_cast<std::uint8_t>(i + 1)] = bytes;
      }
    }
  }
  std::string deviceID;
  if (Value(dict, "DeviceID")) {
    if (!Text(dict, "DeviceID", deviceID, error) || !DeviceIDReply(deviceID, device.deviceIDReply, error)) return false;
    device.hasDeviceIDReply = true;
  }
  // Replaces the reply built from DeviceID when both are given. The bytes must bring their own
  // length field, as none is added here.
  if (Bytes(Value(dict, "DeviceIDReply"), device.deviceIDReply)) {
    // A control request has a 16-bit length, so no reader could ask for more.
    if (device.deviceIDReply.size() > 65535) device.deviceIDReply.resize(65535);
    device.hasDeviceIDReply = true;
  }
  if (CFTypeRef value = Value(dict, "DeviceIDs")) {
    CFArrayRef list = Array(value);
    CFIndex count = list ? CFArrayGetCount(list) : 0;
    // A value that is not an array has a count of 0 here and gets the same error as an empty one.
    // At least one entry is required.
    if (count < 1 || static_cast<std::size_t>(count) > kScenarioMaxItems) {
      error = "\"DeviceIDs\" must be an array of 1 to 4096 strings";
      return false;
    }
    for (CFIndex i = 0; i < count; ++i) {
      std::vector<std::uint8_t> reply;
      if (!StringText(CFArrayGetValueAtIndex(list, i), deviceID)) {
        error = "\"DeviceIDs\" must hold UTF-8 strings";
        return false;
      }
      if (!DeviceIDReply(deviceID, reply, error)) return false;
      // When this list has entries, SimDevice answers from it and leaves the single reply unused.
      device.deviceIDReplies.push_back(std::move(reply));
    }
    device.hasDeviceIDReply = true;
  }
  // ParseEach takes a null list as empty, so a device without these keys has no interfaces and no
  // scripted reads.
  if (!ParseEach(Array(Value(dict, "Interfaces")), 64, "a device has at most 64 interface settings",
                 "an interface must be a dictionary", ParseInterface, device.interfaces, error) ||
      !ParseEach(Array(Value(dict, "Reads")), kScenarioMaxItems, "a device has at most 4096 reads",
                 "a read must be a dictionary", ParseRead, device.reads, error)) {
    return false;
  }
  if (CFTypeRef value = Value(dict, "Writes")) {
    const char* invalid = "\"Writes\" must be an array of at most 4096 writes";
    CFArrayRef writes = Array(value);
    // Tested here because ParseEach would take the null as an empty list, and a value of the wrong
    // type would pass without an error.
    if (!writes) {
      error = invalid;
      return false;
    }
    if (!ParseEach(writes, kScenarioMaxItems, invalid, "a write must be a dictionary", ParseWrite, device.writes,
                   error))
      return false;
  }
  if (!Text(dict, "PresentWhile", device.presentWhile, error) ||
      !Text(dict, "WriteRecord", device.writeRecord, error)) {
    return false;
  }
  device.writeStall = Flag(dict, "WriteStall");
  return true;
}

}  // namespace

// Resets the scenario first, then adds the devices in file order. After a failure it may still
// hold the devices before the bad one, so callers must go by the return value.
bool ParseSimulatedScenario(const std::uint8_t* bytes, std::size_t length, SimulatedScenario& scenario,
                            std::string& error) {
  scenario = SimulatedScenario();
  if (length > kScenarioMaxBytes) {
    error = "the scenario is larger than 1 MiB";
    return false;
  }
  TRVCFOwner<CFDataRef> data(CFDataCreate(nullptr, bytes, static_cast<CFIndex>(length)));
  // Owns the tree for the rest of the function. The dictionaries, arrays and values below are
  // borrowed from it, and the parsers copy what they keep.
  TRVCFOwner<CFPropertyListRef> plist(
      data ? CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr) : nullptr);
  CFDictionaryRef root = Dict(plist.get());
  if (!root) {
    error = "the scenario is not a property list with a dictionary at its root";
    return false;
  }
  CFArrayRef devices = Array(Value(root, "Devices"));
  if (!devices) {
    error = "the scenario has no \"Devices\" array";
    return false;
  }
  CFIndex count = CFArrayGetCount(devices);
  if (static_cast<std::size_t>(count) > kScenarioMaxDevices) {
    error = "the scenario has more than 64 devices";
    return false;
  }
  for (CFIndex i = 0; i < count; ++i) {
    CFDictionaryRef d = Dict(CFArrayGetValueAtIndex(devices, i));
    SimulatedDevice device;
    if (!d) {
      error = "device " + std::to_string(i + 1) + ": not a dictionary";
      return false;
    }
    if (!ParseDevice(d, static_cast<std::size_t>(i), device, error)) {
      // Counted from 1 for the reader. A VendorID of 70000 in the second device gives: device 2:
      // "VendorID" must be a number from 0 to 65535.
      error = "device " + std::to_string(i + 1) + ": " + error;
      return false;
    }
    scenario.devices.push_back(std::move(device));
  }
  return true;
}

// Puts the path before the parser's message. When the file cannot be read, the scenario is left
// untouched.
bool LoadSimulatedScenario(const std::string& path, SimulatedScenario& scenario, std::string& error) {
  std::string bytes;
  if (!ReadBoundedFile(path, kScenarioMaxBytes, bytes)) {
    error = path + ": not a readable regular file of at most 1 MiB";
    return false;
  }
  if (!ParseSimulatedScenario(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), scenario, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace trvusb
