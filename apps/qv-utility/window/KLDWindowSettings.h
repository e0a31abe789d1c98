// A device window's settings record, which the saved session keeps:
// "frameTopLeftPoint", "isToolbarVisible" and the root controller's state
// under its persistence identifier.
#ifndef TRV_QVUTILITY_KLDWINDOWSETTINGS_H
#define TRV_QVUTILITY_KLDWINDOWSETTINGS_H

#include <CoreFoundation/CFDictionary.h>

namespace kld::utility {

class KLDUtilityWindowController;

class KLDWindowSettings {
public:
    explicit KLDWindowSettings(KLDUtilityWindowController& window) : window_(window) {}

    // The record of the window as it is now (a new reference).
    CFDictionaryRef copySettingDictionary() const;
    // Applies what the record holds; an absent key leaves that aspect.
    void applySettings(CFDictionaryRef settings);

private:
    KLDUtilityWindowController& window_;
};

}  // namespace kld::utility

#endif
