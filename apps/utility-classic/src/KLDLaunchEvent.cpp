// The launch event's printer and action.
#include "UtilityClassic/KLDLaunchEvent.h"

#include <TRVServicesInterface/TRVServicesInterface.h>

#include <LaunchEvent/DeviceURI.h>
#include <LaunchEvent/LaunchRequest.h>

#include "CFValues.h"
#include "KLDCommonLib/KLDQueues.h"

namespace kldclassic {
namespace {

// The most components of an action that are read.
constexpr std::size_t kMaxComponents = 256;

// Empty pieces are kept, so a&&b gives a, an empty piece and b, and empty text gives one empty
// piece: the result has at least one element. Text beyond the 256th piece is dropped.
std::vector<std::string> Split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (parts.size() < kMaxComponents) {
        const std::size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return parts;
}

std::optional<std::string> NetworkDeviceAddress(const std::string& ip)
{
    SIDeviceRef device = nullptr;
    std::optional<std::string> address;
    if (SIDeviceCreateWithNetworkAddress(ip.c_str(), &device) == 0 && device) {
        // Copied into address before the device that holds the text is released.
        if (const char* text = SIAddressGetAddressString(SIDeviceGetAddress(device)))
            address = text;
    }
    SIDeviceRelease(device);
    return address;
}

}  // namespace

KLDLaunchLookups KLDLaunchLookups::System()
{
    KLDLaunchLookups lookups;
    lookups.systemURIWithQueueID = kld::SystemURIWithQueueID;
    lookups.queueIDsForSystemURI = kld::QueueIDsForSystemURI;
    lookups.printerNameForQueueID = kld::PrinterNameWithQueueID;
    lookups.networkDeviceAddress = NetworkDeviceAddress;
    return lookups;
}

std::optional<KLDPrinterSelection> PrinterSelectionForAddressString(std::string_view text,
                                                                    const KLDLaunchLookups& lookups)
{
    const std::optional<launchevent::PrinterAddress> read = launchevent::ReadPrinterAddress(text);
    if (!read)
        return std::nullopt;
    // The device the library makes for a network address, when it makes one;
    // asked only for an address the URI can hold.
    std::optional<std::string> address = launchevent::DeviceURIOf(*read, launchevent::SocketURIForm::kVendorAndModel);
    if (!address)
        return std::nullopt;
    // For these types the address from the library replaces the built one; a lookup that finds
    // nothing leaves the built address in place.
    if ((read->type == "TCP" || read->type == "ZCF") && lookups.networkDeviceAddress) {
        if (std::optional<std::string> device = lookups.networkDeviceAddress(read->Value("IP")))
            address = std::move(device);
    }

    KLDPrinterSelection selection;
    selection.address = std::move(*address);
    // ZCFName wins over Name when both are given.
    if (const std::string* name = read->Find("ZCFName"))
        selection.publicName = *name;
    else if (const std::string* plainName = read->Find("Name"))
        selection.publicName = *plainName;
    if (const std::string* queue = read->Find("QID"))
        selection.queueID = *queue;
    return selection;
}

KLDPrinterSelection PrinterSelectionForDeviceURI(const std::string& uri, const KLDLaunchLookups& lookups)
{
    KLDPrinterSelection selection;
    selection.address = uri;
    // The lookups may be unset, so each is tested before the call; calling an empty std::function
    // would throw.
    const std::vector<std::string> queues =
        lookups.queueIDsForSystemURI ? lookups.queueIDsForSystemURI(uri) : std::vector<std::string>{};
    // The first queue is taken when several share the URI; with none, the selection has the
    // address alone.
    if (!queues.empty()) {
        selection.queueID = queues.front();
        selection.publicName =
            lookups.printerNameForQueueID ? lookups.printerNameForQueueID(queues.front()) : std::nullopt;
    }
    return selection;
}

// The sources are tried in the order prdt, pURI, directObject, and the first one present decides:
// if it gives no printer, the later ones are not tried.
std::optional<KLDPrinterSelection> PrinterSelectionForEvent(const KLDLaunchEvent& event,
                                                            const KLDLaunchLookups& lookups)
{
    if (event.prdt) {
        const std::string& queue = *event.prdt;
        std::optional<std::string> uri =
            lookups.systemURIWithQueueID ? lookups.systemURIWithQueueID(queue) : std::nullopt;
        if (!uri)
            return std::nullopt;  // a queue without a device URI is ignored
        KLDPrinterSelection selection;
        selection.address = *uri;
        selection.publicName = lookups.printerNameForQueueID ? lookups.printerNameForQueueID(queue) : std::nullopt;
        selection.queueID = queue;
        // The one branch that sets this, although PrinterSelectionForDeviceURI() can fill in a
        // queue as well.
        selection.fromPrintQueue = true;
        return selection;
    }
    if (event.pURI)
        return PrinterSelectionForDeviceURI(*event.pURI, lookups);
    if (event.directObject)
        return PrinterSelectionForAddressString(*event.directObject, lookups);
    return std::nullopt;
}

// An event with prdt chooses a printer only, so its odoc is not reported as an action.
std::optional<std::string> ActionOfEvent(const KLDLaunchEvent& event)
{
    return event.prdt ? std::nullopt : event.odoc;
}

KLDTaskSelection TaskSelectionForAction(std::string_view odoc, CFDictionaryRef actionsMap)
{
    // Split() returns at least one piece, which makes parts[0] valid for empty text too. For
    // Clean&a&b the name is Clean and the arguments are a and b.
    std::vector<std::string> parts = Split(odoc.substr(0, kMaxLaunchTextBytes), '&');
    KLDTaskSelection selection;
    selection.bundleName = parts[0];
    const std::vector<std::string> eventArguments(parts.begin() + 1, parts.end());

    CFDictionaryRef entry = nullptr;
    if (cf::Dictionary(actionsMap)) {
        // Null when the name is not valid UTF-8; hence the test below, as CFRelease() must not be
        // given null.
        CFStringRef name = CFStringCreateWithCString(nullptr, parts[0].c_str(), kCFStringEncodingUTF8);
        entry = cf::Dictionary(cf::Value(actionsMap, name));
        if (name)
            CFRelease(name);
    }
    const std::optional<std::string> plugin = cf::String(cf::Value(entry, CFSTR("plugin")));
    CFDictionaryRef invocation = cf::Dictionary(cf::Value(entry, CFSTR("invocation")));
    const auto readInvocation = [invocation](const std::vector<std::string>& extra) {
        KLDTaskInvocation result;
        result.selector = cf::String(cf::Value(invocation, CFSTR("kInvocationSelectorKey"))).value_or("");
        if (CFArrayRef arguments = cf::Array(cf::Value(invocation, CFSTR("kInvocationArgumentsKey")))) {
            // An element without text is skipped and later ones move up, so positions in the
            // result may differ from the entry's.
            for (CFIndex i = 0; i < CFArrayGetCount(arguments) && i < static_cast<CFIndex>(kMaxComponents); ++i) {
                if (std::optional<std::string> text = cf::String(CFArrayGetValueAtIndex(arguments, i)))
                    result.arguments.push_back(*text);
            }
        }
        // The action's own arguments come after the entry's: an entry with x and an action with a
        // and b give x, a, b.
        result.arguments.insert(result.arguments.end(), extra.begin(), extra.end());
        return result;
    };
    if (!plugin) {
        // No plug-in: the action names the task; the entry's invocation as it is.
        if (invocation)
            selection.invocation = readInvocation({});
        return selection;
    }
    // The plug-in's name replaces the action's, which has served as the key into the map; without
    // an invocation the action's arguments go unused.
    selection.bundleName = *plugin;
    if (invocation)
        selection.invocation = readInvocation(eventArguments);
    return selection;
}

}  // namespace kldclassic
