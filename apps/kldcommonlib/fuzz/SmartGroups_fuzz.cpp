// Stored smart groups (a property list as the user defaults hold it): read,
// matched against devices, written and read again.
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "KLDCommonLib/KLDDeviceInfo.h"
#include "KLDCommonLib/KLDSmartGroupRecords.h"

using namespace kld;

namespace {

// Flattens the groups to text, so two readings can be checked with one string comparison; the
// order of groups and rules counts as well as their fields.
std::string Describe(const std::vector<KLDSmartGroupRef>& groups)
{
    std::string out;
    for (const auto& g : groups) {
        out += g->name() + "\n" + std::to_string(g->matchStyle());
        for (const auto& r : g->rules())
            out += "\n" + std::to_string(r.property()) + " " + std::to_string(r.criterion()) + " " +
                std::to_string(r.valueType()) + " " + r.value();
        out += "\n\n";
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Exactly 65536 bytes still run; one more and the input is skipped.
    if (size > 64 * 1024)
        return 0;
    TRVCFOwner<CFDataRef> bytes(CFDataCreate(nullptr, data, static_cast<CFIndex>(size)));
    // Bytes that don't parse leave this null, and a parsed list may have any root type, so the
    // reader below must cope with both.
    TRVCFOwner<CFPropertyListRef> plist(
        CFPropertyListCreateWithData(nullptr, bytes, kCFPropertyListImmutable, nullptr, nullptr));
    const auto groups = KLDSmartGroupsFromRecord(plist.get());
    // The dereferences need a URI in each record; the schemes give connection types 1, 2 and 4.
    const KLDDeviceInfo devices[] = {
        *KLDDeviceInfo::deviceInfoWithDictionary({{"KLDDeviceInfoURIKey", "usb://Maker/Disc%20600?serial=1"},
                                                  {"KLDDeviceInfoNameKey", "Disc LABEL \xC3\xA9"}}),
        *KLDDeviceInfo::deviceInfoWithURI("dnssd://disc.local._pdl._tcp.local"),
        *KLDDeviceInfo::deviceInfoWithURI("pap://zone/name")};
    // Results are dropped, since only the matching itself is exercised: two groups make six calls.
    for (const auto& group : groups)
        for (const auto& device : devices)
            (void)KLDSmartGroup::deviceIsSuitableForRules(device, group->rules(), group->matchStyle());
    // What is written reads back as the same groups.
    TRVCFOwner<CFArrayRef> written(KLDCreateSmartGroupsRecord(groups));
    // Compares with the groups as first read, not the raw input, so entries the reader skips cause
    // no mismatch.
    if (Describe(KLDSmartGroupsFromRecord(written.get())) != Describe(groups))
        __builtin_trap();
    return 0;
}
