/*
 * Looks up the system's print queues and maps between queue IDs, device URIs, names and models
 * through the print system. The queue list comes from a short-lived print session, and each ID is
 * then turned into a printer object for the details. Where the print system has only a null device
 * for a queue, the URI is read from property lists embedded in the queue's PPD file. Failures show
 * up as empty results, not as errors.
 */
#include "KLDCommonLib/KLDQueues.h"

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <PrintCore/PrintCore.h>

#include <algorithm>
#include <fstream>
#include <string_view>
#include <utility>
#include <vector>

#include "CFStringText.h"

namespace kld {

namespace {

// A printer object released when the holder goes.
class Printer {
public:
    explicit Printer(const std::string& queue)
    {
        TRVCFOwner<CFStringRef> id(CFStringCreateWithCString(nullptr, queue.c_str(), kCFStringEncodingUTF8));
        // Stays null if the ID isn't valid UTF-8 or names no printer, so users must test get()
        // first.
        printer_ = id ? PMPrinterCreateFromPrinterID(id) : nullptr;
    }
    ~Printer()
    {
        if (printer_)
            PMRelease(printer_);
    }
    // A copy would release the same printer twice.
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;
    PMPrinter get() const { return printer_; }

private:
    PMPrinter printer_ = nullptr;
};

// The "Printer URI" of the property list held as data under "PC WSItem
// Address" in the property list of the PPD's "*%XML:" lines.
std::optional<std::string> PrinterURIOfPPD(PMPrinter printer)
{
    constexpr std::size_t kMaxPPDBytes = 4 * 1024 * 1024;
    TRVCFOwner<CFURLRef> file;
    if (PMPrinterCopyDescriptionURL(printer, kPMPPDDescriptionType, file.out()) != kPMNoError)
        return std::nullopt;
    char path[4096];
    if (!CFURLGetFileSystemRepresentation(file, true, reinterpret_cast<UInt8*>(path), sizeof path))
        return std::nullopt;
    std::ifstream in(path);
    std::string line, xml;
    std::size_t read = 0;
    // Counts the bytes read, with one for each line end, and stops at the limit; what was gathered
    // until then is still parsed.
    while (std::getline(in, line) && (read += line.size() + 1) <= kMaxPPDBytes) {
        if (line.compare(0, 6, "*%XML:") == 0)
            xml.append(line, 6).push_back('\n');
    }
    TRVCFOwner<CFDictionaryRef> outer(CFPropertyListCreateDictionaryWithBytes(
        reinterpret_cast<const UInt8*>(xml.data()), static_cast<CFIndex>(xml.size()), nullptr));
    const CFTypeRef address = outer ? CFDictionaryGetValue(outer, CFSTR("PC WSItem Address")) : nullptr;
    // The type is checked before the cast, as the PPD's content could hold any property list type
    // here.
    if (!address || CFGetTypeID(address) != CFDataGetTypeID())
        return std::nullopt;
    const auto addressData = static_cast<CFDataRef>(address);
    // The data is a property list of its own, so it needs a second parse.
    TRVCFOwner<CFDictionaryRef> inner(
        CFPropertyListCreateDictionaryWithBytes(CFDataGetBytePtr(addressData), CFDataGetLength(addressData), nullptr));
    const CFStringRef uri = CFDictionaryGetString(inner, CFSTR("Printer URI"));
    if (!uri)
        return std::nullopt;
    return cftext::CString(uri);
}

// The PPD's "*ModelName" value, without its quotes; empty without one.
std::string ModelNameOfPPD(PMPrinter printer)
{
    TRVCFOwner<CFURLRef> file;
    if (PMPrinterCopyDescriptionURL(printer, kPMPPDDescriptionType, file.out()) != kPMNoError)
        return {};
    char path[4096];
    if (!CFURLGetFileSystemRepresentation(file, true, reinterpret_cast<UInt8*>(path), sizeof path))
        return {};
    // A file that can't be opened acts like an empty one and gives an empty name.
    std::ifstream in(path);
    return KLDModelNameOfPPD(in);
}

// The print queue IDs of a print session's printer list, in its order, at
// most the first kMaxQueues; none when there is no session.
constexpr CFIndex kMaxQueues = 256;

std::vector<std::string> SessionQueueIDs()
{
    std::vector<std::string> queues;
    PMPrintSession session = nullptr;
    if (PMCreateSession(&session) != kPMNoError)
        return queues;
    CFArrayRef list = nullptr;
    if (PMSessionCreatePrinterList(session, &list, nullptr, nullptr) == kPMNoError && list) {
        TRVCFOwner<CFArrayRef> owned(list);
        // Queues past the limit are left out, which also hides them from QueueIDsForSystemURI()
        // and KLDSystemPrintQueues().
        for (CFIndex i = 0; i < std::min(CFArrayGetCount(list), kMaxQueues); ++i) {
            std::string queue = cftext::CString(static_cast<CFStringRef>(CFArrayGetValueAtIndex(list, i)));
            if (!queue.empty())
                queues.push_back(std::move(queue));
        }
    }
    // The session is released on this path whether or not the list could be made.
    PMRelease(session);
    return queues;
}

}  // namespace

std::optional<std::string> SystemURIWithQueueID(const std::string& queue)
{
    Printer printer(queue);
    if (!printer.get())
        return std::nullopt;
    TRVCFOwner<CFURLRef> url;
    if (PMPrinterCopyDeviceURI(printer.get(), url.out()) != kPMNoError)
        return std::nullopt;
    const std::string uri = cftext::CString(CFURLGetString(url));
    constexpr std::string_view kNull = "dev/null";
    if (uri.size() >= kNull.size() && uri.compare(uri.size() - kNull.size(), kNull.size(), kNull) == 0)
        return PrinterURIOfPPD(printer.get());
    if (uri.empty())
        return std::nullopt;
    return uri;
}

std::vector<std::string> QueueIDsForSystemURI(const std::string& uri)
{
    std::vector<std::string> queues;
    const std::vector<std::string> listed = SessionQueueIDs();
    // Walks the list backwards, so if A and C of A, B, C match, the result is C, A. Queues without
    // a URI never match, as an empty optional differs from any string.
    for (auto queue = listed.rbegin(); queue != listed.rend(); ++queue) {
        if (SystemURIWithQueueID(*queue) == uri)
            queues.push_back(*queue);
    }
    return queues;
}

std::optional<std::string> PrinterNameWithQueueID(const std::string& queue)
{
    Printer printer(queue);
    if (!printer.get())
        return std::nullopt;
    CFStringRef name = PMPrinterGetName(printer.get());
    if (!name)
        return std::nullopt;
    return cftext::CString(name);
}

// Reads byte by byte, so that a huge line without an end can't fill the memory. The first line
// with the keyword decides, even if its value is empty or lacks a quote.
std::string KLDModelNameOfPPD(std::istream& ppd)
{
    constexpr std::size_t kMaxPPDBytes = 4 * 1024 * 1024;
    // Longer lines are kept only this far (no model name is that long).
    constexpr std::size_t kMaxLineBytes = 4096;
    constexpr std::string_view kKeyword = "*ModelName:";
    // No value means "not this line", while an empty string means the keyword was there without a
    // quoted name. In *ModelName: "Maker 100" the quotes are at 12 and 22, so 22 - 12 - 1 = 9
    // characters are taken from 13.
    const auto modelName = [&](const std::string& line) -> std::optional<std::string> {
        if (line.compare(0, kKeyword.size(), kKeyword) != 0)
            return std::nullopt;
        const std::size_t open = line.find('"', kKeyword.size());
        const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        return close == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
    };
    std::string line;
    std::size_t read = 0;
    char c = 0;
    while (read < kMaxPPDBytes && ppd.get(c)) {
        ++read;
        if (c != '\n') {
            if (line.size() < kMaxLineBytes)
                line.push_back(c);
            continue;
        }
        if (std::optional<std::string> name = modelName(line))
            return *name;
        line.clear();
    }
    // Covers a last line without a line end, and the line that was being read when the limit was
    // reached.
    return modelName(line).value_or(std::string());
}

std::vector<KLDPrintQueue> KLDSystemPrintQueues()
{
    std::vector<KLDPrintQueue> queues;
    for (const std::string& queue : SessionQueueIDs()) {
        const std::optional<std::string> uri = SystemURIWithQueueID(queue);
        // A queue without a device URI is left out of the list altogether.
        if (!uri)
            continue;
        Printer printer(queue);
        // The queue ID stands in for a missing name, while a missing model is left empty.
        queues.push_back({queue, *uri, PrinterNameWithQueueID(queue).value_or(queue),
                          printer.get() ? ModelNameOfPPD(printer.get()) : std::string()});
    }
    return queues;
}

KLDQueueLookup KLDSystemQueueLookup()
{
    // Bundles the three lookups as values, so that code taking a KLDQueueLookup can be given
    // others in their place.
    return KLDQueueLookup{SystemURIWithQueueID, QueueIDsForSystemURI, PrinterNameWithQueueID};
}

}  // namespace kld
