/*
 * Common behaviour of a task: it holds the printer connection and the description it is given,
 * answers questions from that description and from its own bundle, and reports to a delegate or
 * through process-local notifications. initWithPrinterConnection and checkApplicability fill the
 * two fields, and searchKeywords gives an empty list until a description has been stored. Both
 * notifications carry windowController_ as their object, so an observer can listen for one
 * window's tasks.
 */
#include "KLDTasks/KLDTaskController.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFURL.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDConstants.h>

#include <QWidget>

#include <algorithm>
#include <climits>
#include <string_view>
#include <vector>

namespace kld {

namespace {

// KLDTaskPlugins::loadTask looks the base class up by this same string; if the two differ, the
// lookup fails and the load ends in kNoTaskClass.
OBJC_REGISTER_CLASS(gKLDTaskController, {"KLDTaskController", nullptr, nullptr, {}, {}});

TRVCFOwner<CFStringRef> Name(std::string_view text)
{
    return TRVCFOwner<CFStringRef>(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                                           static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8,
                                                           false));
}

}  // namespace

// The table's order is fixed by the codes: 2 gives the fax settings key. Negative codes and those
// from 10 up get the unknown key. The bound comes from the array's size, so a key appended at the
// end is reachable at once.
const char* KLDTaskGroupTitleKey(int code)
{
    static const char* const kKeys[] = {
        "kTaskGroupInformationAndSupportTitleKey", "kTaskGroupPrinterSettingsTitleKey", "kTaskGroupFaxSettingsTitleKey",
        "kTaskGroupNetworkSettingsTitleKey",       "kTaskGroupInformationTitleKey",     "kTaskGroupJobCenterTitleKey",
        "kTaskGroupColorCenterTitleKey",           "kTaskGroupConfigurationTitleKey",   "kTaskGroupSupportTitleKey",
        "kKLDTaskGroupScanSettingsTitleKey",
    };
    if (code < 0 || code >= static_cast<int>(sizeof kKeys / sizeof kKeys[0]))
        return "kTaskGroupUnknownTitleKey";
    return kKeys[code];
}

KLDTaskController::KLDTaskController() = default;

KLDTaskController::~KLDTaskController()
{
    if (connection_)
        connection_->release();
}

bool KLDTaskController::initWithPrinterConnection(objc::Object* connection)
{
    // Retaining the new connection before releasing the old one matters when both are the same
    // object: the other order could drop its last reference.
    if (connection)
        connection->retain();
    if (connection_)
        connection_->release();
    connection_ = connection;
    return true;
}

bool KLDTaskController::checkApplicability(CFDictionaryRef description)
{
    config_ = TRVCFOwner<CFDictionaryRef>::Retained(description);
    return true;
}

QStringList KLDTaskController::searchKeywords()
{
    // The limit counts entries looked at, not words kept: with 70 entries and two numbers among
    // the first 64, the result has 62 words.
    constexpr CFIndex kMostKeywords = 64;
    constexpr CFIndex kLongestKeyword = 256;
    const void* value = config_ ? CFDictionaryGetValue(config_, CFSTR("SearchKeywords")) : nullptr;
    // A description value can have any type, so the type is checked before the cast, here and for
    // each entry.
    if (!value || CFGetTypeID(value) != CFArrayGetTypeID())
        return {};
    const auto keywords = static_cast<CFArrayRef>(value);
    QStringList words;
    for (CFIndex i = 0; i < std::min(CFArrayGetCount(keywords), kMostKeywords); ++i) {
        const void* word = CFArrayGetValueAtIndex(keywords, i);
        if (!word || CFGetTypeID(word) != CFStringGetTypeID())
            continue;
        const auto text = static_cast<CFStringRef>(word);
        const CFIndex length = std::min(CFStringGetLength(text), kLongestKeyword);
        std::vector<UniChar> characters(static_cast<std::size_t>(length));
        CFStringGetCharacters(text, CFRangeMake(0, length), characters.data());
        words << QString(reinterpret_cast<const QChar*>(characters.data()), static_cast<qsizetype>(length));
    }
    return words;
}

std::string KLDTaskController::bundleName() const
{
    // The name is the bundle folder's last path component without its extension:
    // "/Plug/Foo.plugin/" loses the slash, then the parents, then the extension, and gives "Foo".
    if (!getClass())
        return {};
    CFBundleRef bundle = objc::objc_bundleForClass(getClass());
    TRVCFOwner<CFURLRef> url(bundle ? CFBundleCopyBundleURL(bundle) : nullptr);
    UInt8 path[PATH_MAX];
    if (!url || !CFURLGetFileSystemRepresentation(url, true, path, sizeof path))
        return {};
    std::string name = reinterpret_cast<const char*>(path);
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so nothing is erased.
    name.erase(0, name.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    // A dot in first place is part of the name, so ".plugin" stays whole.
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

void KLDTaskController::apply(objc::Object*, KLDTaskApplyDelegate* delegate, objc::Object* userInfo)
{
    // Nothing is stored here, so success is reported at once, within the call.
    if (delegate)
        delegate->taskControllerDidApplySettings(this, true, taskView() ? taskView()->window() : nullptr, userInfo);
}

void KLDTaskController::postCriticalTaskWillStart(int deviceState)
{
    TRVCFOwner<CFMutableDictionaryRef> info;
    // A negative state means none is known: info stays null and the notification goes out without
    // a dictionary.
    if (deviceState >= 0) {
        info.reset(
            CFDictionaryCreateMutable(nullptr, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        TRVCFOwner<CFNumberRef> state(CFNumberCreate(nullptr, kCFNumberIntType, &deviceState));
        // The dictionary's callbacks retain the number, so state may release its own reference at
        // the end of the block.
        CFDictionarySetValue(info, CFSTR("deviceState"), state);
    }
    CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(),
                                         Name(kKLDCriticalTaskWillStartNotification), windowController_, info, true);
}

void KLDTaskController::postCriticalTaskDidFinish()
{
    CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(),
                                         Name(kKLDCriticalTaskDidFinishNotification), windowController_, nullptr, true);
}

}  // namespace kld
