// trv-ddf [--library FILE] [--descriptions DIR] dump | find PRODUCT [VENDOR] | services PRODUCT NAME
//
// Loads the device descriptions as the device-access library does (the
// library file, its schemas beside it, and the descriptions folder; by
// default the system's) and shows them: every table's devices with their
// services and connections, the device a product name finds in the USB
// table, or the device's services of a name. Files that could not be read
// are named on standard error, one line each; the exit status is then 1.
#include "DeviceDescriptionLibrary.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <typeinfo>

namespace {

using namespace si;

// Indexed by table number in the dump, so the order must follow the library's table numbers, with
// a name for each of the kConnectionTables tables.
const char* kTableNames[] = {"USB", "IPv4", "IPv6", "Bluetooth", "FireWire"};

int Usage()
{
    std::fprintf(stderr,
                 "usage: trv-ddf [--library FILE] [--descriptions DIR] dump | find PRODUCT [VENDOR] | "
                 "services PRODUCT NAME\n");
    return 2;
}

// A string that is absent prints as a bare dash, which keeps it apart from an empty one, printed
// as two quotation marks.
std::string Quoted(const StringTable& strings, StringIndex index)
{
    return index == kNoString ? "-" : "\"" + strings.TextOf(index) + "\"";
}

// Writes the name and identifier that all services share, then adds what the object's dynamic type
// holds. The first cast that succeeds ends the chain, so a type derived from another listed here
// must be tested before its base. A type that matches none still prints its common part.
std::string Describe(const StringTable& s, const ServiceInfo& service)
{
    std::string out = Quoted(s, service.name) + " id " + Quoted(s, service.identifier);
    if (auto* usb = dynamic_cast<const USBServiceInfo*>(&service)) {
        out += " usb " + std::to_string(usb->interfaceClass) + "/" + std::to_string(usb->interfaceSubclass) + "/" +
            std::to_string(usb->interfaceProtocol) + " alternate " + std::to_string(usb->alternate);
    } else if (auto* bidi = dynamic_cast<const BiDiUSBServiceInfo*>(&service)) {
        out += " bidi channel " + std::to_string(bidi->channel);
    } else if (auto* dot4 = dynamic_cast<const Dot4ServiceInfo*>(&service)) {
        out += " dot4 channel " + Quoted(s, dot4->channelName);
    } else if (auto* ip = dynamic_cast<const IPServiceInfo*>(&service)) {
        out += " ip port " + std::to_string(ip->port) + " protocol " + Quoted(s, ip->ianaProtocol) + " service " +
            Quoted(s, ip->ianaService) + " dns-sd " + Quoted(s, ip->dnssdName) + " ggw " + Quoted(s, ip->ggwChannel);
    } else if (auto* bt = dynamic_cast<const BTServiceInfo*>(&service)) {
        out += " bluetooth profile " + std::to_string(bt->profileUUID);
    } else if (auto* fw = dynamic_cast<const FWServiceInfo*>(&service)) {
        out += " firewire lun " + std::to_string(fw->lun) + " bidi " + std::to_string(fw->biDiChannel);
    }
    return out;
}

// Works like the overload for services: the shared identifier first, then the fields of the first
// matching type, or nothing more.
std::string Describe(const StringTable& s, const ConnectionInfo& connection)
{
    std::string out = "id " + Quoted(s, connection.identifier);
    if (auto* usb = dynamic_cast<const USBConnectionInfo*>(&connection)) {
        // Both numbers are in decimal, whereas USB listings usually show hexadecimal: a vendor of
        // 0x03F0 appears as 1008.
        out += " usb " + std::to_string(usb->vendorID) + ":" + std::to_string(usb->productID);
    } else if (auto* dot4 = dynamic_cast<const Dot4ConnectionInfo*>(&connection)) {
        out += " dot4 " + std::to_string(dot4->interfaceClass) + "/" + std::to_string(dot4->interfaceSubclass) + "/" +
            std::to_string(dot4->interfaceProtocol) + " alternate " + std::to_string(dot4->alternate) + " tool " +
            Quoted(s, dot4->toolPath);
    } else if (auto* fw = dynamic_cast<const FWConnectionInfo*>(&connection)) {
        out += " firewire tool " + Quoted(s, fw->toolPath);
    }
    return out;
}

// The device holds its connections and services as indexes into its table's lists, not as objects.
// The table number must therefore be that of the table the device came from; another one would
// pick unrelated entries or run past the end.
void PrintDevice(const DeviceDescriptionLibrary& library, int table, const DeviceDescription& d)
{
    const StringTable& s = library.strings;
    // The temporary strings last until the end of the whole printf statement, so their c_str()
    // pointers stay valid for the call.
    std::printf("device %s %s revision %u.%u uuid %s\n", Quoted(s, d.vendor).c_str(), Quoted(s, d.product).c_str(),
                d.revisionMajor, d.revisionMinor, Quoted(s, d.uuid).c_str());
    const DescriptionTable& t = library.tables[table];
    for (int c : d.connections) {
        std::printf("  connection %s\n", Describe(s, *t.connections[static_cast<std::size_t>(c)]).c_str());
    }
    for (int v : d.services)
        std::printf("  service %s\n", Describe(s, *t.services[static_cast<std::size_t>(v)]).c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    // Starts from the system's locations, and each option replaces only its own part, so either
    // can be given alone.
    DescriptionSources sources = DescriptionSources::System();
    int i = 1;
    // Takes options in pairs and stops at the first argument without "--", leaving i on the
    // command. With "--library a/b.xml dump", i goes from 1 to 3 and "dump" is the command. An
    // option without a value ends the loop too and is then taken for the command, which matches
    // none.
    for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        if (std::strcmp(argv[i], "--library") == 0) {
            sources.libraryFile = argv[i + 1];
            std::string file = argv[i + 1];
            // The schemas are looked for in the library file's own folder: "a/b.xml" gives "a",
            // and a bare "b.xml" gives the current folder.
            std::size_t slash = file.rfind('/');
            sources.resources = slash == std::string::npos ? "." : file.substr(0, slash);
        } else if (std::strcmp(argv[i], "--descriptions") == 0) {
            sources.descriptions = argv[i + 1];
        } else {
            return Usage();
        }
    }
    if (i >= argc)
        return Usage();
    std::string command = argv[i];
    // Loading comes before the command is recognised, so the unread files are named even when the
    // usage text follows.
    auto library = DeviceDescriptionLibrary::Load(sources);
    for (const std::string& path : library->unread) {
        std::fprintf(stderr, "trv-ddf: %s: not read (missing, malformed, too large or not valid)\n", path.c_str());
    }
    // Unread files do not stop the command: it still prints what was loaded, and only the exit
    // status tells that the result may be incomplete.
    int status = library->unread.empty() ? 0 : 1;
    if (command == "dump" && i + 1 == argc) {
        // A table without devices is passed over, heading included.
        for (int t = 0; t < kConnectionTables; ++t) {
            if (library->tables[t].devices.empty())
                continue;
            std::printf("table %s\n", kTableNames[t]);
            for (const auto& device : library->tables[t].devices)
                PrintDevice(*library, t, *device);
        }
        return status;
    }
    // The vendor is optional: with "find PRODUCT" a null pointer goes to the lookup in its place.
    if (command == "find" && (i + 2 == argc || i + 3 == argc)) {
        const DeviceDescription* device =
            library->FindDevice(kUSBTable, argv[i + 1], i + 3 == argc ? argv[i + 2] : nullptr);
        if (!device) {
            std::fprintf(stderr, "trv-ddf: no USB description of \"%s\"\n", argv[i + 1]);
            return 1;
        }
        PrintDevice(*library, kUSBTable, *device);
        return status;
    }
    // Like find, this searches the USB table only, but it takes no vendor: the second argument is
    // the service's name.
    if (command == "services" && i + 3 == argc) {
        const DeviceDescription* device = library->FindDevice(kUSBTable, argv[i + 1], nullptr);
        const ServiceInfo* service = library->FindDeviceService(kUSBTable, device, argv[i + 2]);
        if (!service) {
            std::fprintf(stderr, "trv-ddf: \"%s\" offers no service \"%s\"\n", argv[i + 1], argv[i + 2]);
            return 1;
        }
        std::printf("service %s\n", Describe(library->strings, *service).c_str());
        return status;
    }
    // Each command tests its exact argument count, so a known command with too few or too many
    // arguments also ends here, with status 2.
    return Usage();
}
