/*
 * Names the rule-row notifications, packs a rule's address into their user info and reads it out
 * again. Posting and reading share RuleKey and the long long number type, so a change to either
 * must be made on both sides.
 */
#include "KLDSmartGroupRuleNotifications.h"

#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/TRVCFOwner.h>

namespace kld {

namespace {

CFStringRef RuleKey()
{
    return CFSTR("SmartGroupRule");
}

}  // namespace

CFStringRef KLDSmartGroupRuleValueDidChangeNotification()
{
    return CFSTR("SmartGroupRuleValueDidChange");
}

CFStringRef KLDSmartGroupRuleWillRemoveNotification()
{
    return CFSTR("SmartGroupRuleWillRemove");
}

CFStringRef KLDSmartGroupRuleWillInsertAfterRuleNotification()
{
    return CFSTR("SmartGroupRuleWillInsertAfterRule");
}

void KLDPostSmartGroupRuleNotification(CFStringRef name, const void* row, const KLDSmartGroupRule* rule)
{
    TRVCFOwner<CFDictionaryRef> userInfo;
    if (rule) {
        const auto address = static_cast<long long>(reinterpret_cast<std::uintptr_t>(rule));
        // The number type must match the type of address, because CFNumberCreate reads through the
        // pointer.
        TRVCFOwner<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberLongLongType, &address));
        const void* keys[] = {RuleKey()};
        const void* values[] = {number.get()};
        // The dictionary's callbacks retain the number, so its owner may release it at the end of
        // this block.
        userInfo.reset(CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks,
                                          &kCFTypeDictionaryValueCallBacks));
    }
    CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(), name, row, userInfo.get(), true);
}

// Null user info, a missing key or a value that is not a number gives 0, which the editor takes as
// no rule.
std::uintptr_t KLDSmartGroupRuleOfNotification(CFDictionaryRef userInfo)
{
    if (!userInfo)
        return 0;
    const void* value = CFDictionaryGetValue(userInfo, RuleKey());
    long long address = 0;
    if (!value || CFGetTypeID(value) != CFNumberGetTypeID() ||
        !CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberLongLongType, &address))
        return 0;
    return static_cast<std::uintptr_t>(address);
}

}  // namespace kld
