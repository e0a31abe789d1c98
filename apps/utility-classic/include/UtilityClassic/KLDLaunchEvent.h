// What a launch event ("aevt"/"oapp" or "rapp") asks of the single-device
// utility: the printer to select (from a print queue, a device URI or the
// selector's printer address string) and the task action to run in it.
#ifndef TRV_UTILITYCLASSIC_KLDLAUNCHEVENT_H
#define TRV_UTILITYCLASSIC_KLDLAUNCHEVENT_H

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kldclassic {

// The event's parameters, each the UTF-8 text of its data.
struct KLDLaunchEvent {
    std::optional<std::string> prdt;          // print-queue ID
    std::optional<std::string> pURI;          // device URI
    std::optional<std::string> directObject;  // "----": the selector's printer address string
    std::optional<std::string> odoc;          // the action: name&argument&...
};

// A printer to select.
struct KLDPrinterSelection {
    std::string address;
    std::optional<std::string> publicName;
    std::optional<std::string> queueID;
    // From a print queue ("prdt"): a selection that fails hands over to the selector.
    bool fromPrintQueue = false;
};

// The look-ups a launch event needs; the defaults are the system's.
struct KLDLaunchLookups {
    std::function<std::optional<std::string>(const std::string& queue)> systemURIWithQueueID;
    std::function<std::vector<std::string>(const std::string& uri)> queueIDsForSystemURI;
    std::function<std::optional<std::string>(const std::string& queue)> printerNameForQueueID;
    // The address string of the device the device-access library makes for a network address.
    std::function<std::optional<std::string>(const std::string& ip)> networkDeviceAddress;
    static KLDLaunchLookups System();
};

// The event's printer, by precedence "prdt", "pURI", direct object; none
// when it names none (or one that gives no address).
std::optional<KLDPrinterSelection> PrinterSelectionForEvent(const KLDLaunchEvent& event,
                                                            const KLDLaunchLookups& lookups);

// A device URI's printer: the first print queue of that URI gives its
// queue ID and public name (none when no queue prints to it).
KLDPrinterSelection PrinterSelectionForDeviceURI(const std::string& uri, const KLDLaunchLookups& lookups);

// The action the event runs in the window (when one exists): its "odoc",
// unless the event names a print queue, whose handling ends with the printer.
std::optional<std::string> ActionOfEvent(const KLDLaunchEvent& event);

// The selector's printer address string: a type, then "key:value" pairs,
// each component ended by ";". USB, TCP/ZCF and BLT give an address: a
// network address's device when the library makes one, else the device URI
// of <LaunchEvent/DeviceURI.h> with the vendor and model; another type, or
// a network or Bluetooth address that names no host, gives none.
std::optional<KLDPrinterSelection> PrinterSelectionForAddressString(std::string_view text,
                                                                    const KLDLaunchLookups& lookups);

// The keys of an invocation dictionary of "actionsMap".
inline constexpr char kInvocationSelectorKey[] = "kInvocationSelectorKey";
inline constexpr char kInvocationArgumentsKey[] = "kInvocationArgumentsKey";

// The task an "odoc" action selects: the bundle name and the invocation
// (selector and arguments) from the model's "actionsMap".
struct KLDTaskInvocation {
    std::string selector;
    std::vector<std::string> arguments;
};
struct KLDTaskSelection {
    std::string bundleName;
    std::optional<KLDTaskInvocation> invocation;
};
KLDTaskSelection TaskSelectionForAction(std::string_view odoc, CFDictionaryRef actionsMap);

// The most bytes of an event's text that are read.
inline constexpr std::size_t kMaxLaunchTextBytes = 64 * 1024;

}  // namespace kldclassic

#endif
