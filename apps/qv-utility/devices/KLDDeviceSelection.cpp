/*
 * Fills the device list from the print queues and the discovery, and keeps each device's
 * availability current through the reachability checker. Both sources go through listDevices,
 * which adds only devices not listed yet and has them checked when there is a probe. The checker's
 * answers go straight into the data source. The sort order is read from the user defaults at the
 * start and written back whenever it is set. Each hook may be empty, and the methods then answer
 * null or an empty list, or skip that step.
 */
#include "KLDDeviceSelection.h"

#include <AppKit/CFQtString.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDFunctions.h>

#include <algorithm>
#include <utility>

namespace kld::utility {

namespace {

const CFStringRef kSortDescriptorsKey = CFSTR("KLDDeviceListSortDescriptors");
// More stored descriptors than this are not read.
constexpr CFIndex kMaxSortDescriptors = 8;

// The stored descriptors: a list of {"key": text, "ascending": boolean};
// one of other types is left out with a log line.
std::vector<KLDSortDescriptor> ReadSortDescriptors(CFPropertyListRef stored)
{
    std::vector<KLDSortDescriptor> descriptors;
    if (!stored)
        return descriptors;
    if (CFGetTypeID(stored) != CFArrayGetTypeID()) {
        KLDLog("The device list's sort descriptors are no list; none read");
        return descriptors;
    }
    auto list = static_cast<CFArrayRef>(stored);
    // At most the first eight entries are looked at: of ten stored descriptors the last two are
    // ignored, and a malformed entry among the first eight still uses up its place.
    for (CFIndex i = 0; i < std::min(CFArrayGetCount(list), kMaxSortDescriptors); ++i) {
        const void* entry = CFArrayGetValueAtIndex(list, i);
        // The user defaults can hold any property list type, so each type is checked before its
        // cast. A wrong entry leaves `key` null and falls into the log branch below.
        const void* key = entry && CFGetTypeID(entry) == CFDictionaryGetTypeID()
            ? CFDictionaryGetValue(static_cast<CFDictionaryRef>(entry), CFSTR("key"))
            : nullptr;
        const void* ascending =
            key ? CFDictionaryGetValue(static_cast<CFDictionaryRef>(entry), CFSTR("ascending")) : nullptr;
        if (!key || CFGetTypeID(key) != CFStringGetTypeID() || !ascending ||
            CFGetTypeID(ascending) != CFBooleanGetTypeID()) {
            KLDLog("A sort descriptor of the device list that is not a key and an order is left out");
            continue;
        }
        descriptors.push_back({appkit::ToQString(static_cast<CFStringRef>(key)).toStdString(),
                               CFBooleanGetValue(static_cast<CFBooleanRef>(ascending)) != 0});
    }
    return descriptors;
}

// The caller owns the returned list and must release it. The layout has to match what
// ReadSortDescriptors accepts.
CFArrayRef CreateSortDescriptorsList(const std::vector<KLDSortDescriptor>& descriptors)
{
    CFMutableArrayRef list = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (const KLDSortDescriptor& descriptor : descriptors) {
        TRVCFOwner<CFStringRef> key(appkit::CreateCFString(QString::fromStdString(descriptor.key)));
        const void* keys[] = {CFSTR("key"), CFSTR("ascending")};
        const void* values[] = {key.get(), descriptor.ascending ? kCFBooleanTrue : kCFBooleanFalse};
        TRVCFOwner<CFDictionaryRef> entry(CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks,
                                                             &kCFTypeDictionaryValueCallBacks));
        // The array retains the entry, so the owner can let go of its own reference at the end of
        // each round.
        CFArrayAppendValue(list, entry);
    }
    return list;
}

}  // namespace

// hooks_ is declared before checker_ and so is already filled when the checker is built from it.
// Without a probe, a stand-by function answers that no device is reachable.
KLDDeviceSelection::KLDDeviceSelection(KLDDeviceSelectionHooks hooks)
    : hooks_(std::move(hooks)),
      checker_(
          hooks_.probe ? hooks_.probe : [](const KLDDeviceInfo&) { return false; },
          [this](const KLDDeviceInfo& device, bool available) { dataSource_.setAvailability(device, available); },
          hooks_.checkInterval)
{
}

KLDDeviceSelection::~KLDDeviceSelection()
{
    // The discovery's callback uses this object, so it is let go before any member is destroyed.
    discovery_.reset();
}

void KLDDeviceSelection::startSelectionWithParameters(CFDictionaryRef)
{
    if (started_)
        return;
    // Set before any device is listed, so a second call while running changes nothing.
    started_ = true;
    if (hooks_.defaults) {
        TRVCFOwner<CFPropertyListRef> stored(hooks_.defaults->copyObjectForKey(kSortDescriptorsKey));
        // The order is in place before the first devices arrive. With nothing stored, an empty
        // list of descriptors is set.
        dataSource_.setSortDescriptors(ReadSortDescriptors(stored));
    }
    if (hooks_.queueDevices)
        listDevices(hooks_.queueDevices());
    // The discovery runs as long as discovery_ holds the answer; each device it finds takes the
    // same path as the queues' devices.
    if (hooks_.startDiscovery)
        discovery_ = hooks_.startDiscovery([this](const KLDDeviceInfo& device) { listDevices({device}); });
}

void KLDDeviceSelection::stopSelection()
{
    // Ended first, so the discovery adds no device while the loop walks the list. The devices stay
    // listed.
    discovery_.reset();
    for (std::size_t i = 0; i < dataSource_.deviceCount(); ++i)
        checker_.stopCheckingDevice(dataSource_.deviceAtIndex(i), true);
    started_ = false;
}

void KLDDeviceSelection::listDevices(const std::vector<KLDDeviceInfo>& devices)
{
    std::vector<KLDDeviceInfo> added;
    // A device found again, say by the discovery after its queue already listed it, is neither
    // added nor checked a second time.
    for (const KLDDeviceInfo& device : devices)
        if (!dataSource_.indexOfDevice(device))
            added.push_back(device);
    if (added.empty())
        return;
    dataSource_.addDevices(added);
    if (hooks_.probe)
        for (const KLDDeviceInfo& device : added)
            checker_.startCheckingDevice(device);
}

void KLDDeviceSelection::setSortDescriptors(std::vector<KLDSortDescriptor> descriptors)
{
    // Stored before the move below, which leaves `descriptors` without its contents.
    if (hooks_.defaults) {
        TRVCFOwner<CFArrayRef> list(CreateSortDescriptorsList(descriptors));
        hooks_.defaults->setObject(list, kSortDescriptorsKey);
    }
    dataSource_.setSortDescriptors(std::move(descriptors));
}

std::shared_ptr<KLDTransport> KLDDeviceSelection::transportWithDeviceInfo(const KLDDeviceInfo& device) const
{
    return hooks_.makeTransport ? hooks_.makeTransport(device) : nullptr;
}

CFDictionaryRef KLDDeviceSelection::copyConfigurationForPrinterModel(const std::string& model) const
{
    return hooks_.copyModelConfiguration ? hooks_.copyModelConfiguration(model) : nullptr;
}

std::vector<std::string> KLDDeviceSelection::queueIDsForSystemURI(const std::string& uri) const
{
    return hooks_.queueIDsForSystemURI ? hooks_.queueIDsForSystemURI(uri) : std::vector<std::string>{};
}

void KLDDeviceSelection::setAvailability(const KLDDeviceInfo& device, bool available)
{
    dataSource_.setAvailability(device, available);
}

void KLDDeviceSelection::startCheckingDevice(const KLDDeviceInfo& device)
{
    checker_.startCheckingDevice(device);
}

void KLDDeviceSelection::stopCheckingDevice(const KLDDeviceInfo& device, bool asynchronous)
{
    checker_.stopCheckingDevice(device, asynchronous);
}

}  // namespace kld::utility
