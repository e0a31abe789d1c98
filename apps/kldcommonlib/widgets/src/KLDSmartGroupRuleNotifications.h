// What a rule row tells the smart-group editor, through the process's
// notification center (the row is the object): a rule's property or value
// changed, or its minus or plus button was pressed. The two button
// notifications carry the row's rule under "SmartGroupRule", as the number
// of its address: an observer compares it with the rules it holds and never
// follows it.
#ifndef TRV_KLDWIDGETS_KLDSMARTGROUPRULENOTIFICATIONS_H
#define TRV_KLDWIDGETS_KLDSMARTGROUPRULENOTIFICATIONS_H

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>

#include <cstdint>

namespace kld {

class KLDSmartGroupRule;

CFStringRef KLDSmartGroupRuleValueDidChangeNotification();
CFStringRef KLDSmartGroupRuleWillRemoveNotification();
CFStringRef KLDSmartGroupRuleWillInsertAfterRuleNotification();

// Posts the notification from `row`, with the rule when one is given.
void KLDPostSmartGroupRuleNotification(CFStringRef name, const void* row, const KLDSmartGroupRule* rule = nullptr);
// The address of the rule a notification names; 0 when it names none.
std::uintptr_t KLDSmartGroupRuleOfNotification(CFDictionaryRef userInfo);

}  // namespace kld

#endif
