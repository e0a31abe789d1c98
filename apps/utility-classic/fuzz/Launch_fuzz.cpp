// Launch events and the stored recent printers: the bytes up to the first
// NUL are the selector's printer address string (also tried as an action
// against a small actions map), the rest a property list stored as the
// "Recent Printers" default, then listed and visited.
#include <CoreFoundation/CoreFoundation.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "MemoryDefaults.h"
#include "StandInPrinter.h"
#include "UtilityClassic/KLDLaunchEvent.h"
#include "UtilityClassic/KLDRecentPrinters.h"
#include "UtilityClassic/KLDTransport.h"

using namespace kldclassic;

// Splits the input at its first NUL and drives two areas with it, address and action selection
// from the text before, and the recent printers list from the property list after. Both meet at
// the end, where the selection made from the text supplies the address and public name of the
// visit that is recorded. The lookups are fixed lambdas and the defaults a test object, so the
// outcome hangs on the input bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    // Without a NUL the whole input is text and nothing is stored.
    const std::size_t textSize = nul ? static_cast<std::size_t>(nul - data) : size;
    const std::string text(reinterpret_cast<const char*>(data), textSize);

    KLDLaunchLookups lookups;
    lookups.networkDeviceAddress = [](const std::string& ip) -> std::optional<std::string> {
        if (ip.size() % 2)
            return "usb://A/B?serial=" + ip;
        return std::nullopt;
    };
    lookups.queueIDsForSystemURI = [](const std::string& uri) { return std::vector<std::string>{uri, "q"}; };
    lookups.systemURIWithQueueID = [](const std::string& q) -> std::optional<std::string> { return q; };
    lookups.printerNameForQueueID = [](const std::string& q) -> std::optional<std::string> { return q; };
    const std::optional<KLDPrinterSelection> selection = PrinterSelectionForAddressString(text, lookups);
    PrinterSelectionForEvent({std::nullopt, text, std::nullopt, std::nullopt}, lookups);

    // Built from the inside out, the map is {"align": {"plugin": "P", "invocation": {selector "S",
    // arguments ["a"]}}}, so the text "align" names its one entry.
    const void* keys[] = {CFSTR("kInvocationSelectorKey"), CFSTR("kInvocationArgumentsKey")};
    const void* arguments[] = {CFSTR("a")};
    CFArrayRef list = CFArrayCreate(nullptr, arguments, 1, &kCFTypeArrayCallBacks);
    const void* values[] = {CFSTR("S"), list};
    CFDictionaryRef invocation =
        CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    const void* entryKeys[] = {CFSTR("plugin"), CFSTR("invocation")};
    const void* entryValues[] = {CFSTR("P"), invocation};
    CFDictionaryRef entry = CFDictionaryCreate(nullptr, entryKeys, entryValues, 2, &kCFTypeDictionaryKeyCallBacks,
                                               &kCFTypeDictionaryValueCallBacks);
    const void* mapKeys[] = {CFSTR("align")};
    const void* mapValues[] = {entry};
    CFDictionaryRef map = CFDictionaryCreate(nullptr, mapKeys, mapValues, 1, &kCFTypeDictionaryKeyCallBacks,
                                             &kCFTypeDictionaryValueCallBacks);
    TaskSelectionForAction(text, map);
    // Each container retains what it holds, so these calls only drop the references created here.
    CFRelease(map);
    CFRelease(entry);
    CFRelease(invocation);
    CFRelease(list);

    test::MemoryDefaults defaults;
    if (nul) {
        // The NUL itself is skipped: with 10 bytes and the NUL at index 4, 5 bytes remain. A NUL
        // in last place gives length 0, not a wrapped value.
        CFDataRef bytes = CFDataCreate(nullptr, nul + 1, static_cast<CFIndex>(size - textSize - 1));
        CFPropertyListRef stored =
            bytes ? CFPropertyListCreateWithData(nullptr, bytes, kCFPropertyListImmutable, nullptr, nullptr) : nullptr;
        // Bytes that do not parse give null; the list then starts without a stored value and the
        // steps below still run.
        if (stored) {
            defaults.setValue(stored, CFSTR("Recent Printers"));
            CFRelease(stored);
        }
        if (bytes)
            CFRelease(bytes);
    }
    // A constant clock keeps a run repeatable for the same input.
    KLDRecentPrinters recents(defaults, [] { return 787654321.0; });
    // Walks the entries as stored, before the visit below is recorded.
    for (const KLDRecentPrinter& r : recents.menuEntries())
        KLDRecentPrinters::selectionForEntry(r, lookups.systemURIWithQueueID);
    // Text that yields no selection serves as the address itself, so a visit is recorded either
    // way.
    test::StandInPrinter visit("MDL:Q;SN:1;", selection ? selection->address : text);
    recents.recordVisit(visit, selection ? selection->publicName : std::nullopt);
    // Reads the list once more, now with the visit recorded.
    recents.entries();
    return 0;
}
