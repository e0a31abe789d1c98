/*
 * Writes a window's place, toolbar visibility and root controller state into a dictionary, and
 * applies such a dictionary to a window. Both directions use the same key strings and the root's
 * persistence identifier, so a key changed in one must change in the other. Applying checks the
 * type of each value before its cast, and a value of the wrong type counts as absent. The root is
 * restored last, after the window's place and toolbar.
 */
#include "KLDWindowSettings.h"

#include <AppKit/CFQtString.h>
#include <AppKit/Geometry.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <string>

#include "KLDMainHostController.h"
#include "KLDUtilityWindowController.h"

namespace kld::utility {

namespace {

TRVCFOwner<CFStringRef> WindowSettingsKey(const std::string& text)
{
    return TRVCFOwner<CFStringRef>(appkit::CreateCFString(QString::fromStdString(text)));
}

}  // namespace

CFDictionaryRef KLDWindowSettings::copySettingDictionary() const
{
    KLDBaseViewController* root = window_.rootController();
    CFMutableDictionaryRef settings =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    const appkit::Rect frame = appkit::Frame(window_.window());
    // The frame's origin is its bottom left with y upwards, so the top is origin plus height: y
    // 200 and height 600 store 800.
    const appkit::Point topLeft{frame.origin.x, frame.origin.y + frame.size.height};
    TRVCFOwner<CFStringRef> point(appkit::CreateCFString(appkit::StringFromPoint(topLeft)));
    CFDictionarySetValue(settings, CFSTR("frameTopLeftPoint"), point);
    CFDictionarySetValue(settings, CFSTR("isToolbarVisible"),
                         window_.toolbar()->isHidden() ? kCFBooleanFalse : kCFBooleanTrue);
    if (root && !root->persistenceIdentifier().empty()) {
        TRVCFOwner<CFMutableDictionaryRef> state(
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        root->storeStateTo(state);
        // An empty state is not stored; applying the record then hands the root null.
        if (CFDictionaryGetCount(state) > 0)
            CFDictionarySetValue(settings, WindowSettingsKey(root->persistenceIdentifier()), state);
    }
    return settings;
}

void KLDWindowSettings::applySettings(CFDictionaryRef settings)
{
    KLDBaseViewController* root = window_.rootController();
    // No early return here: the root still has to be restored, with a null state.
    if (settings && CFGetTypeID(settings) != CFDictionaryGetTypeID())
        settings = nullptr;
    const void* point = settings ? CFDictionaryGetValue(settings, CFSTR("frameTopLeftPoint")) : nullptr;
    if (point && CFGetTypeID(point) == CFStringGetTypeID()) {
        // The platform window made first: its frame's decoration is known.
        window_.window()->winId();
        const appkit::Point topLeft = appkit::PointFromString(appkit::ToQString(static_cast<CFStringRef>(point)));
        appkit::SetFrameTopLeftPoint(window_.window(), topLeft);
        // Only a window not yet shown keeps the point for a second placement; a visible one is
        // done with the call above.
        if (!window_.window()->isVisible())
            window_.setPendingTopLeft(topLeft);
    }
    const void* toolbar = settings ? CFDictionaryGetValue(settings, CFSTR("isToolbarVisible")) : nullptr;
    if (toolbar && CFGetTypeID(toolbar) == CFBooleanGetTypeID()) {
        // The record holds visibility and the toolbar takes hiddenness, hence the negation here
        // and the swapped constants when storing.
        window_.toolbar()->setHidden(!CFBooleanGetValue(static_cast<CFBooleanRef>(toolbar)));
        window_.updateKeyViewLoop();
    }
    if (!root)
        return;
    // An empty identifier is never looked up, just as none is stored.
    const void* state = settings && !root->persistenceIdentifier().empty()
        ? CFDictionaryGetValue(settings, WindowSettingsKey(root->persistenceIdentifier()))
        : nullptr;
    if (state && CFGetTypeID(state) != CFDictionaryGetTypeID())
        state = nullptr;
    // The main host also gets the number of devices, with -1 for no owner, which keeps that case
    // apart from zero devices. Either branch runs even when the state is null.
    if (auto* main = dynamic_cast<KLDMainHostController*>(root))
        main->restoreStateFrom(static_cast<CFDictionaryRef>(state),
                               window_.owner() ? window_.owner()->deviceCount() : -1);
    else
        root->restoreStateFrom(static_cast<CFDictionaryRef>(state));
}

}  // namespace kld::utility
