/*
 * Builds the description library and answers lookups in it. Load has the readers take in the
 * library file and then the descriptions folder, Admit settles whether a description may replace a
 * stored one, and CleanUp finally merges inherited entries and drops unusable devices. Devices
 * refer to services and connections by position in their table, so the code here removes devices
 * or their references but leaves those two lists in place. Names are compared as string indexes,
 * so a text the string table does not hold ends a lookup at once.
 */
#include "DeviceDescriptionLibrary.h"

#include "DescriptionReaders.h"
#include "Locks.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace si {
namespace {

// The build names them (TRV_SI_RESOURCES_DIR, TRV_SI_DESCRIPTIONS_DIR in
// cmake/TRVApplications.cmake), where the install puts them.
constexpr const char* kResourceFolder = TRV_SI_RESOURCES_DIR;
constexpr const char* kDescriptionsFolder = TRV_SI_DESCRIPTIONS_DIR;
constexpr std::size_t kMaxFolderEntries = 4096;

// Trailing slashes go because System() appends the folder paths directly: "/opt/x//" gives
// "/opt/x", while "/" or an unset variable gives an empty root, which leaves the build's paths as
// they are.
std::string Root() {
  const char* root = std::getenv("TRV_SERVICES_ROOT");
  std::string r = root ? root : "";
  while (!r.empty() && r.back() == '/')
    r.pop_back();
  return r;
}

// The folder's entries in name order (at most kMaxFolderEntries).
std::vector<std::string> ListFolder(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.push_back(std::move(name));
    if (names.size() >= kMaxFolderEntries) break;
  }
  closedir(dir);
  // readdir promises no order. Sorting by byte value makes the reading order follow the file
  // names, which counts when two files describe one product at equal revisions, as Admit keeps the
  // stored one.
  std::sort(names.begin(), names.end());
  return names;
}

// Only ASCII letters are folded, so the locale has no say. "a.b.XML" gives "xml"; a name without a
// dot gives an empty string.
std::string LowerExtension(const std::string& name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return std::string();
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

// Strictly later: 2.0 beats a stored 1.9, but 1.9 does not beat 1.9.
bool Later(std::uint32_t major, std::uint32_t minor, const DeviceDescription& stored) {
  return major > stored.revisionMajor || (major == stored.revisionMajor && minor > stored.revisionMinor);
}

void ResolveFailedRemove(DescriptionTable& table, std::size_t& i) {
  table.devices.erase(table.devices.begin() + static_cast<std::ptrdiff_t>(i));
}

// Merges the inherited descriptions into `device`; false when its chain
// is a cycle or ends nowhere with no services.
bool ResolveInheritance(DescriptionTable& table, DeviceDescription* device) {
  auto parentOf = [&](const DeviceDescription* d) -> DeviceDescription* {
    for (auto& candidate : table.devices) {
      if (candidate->uuid == d->inherits && candidate->uuid != kNoString) return candidate.get();
    }
    return nullptr;
  };
  std::vector<DeviceDescription*> stack{device};
  DeviceDescription* parent = parentOf(device);
  // Climbs to a parent that inherits nothing, or to a uuid no device carries. The stack holds the
  // descriptions still to be filled, the one highest in the chain last.
  while (parent && parent->inherits != kNoString) {
    if (std::find(stack.begin(), stack.end(), parent) != stack.end()) return false;  // a cycle
    stack.push_back(parent);
    parent = parentOf(parent);
  }
  DeviceDescription* top = nullptr;
  if (parent) {
    top = parent;
  } else {
    // The chain ends in an unknown uuid, so the highest description with services becomes the
    // root. Say A inherits from B, and B from a missing C: A takes from B if B has services,
    // stands alone if only A has them, and fails if neither does.
    while (!stack.empty()) {
      DeviceDescription* candidate = stack.back();
      stack.pop_back();
      if (!candidate->services.empty()) {
        top = candidate;
        break;
      }
    }
    if (!top) return false;
    top->inherits = kNoString;
    if (top == device) return true;
  }
  // Works down from the root, so each child is complete before the next one takes from it.
  // Clearing inherits marks it as merged, and CleanUp does not merge it again when its turn comes.
  while (!stack.empty()) {
    DeviceDescription* child = stack.back();
    stack.pop_back();
    child->inherits = kNoString;
    // A child's own entry wins over an inherited one: connections are matched by kind, services by
    // name.
    for (int c : top->connections) {
      const ConnectionInfo* connection = table.connections[static_cast<std::size_t>(c)].get();
      if (!connection->IsInheritable()) continue;
      bool has = std::any_of(child->connections.begin(), child->connections.end(), [&](int own) {
        return table.connections[static_cast<std::size_t>(own)]->IsSameKind(connection);
      });
      if (!has) child->connections.push_back(c);
    }
    for (int s : top->services) {
      StringIndex name = table.services[static_cast<std::size_t>(s)]->name;
      bool has = std::any_of(child->services.begin(), child->services.end(),
                             [&](int own) { return table.services[static_cast<std::size_t>(own)]->name == name; });
      if (!has) child->services.push_back(s);
    }
    top = child;
  }
  return true;
}

// The position of an equal entry (the identifier compared only when the new
// one has one), or of `info` added at the end.
template <class Info>
int AddOnce(std::vector<std::unique_ptr<Info>>& list, std::unique_ptr<Info> info) {
  bool ignore = info->identifier == kNoString;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i]->IsEqual(info.get(), ignore)) return static_cast<int>(i);
  }
  list.push_back(std::move(info));
  return static_cast<int>(list.size() - 1);
}

}  // namespace

int DescriptionTable::AddService(std::unique_ptr<ServiceInfo> service) { return AddOnce(services, std::move(service)); }

int DescriptionTable::AddConnection(std::unique_ptr<ConnectionInfo> connection) {
  return AddOnce(connections, std::move(connection));
}

DescriptionSources DescriptionSources::System() {
  std::string root = Root();
  return DescriptionSources{root + kResourceFolder, root + kDescriptionsFolder, std::string()};
}

std::shared_ptr<DeviceDescriptionLibrary> DeviceDescriptionLibrary::Load(const DescriptionSources& sources) {
  auto library = std::make_shared<DeviceDescriptionLibrary>();
  {
    DDFReader reader(*library);
    std::string file = sources.libraryFile.empty() ? sources.resources + "/qvio_lib.xml" : sources.libraryFile;
    // Without its schema the library file is not read at all and counts as unread; the folder is
    // still read.
    if (reader.LoadSchema(sources.resources + "/qvio_lib.xsd") != 0 || reader.ReadLibraryFile(file) != 0) {
      library->unread.push_back(file);
    }
  }
  DDFReader ddf(*library);
  // A failed schema rules out only the .xml files, which then go to unread; property lists are
  // still read.
  bool xml = ddf.LoadSchema(sources.resources + "/qvio_ddf.xsd") == 0;
  PlistDescriptionReader plist(*library);
  for (const std::string& name : ListFolder(sources.descriptions)) {
    std::string ext = LowerExtension(name);
    std::string path = sources.descriptions + "/" + name;
    int result = -1;
    if (ext == "xml") {
      result = xml ? ddf.ReadDescriptionFile(path) : -1;
    } else if (ext == "plist") {
      result = plist.ReadFile(path);
    } else {
      continue;
    }
    if (result == 0) {
      library->folderLoaded = true;
    } else {
      library->unread.push_back(path);
    }
  }
  // Must wait until the whole folder is read, because a description may inherit from one in a
  // later file.
  library->CleanUp();
  return library;
}

std::shared_ptr<const DeviceDescriptionLibrary> DeviceDescriptionLibrary::Shared() {
  static std::shared_ptr<const DeviceDescriptionLibrary>* current =
      new std::shared_ptr<const DeviceDescriptionLibrary>();  // lives as long as the process
  // Held through the load, so threads that arrive together read the folder one after another.
  // Replacing the snapshot does not disturb callers, whose shared pointers keep the old one alive.
  LockHolder hold(DescriptionLibraryLock());
  if (!hold.Held()) return nullptr;
  if (*current && (*current)->folderLoaded) return *current;
  try {
    *current = Load(DescriptionSources::System());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return *current;
}

const DeviceDescription* DeviceDescriptionLibrary::FindDevice(int table, const char* product,
                                                              const char* vendor) const {
  if (table < 0 || table >= kConnectionTables || !product) return nullptr;
  StringIndex p = strings.Find(kProductName, product);
  if (p == kNoString) return nullptr;
  StringIndex v = kNoString;
  // A null vendor matches any vendor, and the first device with the product is returned.
  if (vendor) {
    v = strings.Find(kVendorName, vendor);
    if (v == kNoString) return nullptr;
  }
  for (const auto& device : tables[table].devices) {
    if (device->product == p && (!vendor || device->vendor == v)) return device.get();
  }
  return nullptr;
}

// A name the string table does not hold gives -1; one that is known but not used by a service of
// this table gives 0. The pointers handed out belong to the library and last no longer than it
// does.
int DeviceDescriptionLibrary::CollectServices(int table, const char* name, bool libraryOnly,
                                              std::vector<const ServiceInfo*>& out) const {
  if (table < 0 || table >= kConnectionTables || !name) return -1;
  StringIndex n = strings.Find(kServiceName, name);
  if (n == kNoString) return -1;
  int count = 0;
  for (const auto& service : tables[table].services) {
    // Relies on services with an identifier standing ahead of those without, which fits Load
    // reading the library file before the folder.
    if (libraryOnly && service->identifier == kNoString) break;
    if (service->name == n) {
      out.push_back(service.get());
      ++count;
    }
  }
  return count;
}

const ServiceInfo* DeviceDescriptionLibrary::FindDeviceService(int table, const DeviceDescription* device,
                                                               const char* name) const {
  if (table < 0 || table >= kConnectionTables || !device || !name) return nullptr;
  StringIndex n = strings.Find(kServiceName, name);
  if (n == kNoString) return nullptr;
  for (int s : device->services) {
    const ServiceInfo* service = tables[table].services[static_cast<std::size_t>(s)].get();
    if (service->name == n) return service;
  }
  return nullptr;
}

bool DeviceDescriptionLibrary::Admit(StringIndex uuid, bool uuidWasNew, StringIndex product, bool productWasNew,
                                     std::uint32_t major, std::uint32_t minor) {
  // When both strings are new, no stored description can carry either, so there is nothing to
  // compare.
  if (uuidWasNew && productWasNew) return true;
  for (DescriptionTable& table : tables) {
    for (std::size_t i = 0; i < table.devices.size(); ++i) {
      const DeviceDescription& stored = *table.devices[i];
      if (uuid != kNoString && stored.uuid == uuid && stored.product != product) return false;
      if (stored.product == product) {
        if (!Later(major, minor, stored)) return false;
        table.devices.erase(table.devices.begin() + static_cast<std::ptrdiff_t>(i));
        break;  // on to the next table
      }
    }
  }
  return true;
}

void DeviceDescriptionLibrary::CleanUp() {
  for (DescriptionTable& table : tables) {
    // The index moves on only when the device stays, since an erase brings the next device to the
    // same position.
    for (std::size_t i = 0; i < table.devices.size();) {
      DeviceDescription* device = table.devices[i].get();
      if (device->inherits != kNoString && !ResolveInheritance(table, device)) {
        ResolveFailedRemove(table, i);
        continue;
      }
      if (device->services.empty()) {
        table.devices.erase(table.devices.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      // Different service entries may share a name. The first is kept, which is the one
      // FindDeviceService would return anyway.
      std::vector<int> kept;
      for (int s : device->services) {
        StringIndex name = table.services[static_cast<std::size_t>(s)]->name;
        bool seen = std::any_of(kept.begin(), kept.end(),
                                [&](int k) { return table.services[static_cast<std::size_t>(k)]->name == name; });
        if (!seen) kept.push_back(s);
      }
      device->services = std::move(kept);
      ++i;
    }
  }
  // Comes after the merge, because a device's USB or Dot4 connection may be an inherited one.
  DescriptionTable& usb = tables[kUSBTable];
  for (std::size_t i = 0; i < usb.devices.size();) {
    DeviceDescription* device = usb.devices[i].get();
    bool hasUSB = false, hasDot4 = false;
    for (int c : device->connections) {
      const ConnectionInfo* connection = usb.connections[static_cast<std::size_t>(c)].get();
      hasUSB = hasUSB || dynamic_cast<const USBConnectionInfo*>(connection) != nullptr;
      hasDot4 = hasDot4 || dynamic_cast<const Dot4ConnectionInfo*>(connection) != nullptr;
    }
    if (!hasUSB) {
      usb.devices.erase(usb.devices.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (!hasDot4) {
      auto& list = device->services;
      for (std::size_t s = 0; s < list.size();) {
        if (dynamic_cast<const Dot4ServiceInfo*>(usb.services[static_cast<std::size_t>(list[s])].get())) {
          // The last entry fills the gap and is examined next, as s stays put; the order of the
          // services is not kept.
          list[s] = list.back();
          list.pop_back();
        } else {
          ++s;
        }
      }
    }
    ++i;
  }
}

}  // namespace si
