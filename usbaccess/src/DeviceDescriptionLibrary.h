// The device descriptions of the process: which models are supported and
// which services each offers, per connection table, read from the library
// file and the descriptions folder. Shared() publishes immutable
// snapshots: a lookup never sees a re-read of the folder in progress.
#ifndef TRV_USBACCESS_DEVICEDESCRIPTIONLIBRARY_H
#define TRV_USBACCESS_DEVICEDESCRIPTIONLIBRARY_H

#include "ServiceInfo.h"
#include "StringTable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace si {

enum ConnectionTable : int { kUSBTable = 0, kIPv4Table = 1, kIPv6Table = 2, kBluetoothTable = 3, kFireWireTable = 4 };
inline constexpr int kConnectionTables = 5;

struct DeviceDescription {
  std::uint32_t revisionMajor = 0, revisionMinor = 0;
  StringIndex uuid = kNoString;
  StringIndex inherits = kNoString;
  StringIndex vendor = kNoString;
  StringIndex product = kNoString;
  std::vector<int> services;     // positions in the table's services
  std::vector<int> connections;  // positions in the table's connections
};

struct ServiceProfile {
  StringIndex identifier = kNoString;
  std::vector<int> services;
};

struct DescriptionTable {
  std::vector<std::unique_ptr<ServiceInfo>> services;
  std::vector<std::unique_ptr<DeviceDescription>> devices;
  std::vector<std::unique_ptr<ConnectionInfo>> connections;
  std::vector<ServiceProfile> profiles;

  // The position of an equal entry, else of the newly appended one.
  int AddService(std::unique_ptr<ServiceInfo> service);
  int AddConnection(std::unique_ptr<ConnectionInfo> connection);
};

// Where the descriptions come from.
struct DescriptionSources {
  std::string resources;     // holds the library file and the schemas
  std::string descriptions;  // the descriptions folder
  std::string libraryFile;   // empty: "qvio_lib.xml" of the resources
  // The places of this system: the framework's resources and the
  // descriptions folder, under TRV_SERVICES_ROOT when it is set.
  static DescriptionSources System();
};

class DeviceDescriptionLibrary {
 public:
  // The process's library, loaded on first use. While no file of the
  // descriptions folder has been read, each call reads the folder again
  // (into a new snapshot).
  static std::shared_ptr<const DeviceDescriptionLibrary> Shared();
  // A library read from the given places (tools and tests).
  static std::shared_ptr<DeviceDescriptionLibrary> Load(const DescriptionSources& sources);

  const DeviceDescription* FindDevice(int table, const char* product, const char* vendor) const;
  StringIndex FindString(int kind, const char* text) const { return strings.Find(kind, text); }
  // Appends the table's services of that name; how many, or -1.
  int CollectServices(int table, const char* name, bool libraryOnly, std::vector<const ServiceInfo*>& out) const;
  const ServiceInfo* FindDeviceService(int table, const DeviceDescription* device, const char* name) const;

  // For the readers.
  // Whether a description of that uuid (or none) and product may enter;
  // removes the older descriptions it replaces.
  bool Admit(StringIndex uuid, bool uuidWasNew, StringIndex product, bool productWasNew, std::uint32_t major,
             std::uint32_t minor);
  void CleanUp();

  StringTable strings;
  DescriptionTable tables[kConnectionTables];
  bool folderLoaded = false;        // a file of the descriptions folder was read
  std::vector<std::string> unread;  // files that could not be read, in reading order
};

}  // namespace si

#endif
