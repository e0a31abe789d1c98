// The recent printers in the user defaults.
#include "UtilityClassic/KLDRecentPrinters.h"

#include <algorithm>
#include <cctype>

#include <CoreFoundation/TRVCFOwner.h>
#include "CFValues.h"
#include "UtilityClassic/KLDTransport.h"

namespace kldclassic {
namespace {

// Both keys are read through defaults_; only "Recent Printers" is also written here, by
// addPrinterToRecentList().
CFStringRef const kRecentPrinters = CFSTR("Recent Printers");
CFStringRef const kNumberOfRecents = CFSTR("NumberOfRecents");

// Null when the bytes are not valid UTF-8, so callers test the result before handing it to a CF
// call.
TRVCFOwner<CFStringRef> CFText(const std::string& text)
{
    return TRVCFOwner<CFStringRef>(CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8));
}

// A null, a value of another CF type or a failed conversion gives nullopt; a CFNumber of another
// width is converted.
std::optional<double> Double(CFTypeRef value)
{
    double number = 0;
    if (value && CFGetTypeID(value) == CFNumberGetTypeID() &&
        CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberDoubleType, &number))
        return number;
    return std::nullopt;
}

// Name and address are required, and an entry lacking either is dropped whole. The rest is
// optional: a missing lastVisit counts as 0, so menuEntries() places such an entry behind those
// with a positive one.
std::optional<KLDRecentPrinter> Entry(CFTypeRef value)
{
    CFDictionaryRef d = cf::Dictionary(value);
    const std::optional<std::string> name = cf::String(cf::Value(d, CFSTR("name")));
    const std::optional<std::string> address = cf::String(cf::Value(d, CFSTR("address")));
    if (!name || !address)
        return std::nullopt;
    KLDRecentPrinter entry;
    entry.name = *name;
    entry.address = *address;
    entry.lastVisit = Double(cf::Value(d, CFSTR("lastVisit"))).value_or(0);  // a 32-bit float or a double
    entry.publicName = cf::String(cf::Value(d, CFSTR("publicName")));
    entry.queueID = cf::String(cf::Value(d, CFSTR("QID")));
    entry.systemDeviceURI = cf::String(cf::Value(d, CFSTR("systemDeviceURI")));
    return entry;
}

// Both strings are taken by value because they are lower-cased in place.
bool ContainsNoCase(std::string text, std::string part)
{
    const auto lower = [](std::string& s) {
        // The unsigned char parameter matters: std::tolower is undefined for the negative values
        // that bytes above 0x7F give where char is signed.
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    };
    lower(text);
    lower(part);
    return text.find(part) != std::string::npos;
}

}  // namespace

KLDRecentPrinters::KLDRecentPrinters(KLDDefaultsStore& defaults, std::function<double()> now)
    : defaults_(defaults), now_(std::move(now))
{
}

std::vector<KLDRecentPrinter> KLDRecentPrinters::entries() const
{
    std::vector<KLDRecentPrinter> list;
    TRVCFOwner<CFPropertyListRef> stored(defaults_.copyValue(kRecentPrinters));
    CFArrayRef array = cf::Array(stored.get());
    // The limit applies to array positions, not to results: an unreadable entry inside the range
    // is skipped and no later one takes its place.
    const CFIndex count = array ? std::min<CFIndex>(CFArrayGetCount(array), kMaxEntries) : 0;
    for (CFIndex i = 0; i < count; ++i) {
        if (std::optional<KLDRecentPrinter> entry = Entry(CFArrayGetValueAtIndex(array, i)))
            list.push_back(std::move(*entry));
    }
    return list;
}

long long KLDRecentPrinters::numberOfRecents() const
{
    TRVCFOwner<CFPropertyListRef> stored(defaults_.copyValue(kNumberOfRecents));
    return cf::Integer(stored.get()).value_or(kDefaultNumberOfRecents);
}

std::vector<KLDRecentPrinter> KLDRecentPrinters::menuEntries() const
{
    std::vector<KLDRecentPrinter> list = entries();
    // The stable sort puts the latest visit first and leaves entries with equal times in their
    // stored order.
    std::stable_sort(list.begin(), list.end(),
                     [](const KLDRecentPrinter& a, const KLDRecentPrinter& b) { return a.lastVisit > b.lastVisit; });
    // The setting may be negative and is raised to 0 before the unsigned cast; a -1 cast directly
    // would become huge and cut nothing. With 5 entries stored, a setting of 3 keeps the three
    // latest and -1 gives an empty menu.
    const long long n = std::max(0LL, numberOfRecents());
    if (static_cast<unsigned long long>(n) < list.size())
        list.resize(static_cast<std::size_t>(n));
    return list;
}

// A given public name wins even when it is empty; the transport is asked for its printer name only
// when there is none.
std::string KLDRecentPrinters::menuTitle(KLDTransport& transport, const std::optional<std::string>& publicName)
{
    const std::string name = publicName ? *publicName : transport.printerName().value_or("");
    switch (transport.connectionType()) {
    case kConnectionUSB:
        return name + " USB " + transport.serialNumber().value_or("");
    case kConnectionNetwork:
        // This transport knows no IP address: the device address stands in.
        return name + " IP " + transport.ipAddress().value_or(transport.deviceAddress().value_or(""));
    case kConnectionBluetooth: {
        std::string address = transport.deviceAddress().value_or("");
        address = address.substr(0, address.find('?'));
        const std::size_t scheme = address.find("://");
        if (scheme != std::string::npos)
            address = address.substr(scheme + 3);
        address = address.substr(0, address.find('?'));
        std::replace(address.begin(), address.end(), '-', ':');
        return name + " BT " + address;
    }
    default:
        return name;
    }
}

// Leaves out a printer whose model name contains "reflash" in any letter case. A transport without
// a model name is still recorded.
void KLDRecentPrinters::recordVisit(KLDTransport& transport, const std::optional<std::string>& publicName)
{
    if (!ContainsNoCase(transport.modelName().value_or(""), "reflash"))
        addPrinterToRecentList(transport, publicName);
}

// Updates the entry with the same address or appends a new one, then stores the whole array. It
// works on a copy of the stored array, not on entries(), so items that Entry() cannot read survive
// the rewrite.
void KLDRecentPrinters::addPrinterToRecentList(KLDTransport& transport, const std::optional<std::string>& publicName)
{
    const std::string address = transport.deviceAddress().value_or("");
    std::optional<std::string> queue = transport.printQueueID();
    std::optional<std::string> uri = transport.systemDeviceURI();
    const std::string title = menuTitle(transport, publicName);

    TRVCFOwner<CFPropertyListRef> stored(defaults_.copyValue(kRecentPrinters));
    CFArrayRef old = cf::Array(stored.get());
    TRVCFOwner<CFMutableArrayRef> list(old ? CFArrayCreateMutableCopy(nullptr, 0, old)
                                           : CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    if (!list)
        return;
    TRVCFOwner<CFStringRef> cfAddress = CFText(address);
    CFIndex found = -1;
    // The first entry whose address matches without regard to case is taken. If the address could
    // not be converted, nothing matches and the new entry is appended.
    for (CFIndex i = 0; i < CFArrayGetCount(list) && found < 0 && cfAddress; ++i) {
        CFDictionaryRef d = cf::Dictionary(CFArrayGetValueAtIndex(list, i));
        CFTypeRef a = cf::Value(d, CFSTR("address"));
        if (a && CFGetTypeID(a) == CFStringGetTypeID() &&
            CFStringCompare(static_cast<CFStringRef>(a), cfAddress, kCFCompareCaseInsensitive) == kCFCompareEqualTo) {
            found = i;
            if (std::optional<KLDRecentPrinter> before = Entry(d)) {
                // The new entry replaces the old dictionary entirely, so a queue ID or URI that
                // the transport does not know now must be carried over here or be lost. The public
                // name is not carried over.
                if (!queue)
                    queue = before->queueID;
                if (!uri)
                    uri = before->systemDeviceURI;
            } else {
                // Entry() also fails when only the name is missing, so the two values are read
                // from the dictionary directly.
                if (!queue)
                    queue = cf::String(cf::Value(d, CFSTR("QID")));
                if (!uri)
                    uri = cf::String(cf::Value(d, CFSTR("systemDeviceURI")));
            }
        }
    }
    TRVCFOwner<CFMutableDictionaryRef> entry(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    const double now = now_();
    TRVCFOwner<CFNumberRef> visit(CFNumberCreate(nullptr, kCFNumberDoubleType, &now));
    // Leaves the key out when there is no value or it cannot be converted, since a CF dictionary
    // with these callbacks cannot hold null.
    const auto put = [&entry](CFStringRef key, const std::optional<std::string>& value) {
        if (!value)
            return;
        TRVCFOwner<CFStringRef> text = CFText(*value);
        if (text)
            CFDictionarySetValue(entry, key, text);
    };
    put(CFSTR("name"), title);
    put(CFSTR("address"), address);
    CFDictionarySetValue(entry, CFSTR("lastVisit"), visit);
    put(CFSTR("publicName"), publicName);
    put(CFSTR("QID"), queue);
    put(CFSTR("systemDeviceURI"), uri);
    // Replacing in place keeps the array position; the menu's order comes from lastVisit instead.
    if (found >= 0)
        CFArraySetValueAtIndex(list, found, entry);
    else
        CFArrayAppendValue(list, entry);
    defaults_.setValue(list, kRecentPrinters);
}

// The address and public name are passed on as they are, but the queue only if the lookup still
// maps its ID to the URI stored with the entry.
KLDPrinterSelection KLDRecentPrinters::selectionForEntry(
    const KLDRecentPrinter& entry,
    const std::function<std::optional<std::string>(const std::string&)>& systemURIWithQueueID)
{
    KLDPrinterSelection selection;
    selection.address = entry.address;
    selection.publicName = entry.publicName;
    if (entry.queueID && systemURIWithQueueID) {
        const std::optional<std::string> uri = systemURIWithQueueID(*entry.queueID);
        // The test of uri itself is needed: two empty optionals compare equal, so an unknown queue
        // would otherwise match an entry stored without a URI.
        if (uri && uri == entry.systemDeviceURI)
            selection.queueID = entry.queueID;  // else the queue is gone or serves another device now
    }
    return selection;
}

// True whenever the stored entries reach the count, whatever is shown, or when more are stored
// than shown. With count 10 and 4 stored, 4 shown gives false and 3 shown gives true; with count 3
// and 4 stored it is true either way.
bool KLDRecentPrinters::menuNeedsRebuild(long long count, std::size_t shown) const
{
    const std::size_t stored = entries().size();
    return count <= static_cast<long long>(stored) || stored > shown;
}

}  // namespace kldclassic
