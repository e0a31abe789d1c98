// The stored form of smart groups (the "SmartGroups" user default): an
// array of group dictionaries, each with its name, its rule dictionaries and
// its match style. Reading takes defaults for missing keys and skips an
// element that is not a dictionary or holds a key of the wrong type; it
// never fails as a whole.
#ifndef TRV_KLDCOMMONLIB_KLDSMARTGROUPRECORDS_H
#define TRV_KLDCOMMONLIB_KLDSMARTGROUPRECORDS_H

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>

#include <optional>
#include <vector>

#include "KLDCommonLib/KLDExport.h"
#include "KLDCommonLib/KLDSmartGroup.h"
#include "KLDCommonLib/KLDSmartGroupRule.h"

namespace kld {

inline constexpr const char* kKLDSmartGroupsDefaultsKey = "SmartGroups";

// The records are made with a reference the caller releases.
KLD_EXPORT CFDictionaryRef KLDCreateSmartGroupRuleRecord(const KLDSmartGroupRule& rule);
KLD_EXPORT CFDictionaryRef KLDCreateSmartGroupRecord(const KLDSmartGroup& group);
KLD_EXPORT CFArrayRef KLDCreateSmartGroupsRecord(const std::vector<KLDSmartGroupRef>& groups);

// A rule without a value type is a USB connection rule; a connection rule
// reads no value.
KLD_EXPORT std::optional<KLDSmartGroupRule> KLDSmartGroupRuleFromRecord(CFTypeRef record);
// Rules that read as nothing are left out; no match style is "all".
KLD_EXPORT KLDSmartGroupRef KLDSmartGroupFromRecord(CFTypeRef record);
// Groups that read as nothing are left out; anything but an array is none.
KLD_EXPORT std::vector<KLDSmartGroupRef> KLDSmartGroupsFromRecord(CFTypeRef record);

}  // namespace kld

#endif
