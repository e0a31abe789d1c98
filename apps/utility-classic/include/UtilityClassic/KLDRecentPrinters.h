// The recent printers: every printer the utility has shown, kept in the
// user default "Recent Printers" (never trimmed); "NumberOfRecents" says
// how many the menu lists, newest first.
#ifndef TRV_UTILITYCLASSIC_KLDRECENTPRINTERS_H
#define TRV_UTILITYCLASSIC_KLDRECENTPRINTERS_H

#include <CoreFoundation/CoreFoundation.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "UtilityClassic/KLDLaunchEvent.h"

namespace kldclassic {

class KLDTransport;

// The user defaults the recent list lives in (the window gives the
// application's NSUserDefaults).
class KLDDefaultsStore {
public:
    virtual ~KLDDefaultsStore() = default;
    // The value (stored, else registered), retained for the caller; null when none.
    virtual CFPropertyListRef copyValue(CFStringRef key) const = 0;
    virtual void setValue(CFPropertyListRef value, CFStringRef key) = 0;
};

struct KLDRecentPrinter {
    std::string name;      // the menu title
    std::string address;   // the device address
    double lastVisit = 0;  // seconds since 1 January 2001 GMT
    std::optional<std::string> publicName;
    std::optional<std::string> queueID;
    std::optional<std::string> systemDeviceURI;
};

class KLDRecentPrinters {
public:
    static constexpr long long kDefaultNumberOfRecents = 10;
    // The most entries read from the stored list.
    static constexpr std::size_t kMaxEntries = 4096;

    explicit KLDRecentPrinters(
        KLDDefaultsStore& defaults, std::function<double()> now = [] { return CFAbsoluteTimeGetCurrent(); });

    // The stored entries in their order; entries without a string "name"
    // and "address" are skipped; "lastVisit" may be any number.
    std::vector<KLDRecentPrinter> entries() const;
    // "NumberOfRecents" (10 without one of the right type).
    long long numberOfRecents() const;
    // The entries the menu lists: the newest first, at most "NumberOfRecents".
    std::vector<KLDRecentPrinter> menuEntries() const;

    // A visit of the printer of `transport`: unless its model name holds
    // "reflash" (any case), its entry is written (one per address, compared
    // without case; a queue and device URI learned before are kept).
    void recordVisit(KLDTransport& transport, const std::optional<std::string>& publicName);
    void addPrinterToRecentList(KLDTransport& transport, const std::optional<std::string>& publicName);

    // The menu title of the transport's printer.
    static std::string menuTitle(KLDTransport& transport, const std::optional<std::string>& publicName);

    // The selection that reconnects an entry: with its queue only while that
    // queue still has the entry's device URI.
    static KLDPrinterSelection
    selectionForEntry(const KLDRecentPrinter& entry,
                      const std::function<std::optional<std::string>(const std::string&)>& systemURIWithQueueID);

    // After "NumberOfRecents" became `count`: whether the menu (showing
    // `shown` items) must be rebuilt.
    bool menuNeedsRebuild(long long count, std::size_t shown) const;

private:
    KLDDefaultsStore& defaults_;
    std::function<double()> now_;
};

}  // namespace kldclassic

#endif
