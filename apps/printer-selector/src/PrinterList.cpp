/*
 * Keeps the rows of the printer table: print queues, saved printers, and whether discovery
 * currently sees them. Every row is in master_, and table_ holds those that pass the filter,
 * sharing the same row objects. Queues are turned into typed printer addresses by their protocol,
 * and saved printers are parsed from the strings in the store. Discovery reports are matched
 * against the rows of table_ by fields that depend on the connection type. Row indexes taken or
 * returned refer to table_, so they go stale when rows are added, deleted or filtered again.
 */
#include "PrinterSelector/PrinterList.h"

#include <Tolvast/ATPrinterAddress.h>
#include <Tolvast/BluetoothAddress.h>
#include <Tolvast/RendezvousPrinterAddress.h>
#include <Tolvast/TCPIPPrinterAddress.h>
#include <Tolvast/USBPrinterAddress.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFURL.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <CFStringText.h>

#include <LaunchEvent/LaunchEvent.h>

#include <algorithm>
#include <cctype>

#include "Texts.h"

namespace selector {

namespace {

// Looked for anywhere in an address, so whatever follows the suffix is cut off with it.
const char* const kServiceSuffixes[] = {"._ipp._tcp.local.", "._pdl-datastream._tcp", "._printer._tcp.local"};
// The scheduler names a Bonjour device dnssd://NAME._ipp._tcp.local/ (or
// ._pdl-datastream._tcp, ._printer._tcp): the same service as mdns://, its
// domain without the final dot.
const char* const kDnssdSuffixes[] = {"._ipp._tcp.", "._pdl-datastream._tcp.", "._printer._tcp."};

bool IsDnssd(const std::optional<std::string>& uri)
{
    return uri && uri->size() >= 8 && Lower(uri->substr(0, 8)) == "dnssd://";
}

// A Bonjour address without its service suffix (the address itself when it
// has none).
std::string WithoutServiceSuffix(const std::string& address, bool dnssd)
{
    if (!dnssd)
        return BonjourServiceName(address);
    // npos is the largest size, so min ends at the earliest suffix in the address, or at npos when
    // there is none.
    std::size_t end = std::string::npos;
    for (const char* suffix : kDnssdSuffixes)
        end = std::min(end, address.find(suffix));
    return end == std::string::npos ? address : address.substr(0, end);
}

// The service name in a Bonjour address: without the service suffix and
// without the URI's percent escapes.
std::string ServiceNameOf(const std::string& address, bool dnssd)
{
    // The suffix is cut before decoding, so escaped characters that would spell a suffix once
    // decoded remain part of the name.
    return WithoutPercentEscapes(WithoutServiceSuffix(address, dnssd));
}

std::unique_ptr<tolvast::PrinterAddress> Parse(const std::string& text)
{
    // Text that cannot be parsed can give null, so callers test the result before use.
    return std::unique_ptr<tolvast::PrinterAddress>(
        tolvast::PrinterAddress::CreatePrinterAddressFromString(text.c_str(), nullptr));
}

int IconOf(tolvast::PrinterAddress* address)
{
    const int type = address->GetPrinterAddressType();
    // Types 1 to 5 serve directly as the icon number; other types get 0.
    return type >= 1 && type <= 5 ? type : 0;
}

// The host of a URL text, or nothing.
std::optional<std::string> HostOf(const std::string& text)
{
    TRVCFOwner<CFStringRef> string(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                                           static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8,
                                                           false));
    if (!string.get())
        return std::nullopt;
    // Null for text that is not a valid URL, for instance one with an unescaped space.
    TRVCFOwner<CFURLRef> url(CFURLCreateWithString(nullptr, string.get(), nullptr));
    if (!url.get())
        return std::nullopt;
    TRVCFOwner<CFStringRef> host(CFURLCopyHostName(url.get()));
    if (!host.get())
        return std::nullopt;
    return cftext::UTF8(host.get());
}

// The second part of the URL's query split at "=", when there are exactly two.
std::optional<std::string> SerialOfURI(const std::optional<std::string>& uri)
{
    if (!uri)
        return std::nullopt;
    const std::size_t question = uri->find('?');
    if (question == std::string::npos)
        return std::nullopt;
    std::string query = uri->substr(question + 1);
    // A fragment is dropped first, so that it neither ends up in the serial nor adds an "=".
    query = query.substr(0, query.find('#'));
    const std::size_t equals = query.find('=');
    // "?serial=A1" gives "A1", while "?x=1&serial=A1" has two equals signs and gives nothing. The
    // key in front of the sign is not checked.
    if (equals == std::string::npos || query.find('=', equals + 1) != std::string::npos)
        return std::nullopt;
    return query.substr(equals + 1);
}

}  // namespace

// Decodes all of the text or none of it: one malformed escape, or a result that is unusable as
// text, returns the input unchanged.
std::string WithoutPercentEscapes(const std::string& text)
{
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // Two hex digits must follow, so "50%" and "%4" are refused, whereas "%41" at the very end
        // is complete.
        if (i + 2 >= text.size() || hex(text[i + 1]) < 0 || hex(text[i + 2]) < 0)
            return text;
        // "%C3" is 12 * 16 + 3 = 195, a single byte; a character outside ASCII takes several
        // escapes, which is why UTF-8 is checked only at the end.
        decoded += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
        i += 2;
    }
    // "%FF" alone is not UTF-8 and "%00" would cut the name short in C strings, so both keep their
    // escaped form.
    return launchevent::IsUTF8(decoded) && decoded.find('\0') == std::string::npos ? decoded : text;
}

std::string BonjourServiceName(const std::string& address)
{
    // The suffixes are tried in the order of the list and the first one present wins, even if
    // another stands earlier in the address.
    for (const char* suffix : kServiceSuffixes) {
        const std::size_t at = address.find(suffix);
        if (at != std::string::npos)
            return address.substr(0, at);
    }
    return address;
}

std::optional<std::string> ServiceNameInIPString(const std::optional<std::string>& ip)
{
    if (!ip)
        return std::nullopt;
    const std::string name = BonjourServiceName(*ip);
    // Cutting a suffix shortens the text, so equal sizes mean that there was none and this is an
    // ordinary address, not a service.
    if (name.size() == ip->size())
        return std::nullopt;
    return WithoutPercentEscapes(name);
}

PrinterList::PrinterList(ModelCatalog& catalog, SavedPrinterStore& saved, int atModelMenuItems)
    : catalog_(catalog), saved_(saved), atModelMenuItems_(atModelMenuItems)
{
}

void PrinterList::Add(RowRef row)
{
    // The row always enters master_, so that a later Refilter can show it even if the present
    // filter hides it.
    master_.push_back(row);
    if (MatchesFilter(*row))
        table_.push_back(row);
}

namespace {

// The queue dictionaries of a queue list: an array's items in order, or the
// values of a dictionary keyed by queue name (as the print system answers),
// in the order of their names.
std::vector<const void*> QueueItems(CFTypeRef queueList)
{
    // The items are borrowed from the queue list, which must outlive the returned vector.
    std::vector<const void*> items;
    if (queueList && CFGetTypeID(queueList) == CFArrayGetTypeID()) {
        const auto queues = static_cast<CFArrayRef>(queueList);
        for (CFIndex i = 0; i < CFArrayGetCount(queues); ++i)
            items.push_back(CFArrayGetValueAtIndex(queues, i));
    } else if (queueList && CFGetTypeID(queueList) == CFDictionaryGetTypeID()) {
        const auto queues = static_cast<CFDictionaryRef>(queueList);
        const CFIndex count = CFDictionaryGetCount(queues);
        std::vector<const void*> keys(static_cast<std::size_t>(count)), values(static_cast<std::size_t>(count));
        CFDictionaryGetKeysAndValues(queues, keys.data(), values.data());
        std::vector<std::pair<std::string, const void*>> named;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (!keys[i] || CFGetTypeID(keys[i]) != CFStringGetTypeID())
                continue;
            char name[1024];
            // A name that does not fit the buffer in UTF-8 fails here and its queue is left out.
            if (CFStringGetCString(static_cast<CFStringRef>(keys[i]), name, sizeof name, kCFStringEncodingUTF8))
                named.emplace_back(name, values[i]);
        }
        // A CFDictionary has no useful order of its own, so sorting keeps the rows in the same
        // order from call to call. The comparison is by bytes: "Zebra" comes before "apple".
        std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& entry : named)
            items.push_back(entry.second);
    }
    return items;
}

}  // namespace

// Appends a row for each usable queue, then, on the first call only, the saved printers. Rows from
// earlier calls stay, so passing the same list twice gives each queue two rows.
void PrinterList::AddQueues(CFTypeRef queueList)
{
    {
        for (const void* item : QueueItems(queueList)) {
            if (!item || CFGetTypeID(item) != CFDictionaryGetTypeID())
                continue;
            const PrinterDict info(static_cast<CFDictionaryRef>(item));
            const std::optional<std::string> protocol = info.Text("protocol");
            // Without a protocol there is no telling which address class to build, so the queue is
            // skipped, as it is for a protocol not handled below.
            if (!protocol)
                continue;
            const std::string kind = Lower(*protocol);
            const tolvast::OptString name = info.Text("name");
            std::unique_ptr<tolvast::PrinterAddress> address;
            bool checkSupport = true;
            if (kind == "usb" || kind == "vendrix") {
                address = std::make_unique<tolvast::USBPrinterAddress>(name, info.Text("manufacturer"),
                                                                       info.Text("model_name"), info.Text("serial"));
            } else if (kind == "ipp" || kind == "qvwendrel" || kind == "socket" || kind == "lpd") {
                auto tcp = std::make_unique<tolvast::TCPIPPrinterAddress>();
                tcp->SetPrinterInfo(name, info.Text("model_name"), info.Text("address"));
                address = std::move(tcp);
            } else if (kind == "mdns") {
                const tolvast::OptString where = info.Text("address");
                auto bonjour = std::make_unique<tolvast::RendezvousPrinterAddress>();
                // The service name is derived from the address text; whether the queue's URI is
                // dnssd decides which set of suffixes is cut from it.
                bonjour->SetPrinterInfo(name, info.Text("model_name"), where,
                                        where ? tolvast::OptString(ServiceNameOf(*where, IsDnssd(info.Text("uri"))))
                                              : std::nullopt,
                                        std::string(), info.Text("uri"));
                address = std::move(bonjour);
            } else if (kind == "appletalk" || kind == "pap") {
                // AppleTalk queues need a name, which also serves as their AppleTalk name, and
                // appear only when atModelMenuItems_ is above 2. They skip the catalog's support
                // check.
                if (atModelMenuItems_ <= 2 || !name)
                    continue;
                auto at = std::make_unique<tolvast::ATPrinterAddress>(*name, name);
                at->SetATName(*name);
                at->SetATZone(info.Text("address").value_or(""));
                address = std::move(at);
                checkSupport = false;
            } else if (kind == "bluetooth") {
                address = std::make_unique<tolvast::BluetoothAddress>(name, info.Text("manufacturer"),
                                                                      info.Text("model_name"), info.Text("address"));
            } else {
                continue;
            }
            if (checkSupport && !catalog_.IsSupported(address.get()))
                continue;
            address->setQueueId(info.Text("QID"));
            auto row = std::make_shared<PrinterRow>();
            // Has to be read before the address is moved into the row, which leaves the local
            // pointer null.
            row->icon = IconOf(address.get());
            row->address = std::move(address);
            row->queueName = name;
            row->isQueue = true;
            Add(std::move(row));
        }
    }
    if (!savedLoaded_) {
        // Runs even when the queue list is null or empty, so saved printers appear without any
        // queue.
        savedLoaded_ = true;
        AddSavedPrinters();
    }
}

void PrinterList::AddSavedPrinters()
{
    for (const std::optional<std::string>& entry : saved_.Read()) {
        if (!entry)
            continue;
        if (std::unique_ptr<tolvast::PrinterAddress> address = Parse(*entry))
            AddSavedPrinter(std::move(address));
    }
}

RowRef PrinterList::AddSavedPrinter(std::unique_ptr<tolvast::PrinterAddress> address)
{
    auto row = std::make_shared<PrinterRow>();
    row->icon = IconOf(address.get());
    row->address = std::move(address);
    // Add takes a copy of the reference, so the caller gets the row even when the filter keeps it
    // out of table_.
    Add(row);
    return row;
}

// Removes a row, along with the first saved entry that has an equal address. The result is the
// index of the row that moved into its place: deleting row 1 of 3 gives 1, deleting row 2 of 3
// gives nothing.
std::optional<std::size_t> PrinterList::Delete(std::size_t tableIndex)
{
    if (tableIndex >= table_.size())
        return std::nullopt;
    // A reference of its own, since erasing from both lists below may drop all the others.
    const RowRef row = table_[tableIndex];
    if (row->address) {
        const std::vector<std::optional<std::string>> entries = saved_.Read();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Skipped but still counted, because RemoveAt takes the position in the full saved
            // list.
            if (!entries[i])
                continue;
            std::unique_ptr<tolvast::PrinterAddress> built = Parse(*entries[i]);
            if (built && row->address->IsPrinterAddressEqual(built.get())) {
                saved_.RemoveAt(i);
                break;
            }
        }
    }
    master_.erase(std::remove(master_.begin(), master_.end(), row), master_.end());
    table_.erase(std::remove(table_.begin(), table_.end(), row), table_.end());
    row->launcher.reset();
    // Someone else may still hold the row; they then find a null address, which the searches in
    // this class test for.
    row->address.reset();
    if (tableIndex < table_.size())
        return tableIndex;
    return std::nullopt;
}

// Carries a changed address over to its row and its saved entry. True means that a matching row is
// in table_, even if nothing had to be changed.
bool PrinterList::UpdatePrinterAddress(tolvast::PrinterAddress* address)
{
    if (!address)
        return false;
    RowRef match;
    for (const RowRef& row : table_) {
        // Rows with a queue name are passed over, as is any row whose address was already given
        // up.
        if (!row->queueName && row->address && address->IsPrinterAddressEqual(row->address.get())) {
            match = row;
            break;
        }
    }
    if (!match)
        return false;
    if (address->GetPrinterAddressType() != tolvast::kTCPIPAddressType)
        return true;
    // The cast relies on Bonjour addresses being TCPIPPrinterAddress objects as well. Only the
    // name is copied into the row, while the saved entry is replaced as a whole.
    if (match->address->GetPrinterAddressType() == tolvast::kTCPIPAddressType ||
        match->address->GetPrinterAddressType() == tolvast::kRendezvousAddressType)
        static_cast<tolvast::TCPIPPrinterAddress*>(match->address.get())
            ->SetPrinterName(address->GetPrinterNameDisplayString());
    // The saved entry of this printer, found as Delete finds it: the row
    // count of the filtered table says nothing about its place in the list.
    const std::vector<std::optional<std::string>> entries = saved_.Read();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i])
            continue;
        std::unique_ptr<tolvast::PrinterAddress> built = Parse(*entries[i]);
        if (built && address->IsPrinterAddressEqual(built.get())) {
            saved_.ReplaceAt(i, address->GetPrinterAddressAsString());
            break;
        }
    }
    return true;
}

void PrinterList::SetFilter(std::optional<std::string> filter)
{
    // table_ stays as it was until Refilter is called; only rows added from now on are tested
    // against the new filter.
    filter_ = std::move(filter);
}

bool PrinterList::MatchesFilter(const PrinterRow& row)
{
    if (!filter_)
        return true;
    // Without a usable database no model can be judged, so nothing is hidden.
    if (!catalog_.Opened())
        return true;
    const std::optional<ModelFacts> facts = catalog_.Facts(row.address.get());
    // Once a filter is set and the database is open, a printer of unknown model is hidden, like
    // one of another family.
    if (!facts || facts->family != 4)
        return false;
    // For this page a model with a filled "General" dictionary must also have "Module Strings";
    // one whose dictionary is absent or empty is let through.
    if (filter_->find("ColorStart.html") != std::string::npos && facts->hasGeneral && !facts->generalEmpty)
        return facts->hasModuleStrings;
    return true;
}

void PrinterList::Refilter()
{
    // Rebuilt from master_, so the rows return in the order in which they were added.
    table_.clear();
    for (const RowRef& row : master_) {
        if (MatchesFilter(*row))
            table_.push_back(row);
    }
}

// Sets the availability of every row in table_ that matches the report, not just the first, and
// tells whether there was one. Rows hidden by the filter are not touched.
bool PrinterList::Mark(const PrinterDict& printer, bool found)
{
    const std::optional<std::string> type = printer.Text("ConnectionType");
    const std::optional<std::string> uri = printer.Text("DeviceURI");
    bool marked = false;
    const auto mark = [&](PrinterRow& row) {
        row.availability = found;
        marked = true;
    };
    for (const RowRef& row : table_) {
        tolvast::PrinterAddress* address = row->address.get();
        if (!address)
            continue;
        const int kind = address->GetPrinterAddressType();
        const bool network = kind == tolvast::kTCPIPAddressType || kind == tolvast::kRendezvousAddressType;
        // USB is handled alike for found and lost printers, so it comes before the two are told
        // apart.
        if (type == "USB") {
            if (kind != tolvast::kUSBAddressType)
                continue;
            auto* usb = static_cast<tolvast::USBPrinterAddress*>(address);
            const std::optional<std::string> serial = SerialOfURI(uri);
            const tolvast::OptString model = printer.Text("Model");
            // Both texts must be present in the report: two absent values compare equal, so a
            // printer without a serial would match a row without one.
            if (serial && model && address->GetPrinterModel() == model && usb->GetPrinterSerialNumber() == serial) {
                if (found)
                    usb->UpdatePrinterInfo(printer.get());
                mark(*row);
            }
            continue;
        }
        // A lost printer is matched by less than a found one: the Bonjour service name or the IP
        // address is enough, and the model is not compared.
        if (!found) {
            if (uri && (uri->rfind("mdns://", 0) == 0 || IsDnssd(uri))) {
                const std::optional<std::string> host = HostOf(*uri);
                if (!host || kind != tolvast::kRendezvousAddressType)
                    continue;
                if (WithoutServiceSuffix(*host, IsDnssd(uri)) == *host)
                    continue;  // no service suffix: nothing matches
                // The host part of the URI can carry percent escapes while the row has the plain
                // name, so "Office%20Laser" is decoded before comparing.
                const std::string service = ServiceNameOf(*host, IsDnssd(uri));
                if (static_cast<tolvast::RendezvousPrinterAddress*>(address)->GetPrinterRendezvousNameString() ==
                    service)
                    mark(*row);
            } else if (type == "Wendrel" && network) {
                const std::optional<std::string> ip = printer.Text("IPAddress");
                if (ip && static_cast<tolvast::TCPIPPrinterAddress*>(address)->GetPrinterIPString() == ip)
                    mark(*row);
            }
            continue;
        }
        if (type == "Rendezvous") {
            const tolvast::OptString model = printer.Text("Model");
            const tolvast::OptString name = printer.Text("UserFriendlyName");
            if (!model || !name || kind != tolvast::kRendezvousAddressType)
                continue;
            auto* bonjour = static_cast<tolvast::RendezvousPrinterAddress*>(address);
            // Model and name must both agree, so another model that took over the service name
            // does not mark this row.
            if (address->GetPrinterModel() == model && bonjour->GetPrinterRendezvousNameString() == name) {
                // A URI already known is kept; the report only fills in a missing one.
                if (!bonjour->GetPrinterURI())
                    bonjour->SetPrinterURI(uri);
                mark(*row);
            }
        } else if (type == "AppleTalk") {
            const tolvast::OptString name = printer.Text("UserFriendlyName");
            if (name && kind == tolvast::kATAddressType &&
                static_cast<tolvast::ATPrinterAddress*>(address)->GetATName() == *name)
                mark(*row);
        } else if (type == "Wendrel") {
            const tolvast::OptString ip = printer.Text("IPAddress");
            if (ip && network && static_cast<tolvast::TCPIPPrinterAddress*>(address)->GetPrinterIPString() == ip)
                mark(*row);
        } else if (type == "QVWendrel") {
            // This type is matched by the host in its URI, which must equal the row's IP text
            // exactly; no name is resolved.
            const std::optional<std::string> host = uri ? HostOf(*uri) : std::nullopt;
            if (host && network && static_cast<tolvast::TCPIPPrinterAddress*>(address)->GetPrinterIPString() == host)
                mark(*row);
        }
    }
    return marked;
}

bool PrinterList::PrinterFound(const PrinterDict& printer)
{
    return Mark(printer, true);
}

bool PrinterList::PrinterLost(const PrinterDict& printer)
{
    return Mark(printer, false);
}

// Parses the text and compares addresses, not strings, so the spelling need not be the same. The
// first equal row of table_ is returned, or nothing if the text cannot be parsed or the row is
// filtered out.
std::optional<std::size_t> PrinterList::RowOfAddressString(const std::string& addressString)
{
    std::unique_ptr<tolvast::PrinterAddress> built = Parse(addressString);
    if (!built)
        return std::nullopt;
    for (std::size_t i = 0; i < table_.size(); ++i) {
        if (table_[i]->address && built->IsPrinterAddressEqual(table_[i]->address.get()))
            return i;
    }
    return std::nullopt;
}

}  // namespace selector
