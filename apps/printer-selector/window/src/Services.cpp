// The window's services in the running application.
#include "SelectorWindow/MainWindow.h"

#include "SelectorWindow/IconManager.h"

#include <PrinterSelector/Availability.h>

#include <Tolvast/HttpProbe.h>
#include <Tolvast/PrinterModelDB.h>
#include <Tolvast/RKNetService.h>
#include <Tolvast/TCPIPPrinterAddress.h>

#include <PrintCore/PrintCore.h>

#include <AppKit/NSUserDefaults.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

namespace selector {

namespace {

// Gives nothing for a null string or a failed conversion, which callers can tell apart from an
// empty text.
std::optional<std::string> StdString(CFStringRef text)
{
    if (!text)
        return std::nullopt;
    const CFIndex length = CFStringGetLength(text);
    // The buffer is sized for the longest possible encoding plus the terminating zero. The resize
    // below cuts it to the real length, so "abc" ends as 3 bytes however large the buffer was.
    const CFIndex size = CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8) + 1;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!CFStringGetCString(text, bytes.data(), size, kCFStringEncodingUTF8))
        return std::nullopt;
    bytes.resize(std::char_traits<char>::length(bytes.c_str()));
    return bytes;
}

// A null array gives an empty list. Items that are not strings or can't be converted are skipped,
// so positions in the result need not match those in the array.
std::vector<std::string> Texts(CFArrayRef array)
{
    std::vector<std::string> texts;
    for (CFIndex i = 0; array && i < CFArrayGetCount(array); ++i) {
        const void* item = CFArrayGetValueAtIndex(array, i);
        if (item && CFGetTypeID(item) == CFStringGetTypeID()) {
            if (auto text = StdString(static_cast<CFStringRef>(item)))
                texts.push_back(std::move(*text));
        }
    }
    return texts;
}

// Blocks the caller until the resolution has finished; ResolveServiceLater is the variant that
// returns at once. A name that can't be made into a string gives a result without addresses.
BonjourResolution ResolveService(const std::string& serviceName, float seconds)
{
    TRVCFOwner<CFStringRef> name(CFStringCreateWithCString(nullptr, serviceName.c_str(), kCFStringEncodingUTF8));
    if (!name)
        return {};
    tolvast::RKNetService service(CFSTR("local."), CFSTR("_pdl-datastream._tcp"), name.get());
    service.setTimeout(seconds);
    // The returned array is held just to be released. The addresses are read from the service
    // afterwards, sorted there by family.
    TRVCFOwner<CFArrayRef> answer(service.synchronousResolveIpAddress());
    return {Texts(service.getIPv4Addresses()), Texts(service.getIPv6Addresses())};
}

// A resolution on the main run loop through the system's mDNS daemon.
class ServiceResolution : public PendingResolution, private tolvast::RKNetService::Delegate {
public:
    ServiceResolution(CFStringRef name, float seconds, WindowServices::ResolutionDone done)
        : service_(CFSTR("local."), CFSTR("_pdl-datastream._tcp"), name), done_(std::move(done))
    {
        // The timeout and the delegate are set before the request starts, so that they are in
        // place for an answer however early it comes.
        service_.setTimeout(seconds);
        service_.setDelegate(this);
        service_.asynchrornousResolveIpAddress();
    }

private:
    // Reports the name held by the service, so the receiver can match the answer to its waiting
    // entries. A name that can't be converted is passed on as an empty string, and an answer
    // without addresses as two empty lists.
    void netServiceDidResolveIpAddress(tolvast::RKNetService* service) override
    {
        TRVCFOwner<CFStringRef> name(service->name());
        const std::string serviceName = StdString(name.get()).value_or(std::string());
        if (done_)
            done_(serviceName, {Texts(service->getIPv4Addresses()), Texts(service->getIPv6Addresses())});
    }

    // The service lives exactly as long as this object, so the holder of the PendingResolution has
    // to keep it until the answer comes.
    tolvast::RKNetService service_;
    WindowServices::ResolutionDone done_;
};

// Has three answers: nothing when the database, the address or the model's entry is missing, true
// when the entry states support, and false when the entry is there but does not state it.
std::optional<bool> ModelSupportsIPv6(tolvast::PrinterAddress* address)
{
    tolvast::PrinterModelDB* db = tolvast::PrinterModelDB::GetPrinterModelDB();
    if (!db || !address)
        return std::nullopt;
    tolvast::PrinterModelDBIterator iterator(db);
    CFDictionaryRef model = nullptr;
    if (!iterator.RetrieveModelDictionary(address, &model) || !model)
        return std::nullopt;
    const void* general = CFDictionaryGetValue(model, CFSTR("General"));
    if (!general || CFGetTypeID(general) != CFDictionaryGetTypeID())
        return false;
    const void* value = CFDictionaryGetValue(static_cast<CFDictionaryRef>(general), CFSTR("IsSupportedIPv6"));
    // The value may be stored as a boolean or as a number, where 1 counts as true and 0 as false.
    // A missing value or another type ends in the false below.
    if (value && CFGetTypeID(value) == CFBooleanGetTypeID())
        return CFBooleanGetValue(static_cast<CFBooleanRef>(value));
    long number = 0;
    if (value && CFGetTypeID(value) == CFNumberGetTypeID() &&
        CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberLongType, &number))
        return number != 0;
    return false;
}

}  // namespace

// A session that can't be created gives an empty list, and a queue whose printer object can't be
// made is left out of it. The session, the list and the printer objects are released here by hand.
std::vector<PrintSystemPrinter> PrintSystemPrinters()
{
    std::vector<PrintSystemPrinter> printers;
    PMPrintSession session = nullptr;
    if (PMCreateSession(&session) != 0 || !session)
        return printers;
    // The session lists the queues' names (their printer IDs); a printer
    // object of each gives its description.
    CFArrayRef list = nullptr;
    if (PMSessionCreatePrinterList(session, &list, nullptr, nullptr) == 0 && list) {
        for (const std::string& id : Texts(list)) {
            TRVCFOwner<CFStringRef> name(CFStringCreateWithCString(nullptr, id.c_str(), kCFStringEncodingUTF8));
            PMPrinter printer = name ? PMPrinterCreateFromPrinterID(name.get()) : nullptr;
            if (!printer)
                continue;
            // The name belongs to the printer object, so it is copied before the release below. A
            // printer without a readable name keeps its ID and gets an empty name.
            printers.push_back({StdString(PMPrinterGetName(printer)).value_or(std::string()), id});
            PMRelease(printer);
        }
        CFRelease(list);
    }
    PMRelease(session);
    return printers;
}

// Returns null when the name can't be made into a string, in which case done is not called.
// Otherwise the request has already started when the object is returned.
std::unique_ptr<PendingResolution> ResolveServiceLater(const std::string& serviceName, float seconds,
                                                       WindowServices::ResolutionDone done)
{
    TRVCFOwner<CFStringRef> name(CFStringCreateWithCString(nullptr, serviceName.c_str(), kCFStringEncodingUTF8));
    if (!name)
        return nullptr;
    return std::make_unique<ServiceResolution>(name.get(), seconds, std::move(done));
}

// Several services capture the model or the catalog by reference, so both must outlive the
// returned object and its copies.
WindowServices ApplicationServices(SelectorModel& model, ModelCatalog& catalog, std::string ownBundlePath,
                                   std::function<void()> terminate)
{
    WindowServices services;
    services.supported = [&catalog](tolvast::PrinterAddress* address) { return catalog.IsSupported(address); };
    services.askDeviceID = [](const std::string& ipv4) {
        return tolvast::TCPIPPrinterAddress::SnmpGet(ipv4.c_str(), "1.3.6.1.4.1.11.2.3.9.1.1.7.0", 100);
    };
    // Found is asked at the time of the check, so printers discovered since the window was built
    // count as well.
    services.available = [&model](tolvast::PrinterAddress* address) {
        return CheckAvailability(address, model.Found(), {});
    };
    services.webPortAnswers = [](const std::string& ipv4) { return tolvast::HttpPortReachable(ipv4.c_str(), false); };
    services.resolve = ResolveService;
    services.resolveLater = ResolveServiceLater;
    services.supportsIPv6 = ModelSupportsIPv6;
    services.modelFamily = [&catalog](tolvast::PrinterAddress* address) {
        const std::optional<ModelFacts> facts = catalog.Facts(address);
        // An address for which the catalog has no facts gets family 0.
        return facts ? facts->family : 0;
    };
    services.printSystemPrinters = PrintSystemPrinters;
    services.picture = [](tolvast::PrinterAddress* address) {
        return IconManager::defaultManager().iconForPrinterAddress(address);
    };
    services.utilityName = UtilityNameFromModelDB;
    services.ownBundlePath = std::move(ownBundlePath);
    // A pointer to the shared defaults, not a copy, so what is written through it is what
    // applicationWillTerminate synchronizes.
    services.frameDefaults = &appkit::NSUserDefaults::standardUserDefaults();
    services.terminate = std::move(terminate);
    return services;
}

}  // namespace selector
