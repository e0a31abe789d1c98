// The library file ("Library": shared services, profiles, 1284.4
// interfaces, vendors) and DDF files ("DDF": devices), read through
// libxml2 and validated against their schema. The reader walks only the
// elements of its grammar; entity references contribute their declared
// text one level deep, so no document expands beyond its own size much.
#include "DescriptionReaders.h"

#include <usb/BoundedFile.h>
#include <xmlbounds/XMLBounds.h>

#include "Address.h"
#include "LibXML2.h"

#include <cstring>
#include <functional>
#include <string_view>
#include <utility>

namespace si {
namespace {

// XML_PARSE_NOENT is left out on purpose of the walk: entity references stay in the tree as nodes
// of their own, which TextOf relies on. NONET keeps the parser from fetching anything over the
// network.
constexpr int kReadOptions = XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NONET;
// 65536 bytes, used twice: by the check before parsing and by TextOf, which also counts the text
// that entities add.
constexpr std::size_t kMaxTextBytes = 1 << 16;
// Checked before libxml2 reads a byte: descriptions and schemas hold a few
// attributes per element, tags of under a kilobyte, and no text the walk
// would keep beyond kMaxTextBytes.
constexpr xmlbounds::Bounds kBounds{256, 64 << 10, kMaxTextBytes};

// Given to libxml2 as its error and warning handler so that schema messages are swallowed; callers
// see only the return codes.
void Discard(void*, const char*, ...) {}

// Compares the local name only, so a namespace prefix makes no difference. The type test comes
// first because other node kinds need not have a usable name.
bool Named(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// The element children of `node`, in document order.
template <class F>
void Children(const xmlNode* node, F&& f) {
  for (const xmlNode* child = node->children; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) f(child);
  }
}

// One walk serves one document. It writes straight into the library's tables and string table as
// it meets elements, so document order matters: a reference finds only what was entered before it.
// Elements with missing values are skipped, and the walk goes on with the next one.
class Walk {
 public:
  Walk(const LibXML2& api, DeviceDescriptionLibrary& library)
      : api_(api), library_(library), strings_(library.strings) {}

  // Once the limit is passed, the callers skip further elements rather than fail the document, so
  // what was read before stays in the library.
  bool Budget() { return ++elements_ <= kMaxElementsPerFile; }

  // The text content, entities one level deep; nothing without text.
  Text TextOf(const xmlNode* node) {
    std::string out;
    // Tells an empty text from none: an empty CDATA section or an entity without content gives an
    // empty string, while an element without such children gives nothing.
    bool any = false;
    for (const xmlNode* child = node->children; child; child = child->next) {
      if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
        if (child->content) out += reinterpret_cast<const char*>(child->content);
        any = true;
      } else if (child->type == XML_ENTITY_REF_NODE) {
        // In libxml2 the child of a reference node is the entity's declaration. Its content is
        // taken as it stands and references inside it are not followed, which is what stops nested
        // entities from multiplying.
        const auto* entity = reinterpret_cast<const xmlEntity*>(child->children);
        if (entity && entity->content) out += reinterpret_cast<const char*>(entity->content);
        any = true;
      }
      // Checked after each piece, so the string outgrows the limit by one piece at most before the
      // whole text is given up.
      if (out.size() > kMaxTextBytes) return std::nullopt;
    }
    if (!any) return std::nullopt;
    return out;
  }

  Text Attribute(const xmlNode* node, const char* name) {
    // xmlGetProp returns a string the caller owns; it is copied and then freed with libxml2's own
    // function. A missing attribute gives nothing, an empty one gives an empty string.
    xmlChar* value = api_.xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value) return std::nullopt;
    std::string copy(reinterpret_cast<const char*>(value));
    api_.xmlFree(value);
    return copy;
  }

  // A decimal integer: blanks, a sign, digits up to the first other character.
  static long Number(const Text& text) {
    // " -12x" gives -12, and "0x10" gives 0 because reading stops at the x. A missing text also
    // gives 0. Callers that must tell a missing value from a zero keep a flag of their own.
    if (!text) return 0;
    const char* p = text->c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
      ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    // Unsigned, so a long run of digits wraps instead of overflowing. Only the low 32 bits are
    // kept: 4294967297 gives 1. Callers then narrow further, so 257 stored in an 8-bit field also
    // becomes 1.
    unsigned long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
      value = value * 10 + static_cast<unsigned long>(*p - '0');
    return negative ? -static_cast<long>(value & 0xFFFFFFFF) : static_cast<long>(value & 0xFFFFFFFF);
  }

  // A missing text gives kNoString and adds nothing to the string table.
  StringIndex Enter(int kind, const Text& text) { return text ? strings_.FindOrAdd(kind, text->c_str()) : kNoString; }

  // A service element; null when its values are incomplete. `table` gets its table.
  std::unique_ptr<ServiceInfo> Service(const xmlNode* node, int& table) {
    std::unique_ptr<ServiceInfo> service;
    bool complete = true;
    // Hands each child element and its text to `take`, within the element budget. The takers below
    // keep the first usable value of a name and ignore repeats.
    auto values = [&](auto&& take) {
      Children(node, [&](const xmlNode* value) {
        if (Budget()) take(value, TextOf(value));
      });
    };
    if (Named(node, "USBService")) {
      auto usb = std::make_unique<USBServiceInfo>();
      // Flags rather than a test for 0, since 0 is an accepted value for these three fields. All
      // three must appear, while "Alternate" is optional and uses -1 as its unset mark.
      bool seen[3] = {false, false, false};
      values([&](const xmlNode* v, const Text& t) {
        const char* names[3] = {"Class", "Subclass", "Protocol"};
        std::uint8_t* fields[3] = {&usb->interfaceClass, &usb->interfaceSubclass, &usb->interfaceProtocol};
        for (int i = 0; i < 3; ++i) {
          if (Named(v, names[i]) && !seen[i]) {
            seen[i] = true;
            *fields[i] = static_cast<std::uint8_t>(Number(t));
          }
        }
        if (Named(v, "Alternate") && usb->alternate == -1) usb->alternate = static_cast<std::int16_t>(Number(t));
      });
      complete = seen[0] && seen[1] && seen[2];
      service = std::move(usb);
      table = kUSBTable;
    } else if (Named(node, "BiDiService")) {
      auto bidi = std::make_unique<BiDiUSBServiceInfo>();
      values([&](const xmlNode* v, const Text& t) {
        // Here 0 means unset, so a channel of 0 leaves the service incomplete and it is dropped.
        if (Named(v, "BiDiChannel") && bidi->channel == 0) bidi->channel = static_cast<std::uint16_t>(Number(t));
      });
      complete = bidi->channel != 0;
      service = std::move(bidi);
      table = kUSBTable;
    } else if (Named(node, "Dot4Service")) {
      auto dot4 = std::make_unique<Dot4ServiceInfo>();
      values([&](const xmlNode* v, const Text& t) {
        if (Named(v, "Dot4Channel") && dot4->channelName == kNoString) dot4->channelName = Enter(kText, t);
      });
      complete = dot4->channelName != kNoString;
      service = std::move(dot4);
      table = kUSBTable;
    } else if (Named(node, "IPService")) {
      auto ip = std::make_unique<IPServiceInfo>();
      values([&](const xmlNode* v, const Text& t) {
        if (Named(v, "Port") && ip->port == 0) ip->port = static_cast<std::uint16_t>(Number(t));
        if (Named(v, "IANAProtocol") && ip->ianaProtocol == kNoString) ip->ianaProtocol = Enter(kText, t);
        if (Named(v, "IANAService") && ip->ianaService == kNoString) ip->ianaService = Enter(kText, t);
        if (Named(v, "DNS-SD") && ip->dnssdName == kNoString) ip->dnssdName = Enter(kText, t);
        if (Named(v, "GGWChannel") && ip->ggwChannel == kNoString) ip->ggwChannel = Enter(kText, t);
      });
      // Port and protocol are required, the other names optional. The port is narrowed to 16 bits
      // first, so 65536 becomes 0 and counts as missing.
      complete = ip->port != 0 && ip->ianaProtocol != kNoString;
      service = std::move(ip);
      table = kIPv4Table;
    } else if (Named(node, "BTService")) {
      auto bt = std::make_unique<BTServiceInfo>();
      // A flag again, so that a UUID given as 0 still counts as present.
      bool seen = false;
      values([&](const xmlNode* v, const Text& t) {
        if (Named(v, "ProfileUUID") && !seen) {
          seen = true;
          bt->profileUUID = static_cast<std::uint16_t>(Number(t));
        }
      });
      complete = seen;
      service = std::move(bt);
      table = kBluetoothTable;
    } else if (Named(node, "FWService")) {
      auto fw = std::make_unique<FWServiceInfo>();
      bool seen = false;
      values([&](const xmlNode* v, const Text& t) {
        if (Named(v, "SBP-2-LUN") && !seen) {
          seen = true;
          fw->lun = static_cast<std::uint16_t>(Number(t));
        }
        if (Named(v, "BiDiChannel") && fw->biDiChannel == 0) fw->biDiChannel = static_cast<std::uint16_t>(Number(t));
      });
      // Only the LUN is required, and 0 is accepted for it; the channel stays 0 when not given.
      complete = seen;
      service = std::move(fw);
      table = kFireWireTable;
    } else {
      return nullptr;
    }
    Text name = Attribute(node, "name");
    // The name is required for every kind of service: device profiles use it to decide which
    // inherited services are already covered.
    if (!complete || !name) return nullptr;
    service->name = strings_.FindOrAdd(kServiceName, name->c_str());
    return service;
  }

  // The position in `table` of the service named by an "InheritService".
  int InheritedService(const Text& identifier, int table, int fallback) {
    // Find, not FindOrAdd: a reference to an unknown identifier must not create it.
    StringIndex id = identifier ? strings_.Find(kIdentifier, identifier->c_str()) : kNoString;
    if (id == kNoString) return -1;
    DescriptionTable& t = library_.tables[table];
    for (std::size_t i = 0; i < t.services.size(); ++i) {
      if (t.services[i]->identifier == id) return static_cast<int>(i);
    }
    if (fallback < 0) return -1;
    // A position means something only within its own table, so a service found in the fallback
    // table is cloned into `table` and the clone's position returned. The callers pass two
    // different tables, so the list being walked is not the one that grows.
    for (const auto& service : library_.tables[fallback].services) {
      if (service->identifier == id) return t.AddService(service->Clone());
    }
    return -1;
  }

  // A Dot4Connection of the library file, or a device's "Dot4"/"Dot4Clone".
  std::unique_ptr<Dot4ConnectionInfo> Dot4(const xmlNode* node, bool& gaveTool, bool& gaveAlternate, bool& complete) {
    auto dot4 = std::make_unique<Dot4ConnectionInfo>();
    bool seen[3] = {false, false, false};
    // The flags tell the caller which values the element gave itself, so that a device's entry can
    // take the rest from the library's.
    gaveTool = gaveAlternate = false;
    Children(node, [&](const xmlNode* v) {
      if (!Budget()) return;
      Text t = TextOf(v);
      const char* names[3] = {"Class", "Subclass", "Protocol"};
      std::uint8_t* fields[3] = {&dot4->interfaceClass, &dot4->interfaceSubclass, &dot4->interfaceProtocol};
      for (int i = 0; i < 3; ++i) {
        if (Named(v, names[i]) && !seen[i]) {
          seen[i] = true;
          *fields[i] = static_cast<std::uint8_t>(Number(t));
        }
      }
      if (Named(v, "Alternate") && dot4->alternate == -1) {
        dot4->alternate = static_cast<std::int16_t>(Number(t));
        gaveAlternate = true;
      }
      if (Named(v, "PrelaunchTool") && dot4->toolPath == kNoString) {
        dot4->toolPath = Enter(kToolPath, t);
        gaveTool = dot4->toolPath != kNoString;
      }
    });
    // Only the library grammar insists on this. A device's "Dot4" may leave values out and inherit
    // them.
    complete = seen[0] && seen[1] && seen[2];
    return dot4;
  }

  // Sections are handled in document order. Profiles look up services already stored, so a profile
  // that stands before the "Services" section would find none of them and be dropped as empty.
  void Library(const xmlNode* root) {
    Children(root, [&](const xmlNode* section) {
      if (Named(section, "Services")) {
        Children(section, [&](const xmlNode* node) {
          if (!Budget()) return;
          int table = 0;
          std::unique_ptr<ServiceInfo> service = Service(node, table);
          Text id = Attribute(node, "id");
          // An entry without an id could not be referred to, so it is left out.
          if (!service || !id) return;
          service->identifier = strings_.AddUnique(kIdentifier, id->c_str());
          if (service->identifier == kNoString) return;
          library_.tables[table].AddService(std::move(service));
        });
      } else if (Named(section, "Profiles")) {
        Children(section, [&](const xmlNode* node) {
          if (!Budget()) return;
          // There is no IPv6 profile kind here; a device's IPv6 profile finds IPv4 ones through
          // its fallback.
          int table = Named(node, "USBProfile")  ? kUSBTable
                      : Named(node, "IPProfile") ? kIPv4Table
                      : Named(node, "BTProfile") ? kBluetoothTable
                      : Named(node, "FWProfile") ? kFireWireTable
                                                 : -1;
          Text id = Attribute(node, "id");
          if (table < 0 || !id) return;
          ServiceProfile profile;
          Children(node, [&](const xmlNode* inherit) {
            if (!Budget() || !Named(inherit, "InheritService")) return;
            // FireWire profiles may name IP services, which are then copied over from the IPv4
            // table. Unknown references are left out and the rest of the profile is kept.
            int s = InheritedService(Attribute(inherit, "inherits"), table, table == kFireWireTable ? kIPv4Table : -1);
            if (s >= 0) profile.services.push_back(s);
          });
          // Tested before the identifier is entered, so an empty profile does not use it up.
          if (profile.services.empty()) return;
          profile.identifier = strings_.AddUnique(kIdentifier, id->c_str());
          if (profile.identifier == kNoString) return;
          auto& profiles = library_.tables[table].profiles;
          for (const auto& p : profiles) {
            if (p.identifier == profile.identifier && p.services == profile.services) return;
          }
          profiles.push_back(std::move(profile));
        });
      } else if (Named(section, "Connections")) {
        Children(section, [&](const xmlNode* node) {
          if (!Budget() || !Named(node, "Dot4Connection")) return;
          bool tool = false, alternate = false, complete = false;
          auto dot4 = Dot4(node, tool, alternate, complete);
          Text id = Attribute(node, "id");
          // A library entry has no base to inherit from, so all three interface values must be
          // there.
          if (!complete || !id) return;
          dot4->identifier = strings_.AddUnique(kIdentifier, id->c_str());
          if (dot4->identifier == kNoString) return;
          library_.tables[kUSBTable].AddConnection(std::move(dot4));
        });
      } else if (Named(section, "Vendors")) {
        Children(section, [&](const xmlNode* node) {
          // Vendor names go into the string table alone; no other table is touched.
          if (Budget() && Named(node, "String")) Enter(kVendorName, TextOf(node));
        });
      }
    });
  }

  bool DDF(const xmlNode* root) {
    std::uint32_t major = 0, minor = 0;
    // "2.13" gives major 2 and minor 13, "2" gives 2 and 0, and a missing attribute gives 0 and 0.
    // The minor part is a number of its own, not a decimal fraction.
    if (Text revision = Attribute(root, "revision")) {
      const char* p = revision->c_str();
      while (*p >= '0' && *p <= '9')
        major = major * 10 + static_cast<std::uint32_t>(*p++ - '0');
      if (*p) {
        ++p;  // any one character
        while (*p >= '0' && *p <= '9')
          minor = minor * 10 + static_cast<std::uint32_t>(*p++ - '0');
      }
    }
    std::size_t devices = 0;
    bool ok = true;
    Children(root, [&](const xmlNode* node) {
      if (!ok || !Budget()) return;
      bool clone = Named(node, "DeviceClone");
      if (!clone && !Named(node, "Device")) return;
      // Devices beyond the limit are skipped, without making the file fail.
      if (++devices > kMaxDevicesPerFile) return;
      Device(node, clone, major, minor);
    });
    return ok;
  }

 private:
  // Collects one record per connection table while walking the children, then stores the records
  // that matter. Vendor and product must both be set by the end, or none of the records is stored.
  void Device(const xmlNode* node, bool clone, std::uint32_t major, std::uint32_t minor) {
    DeviceDescription records[kConnectionTables];
    StringIndex inherits = Enter(kDeviceUUID, Attribute(node, "inherits"));
    // A clone consists of what it inherits, so without a base it has no meaning. A plain "Device"
    // may inherit too but need not.
    if (clone && inherits == kNoString) return;
    StringIndex vendor = kNoString, product = kNoString, uuid = kNoString;
    bool stop = false;
    Children(node, [&](const xmlNode* child) {
      if (stop || !Budget()) return;
      if (Named(child, "Vendor") && vendor == kNoString) {
        vendor = Enter(kVendorName, TextOf(child));
      } else if (Named(child, "Product") && product == kNoString) {
        Text uuidText = Attribute(node, "uuid");
        Text productText = TextOf(child);
        if (!uuidText || !productText) {
          stop = true;
          return;
        }
        // Both lookups must come before the FindOrAdd calls, which would make every string look
        // known. Admit needs to hear whether uuid and product were new.
        bool uuidNew = strings_.Find(kDeviceUUID, uuidText->c_str()) == kNoString;
        bool productNew = strings_.Find(kProductName, productText->c_str()) == kNoString;
        uuid = strings_.FindOrAdd(kDeviceUUID, uuidText->c_str());
        StringIndex p = strings_.FindOrAdd(kProductName, productText->c_str());
        if (!library_.Admit(uuid, uuidNew, p, productNew, major, minor)) {
          // Leaves product unset, so no record is stored below, and the children that follow are
          // not read, so their connections and services stay out of the tables.
          stop = true;
          return;
        }
        product = p;
      } else if (Named(child, "Connections")) {
        Connections(child, records);
      } else if (Named(child, "Profiles") && !clone) {
        Profiles(child, records);
      }
    });
    if (vendor == kNoString || product == kNoString) return;
    for (int t = 0; t < kConnectionTables; ++t) {
      DeviceDescription& r = records[t];
      // Without a base, a device that names USB and IPv4 services yields two records, one in each
      // table. With a base it yields one in every table, even without services, because the
      // inherited ones may belong to any of them.
      if (inherits == kNoString && r.services.empty()) continue;
      r.revisionMajor = major;
      r.revisionMinor = minor;
      r.uuid = uuid;
      r.inherits = inherits;
      r.vendor = vendor;
      r.product = product;
      library_.tables[t].devices.push_back(std::make_unique<DeviceDescription>(std::move(r)));
    }
  }

  void Connections(const xmlNode* node, DeviceDescription* records) {
    Children(node, [&](const xmlNode* c) {
      if (!Budget()) return;
      if (Named(c, "USB")) {
        auto usb = std::make_unique<USBConnectionInfo>();
        bool vendor = false, product = false;
        Children(c, [&](const xmlNode* v) {
          if (Named(v, "VendorID") && !vendor) {
            vendor = true;
            usb->vendorID = static_cast<std::uint16_t>(Number(TextOf(v)));
          } else if (Named(v, "ProductID") && !product) {
            product = true;
            usb->productID = static_cast<std::uint16_t>(Number(TextOf(v)));
          }
        });
        // Both IDs are required; the flags record that they were given, whatever their value, and
        // make the first of each win.
        if (vendor && product) {
          records[kUSBTable].connections.push_back(library_.tables[kUSBTable].AddConnection(std::move(usb)));
        }
      } else if (Named(c, "Dot4") || Named(c, "Dot4Clone")) {
        bool tool = false, alternate = false, complete = false;
        auto dot4 = Dot4(c, tool, alternate, complete);
        DescriptionTable& usb = library_.tables[kUSBTable];
        Text inherits = Attribute(c, "inherits");
        StringIndex id = inherits ? strings_.Find(kIdentifier, inherits->c_str()) : kNoString;
        const ConnectionInfo* base = nullptr;
        int baseIndex = -1;
        // The id test in the condition matters: without it, a missing or unknown "inherits" could
        // match a connection that has no identifier.
        for (std::size_t i = 0; id != kNoString && i < usb.connections.size(); ++i) {
          if (usb.connections[i]->identifier == id) {
            base = usb.connections[i].get();
            baseIndex = static_cast<int>(i);
            break;
          }
        }
        // With nothing to inherit from, the device's values are stored as they are, with 0 for
        // interface values it did not give.
        if (!base) {
          records[kUSBTable].connections.push_back(usb.AddConnection(std::move(dot4)));
          return;
        }
        const auto* library = dynamic_cast<const Dot4ConnectionInfo*>(base);
        if (!library) return;  // names a connection of another kind
        // The element changes nothing, so the record points at the library's entry and no copy is
        // made.
        if (!tool && !alternate && dot4->interfaceClass == 0 && dot4->interfaceSubclass == 0 &&
            dot4->interfaceProtocol == 0) {
          records[kUSBTable].connections.push_back(baseIndex);
          return;
        }
        // 0 stands for not given. A library entry of 7, 1, 2 and a device that gives only Class
        // 255 result in 255, 1, 2. The alternate setting goes by its flag instead. The merged
        // values become a new entry, so the library's own is unchanged for other devices.
        if (dot4->interfaceClass == 0) dot4->interfaceClass = library->interfaceClass;
        if (dot4->interfaceSubclass == 0) dot4->interfaceSubclass = library->interfaceSubclass;
        if (dot4->interfaceProtocol == 0) dot4->interfaceProtocol = library->interfaceProtocol;
        if (!alternate) dot4->alternate = library->alternate;
        records[kUSBTable].connections.push_back(usb.AddConnection(std::move(dot4)));
      } else if (Named(c, "FireWire")) {
        auto fw = std::make_unique<FWConnectionInfo>();
        Children(c, [&](const xmlNode* v) {
          if (Named(v, "PrelaunchTool") && fw->toolPath == kNoString) fw->toolPath = Enter(kToolPath, TextOf(v));
        });
        // The tool path is all a FireWire connection holds here, so one without it is not
        // recorded.
        if (fw->toolPath != kNoString) {
          records[kFireWireTable].connections.push_back(library_.tables[kFireWireTable].AddConnection(std::move(fw)));
        }
      }
    });
  }

  // Fills a device's service lists, one per connection kind. Services named inside a kind come
  // first, and the library profile named by its "inherits" then adds only those whose names are
  // not taken yet.
  void Profiles(const xmlNode* node, DeviceDescription* records) {
    struct Kind {
      const char* name;
      const char* clone;
      int table;
      int fallback;
    };
    // Pairs each element name and its clone form with a table, plus the table searched when a
    // reference is not found there; -1 means none. IPv6 and FireWire both fall back on IPv4.
    static const Kind kinds[] = {{"USB", "USBClone", kUSBTable, -1},
                                 {"IPv4", "IPv4Clone", kIPv4Table, -1},
                                 {"IPv6", "IPv6Clone", kIPv6Table, kIPv4Table},
                                 {"Bluetooth", "BluetoothClone", kBluetoothTable, -1},
                                 {"FireWire", "FireWireClone", kFireWireTable, kIPv4Table}};
    Children(node, [&](const xmlNode* p) {
      if (!Budget()) return;
      const Kind* kind = nullptr;
      for (const Kind& k : kinds) {
        if (Named(p, k.name) || Named(p, k.clone)) kind = &k;
      }
      if (!kind) return;
      DescriptionTable& table = library_.tables[kind->table];
      DeviceDescription& record = records[kind->table];
      Children(p, [&](const xmlNode* s) {
        if (!Budget()) return;
        if (Named(s, "InheritService")) {
          int index = InheritedService(Attribute(s, "inherits"), kind->table, kind->fallback);
          // An unknown reference gives -1, which must not get into the list, as its entries are
          // used as positions later.
          if (index >= 0) record.services.push_back(index);
          return;
        }
        // Service would build any known kind, so elements that do not belong to this table are
        // turned away first.
        bool accepted = kind->table == kUSBTable
                            ? (Named(s, "USBService") || Named(s, "BiDiService") || Named(s, "Dot4Service"))
                        : kind->table == kBluetoothTable ? Named(s, "BTService")
                        : kind->table == kFireWireTable  ? (Named(s, "FWService") || Named(s, "IPService"))
                                                         : Named(s, "IPService");
        if (!accepted) return;
        // Service names the usual table of the element, which is IPv4 for an "IPService". Inside
        // an IPv6 or FireWire profile the service belongs to the profile's own table, so that
        // answer is not used.
        int ignored = 0;
        std::unique_ptr<ServiceInfo> service = Service(s, ignored);
        if (service) record.services.push_back(table.AddService(std::move(service)));
      });
      // The profile's own "inherits": services of a library profile not named yet.
      Text inherits = Attribute(p, "inherits");
      StringIndex id = inherits ? strings_.Find(kIdentifier, inherits->c_str()) : kNoString;
      if (id == kNoString) return;
      const ServiceProfile* profile = nullptr;
      int from = kind->table;
      for (const auto& candidate : table.profiles) {
        if (candidate.identifier == id) profile = &candidate;
        if (profile) break;
      }
      // `from` remembers which table the profile came from, because its service positions count in
      // that table only.
      if (!profile && kind->fallback >= 0) {
        for (const auto& candidate : library_.tables[kind->fallback].profiles) {
          if (candidate.identifier == id) {
            profile = &candidate;
            from = kind->fallback;
            break;
          }
        }
      }
      if (!profile) return;
      const ServiceProfile copy = *profile;  // adding services may move the profile list's table
      for (int s : copy.services) {
        const ServiceInfo* service = library_.tables[from].services[static_cast<std::size_t>(s)].get();
        // The device's own services win: if it defines one with the same name as an inherited one,
        // the inherited one is skipped. As the list grows in this loop, a name repeated within the
        // profile is also taken once.
        bool named = false;
        for (int own : record.services) {
          if (table.services[static_cast<std::size_t>(own)]->name == service->name) named = true;
        }
        if (named) continue;
        if (from == kind->table) {
          record.services.push_back(s);
          continue;
        }
        // The position in the fallback table is no use in this record. A service with the same
        // identifier already in this table is used if there is one, and a clone is added only
        // otherwise.
        int found = -1;
        for (std::size_t i = 0; i < table.services.size(); ++i) {
          if (table.services[i]->identifier == service->identifier) {
            found = static_cast<int>(i);
            break;
          }
        }
        record.services.push_back(found >= 0 ? found : table.AddService(service->Clone()));
      }
    });
  }

  const LibXML2& api_;
  DeviceDescriptionLibrary& library_;
  StringTable& strings_;
  std::size_t elements_ = 0;
};

}  // namespace

DDFReader::DDFReader(DeviceDescriptionLibrary& library) : library_(library) {
  // A failure to load libxml2 is not reported here; LoadSchema and the read methods check again
  // and return -1.
  if (const LibXML2* api = LoadLibXML2()) SilenceLibXML2(*api);
}

DDFReader::~DDFReader() {
  const LibXML2* api = LoadLibXML2();
  if (!api) return;
  // The validation context refers to the schema, so it goes first.
  if (validation_) api->xmlSchemaFreeValidCtxt(static_cast<xmlSchemaValidCtxtPtr>(validation_));
  if (schema_) api->xmlSchemaFree(static_cast<xmlSchemaPtr>(schema_));
}

int DDFReader::LoadSchema(const std::string& path) {
  const LibXML2* api = LoadLibXML2();
  if (!api) return -1;
  if (validation_) api->xmlSchemaFreeValidCtxt(static_cast<xmlSchemaValidCtxtPtr>(validation_));
  if (schema_) api->xmlSchemaFree(static_cast<xmlSchemaPtr>(schema_));
  // The old schema is gone before the new one is read, so a failed load leaves none. File reads
  // then fail until a schema is loaded.
  validation_ = schema_ = nullptr;
  refusal_.clear();
  std::string bytes;
  if (!trvusb::ReadBoundedFile(path, kMaxDescriptionBytes, bytes)) return -1;
  auto doc = static_cast<xmlDocPtr>(ReadDocument(bytes.data(), bytes.size(), path.c_str()));
  if (!doc) return -1;
  xmlSchemaParserCtxtPtr parser = api->xmlSchemaNewDocParserCtxt(doc);
  xmlSchemaPtr schema = nullptr;
  if (parser) {
    // Set before parsing, so that faults in the schema stay silent too.
    api->xmlSchemaSetParserErrors(parser, Discard, Discard, nullptr);
    schema = api->xmlSchemaParse(parser);
    api->xmlSchemaFreeParserCtxt(parser);
  }
  api->xmlFreeDoc(doc);
  if (!schema) return -1;
  xmlSchemaValidCtxtPtr validation = api->xmlSchemaNewValidCtxt(schema);
  if (!validation) {
    api->xmlSchemaFree(schema);
    return -1;
  }
  api->xmlSchemaSetValidErrors(validation, Discard, Discard, nullptr);
  // Stored only once both exist, so the two members are either both set or both null.
  schema_ = schema;
  validation_ = validation;
  return 0;
}

void* DDFReader::ReadDocument(const char* bytes, std::size_t length, const char* name) {
  // Runs on the raw bytes before any parsing. A refusal leaves its reason in refusal_, which sets
  // it apart from a parse error, where only null comes back.
  if (auto excess = xmlbounds::CheckBounds(std::string_view(bytes, length), kBounds)) {
    refusal_ = std::move(*excess);
    return nullptr;
  }
  // Both callers have checked that libxml2 is loaded, which this call depends on, and have limited
  // the length by kMaxDescriptionBytes before it is narrowed to int. The caller frees the
  // document.
  return LoadLibXML2()->xmlReadMemory(bytes, static_cast<int>(length), name, nullptr, kReadOptions);
}

int DDFReader::ReadLibraryFile(const std::string& path) { return Read(&path, nullptr, 0, true); }
int DDFReader::ReadDescriptionFile(const std::string& path) { return Read(&path, nullptr, 0, false); }
int DDFReader::ReadDescriptionBytes(const std::uint8_t* bytes, std::size_t length) {
  return Read(nullptr, bytes, length, false);
}

// Takes its input either from `path` or from `bytes`; a path wins and replaces both bytes and
// length. The result is 0 after a walk and -1 when the input was refused before one.
int DDFReader::Read(const std::string* path, const std::uint8_t* bytes, std::size_t length, bool libraryGrammar) {
  const LibXML2* api = LoadLibXML2();
  if (!api) return -1;
  refusal_.clear();
  std::string file;
  if (path) {
    if (!trvusb::ReadBoundedFile(*path, kMaxDescriptionBytes, file)) return -1;
    // Points into `file`, which therefore has to live until the document is parsed.
    bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    length = file.size();
  }
  // The limit is repeated for bytes handed in directly, which did not pass through the bounded
  // file read. Empty input fails here as well.
  if (length > kMaxDescriptionBytes || length == 0) return -1;
  auto doc = static_cast<xmlDocPtr>(
      ReadDocument(reinterpret_cast<const char*>(bytes), length, path ? path->c_str() : "memory.xml"));
  if (!doc) return -1;
  int result = -1;
  // A file needs a loaded schema and must match it. Bytes from memory must match a schema when one
  // is loaded, and are read without validation when none is.
  if ((!path || validation_) &&
      (!validation_ || api->xmlSchemaValidateDoc(static_cast<xmlSchemaValidCtxtPtr>(validation_), doc) == 0)) {
    const xmlNode* root = api->xmlDocGetRootElement(doc);
    Walk walk(*api, library_);
    // The root element must fit the grammar asked for, so a device file given as a library file is
    // refused, and the other way round.
    if (root && Named(root, libraryGrammar ? "Library" : "DDF")) {
      if (libraryGrammar) {
        walk.Library(root);
        result = 0;
      } else {
        result = walk.DDF(root) ? 0 : -1;
      }
    }
  }
  // Reached whether or not the walk ran. The library keeps its own copies of names and values, so
  // nothing in it points into the document.
  api->xmlFreeDoc(doc);
  return result;
}

}  // namespace si
