/*
 * Finds a task's bundle by name in an ordered list of folders and turns it into an initialised
 * task object. loadTask runs the whole path: name, location, Info.plist, compatibility, principal
 * class, instance, connection, applicability. The first step that fails decides the result code,
 * and the principal class is asked for only once the checks on the bundle have passed. An object
 * created along the way is released on each failing path and handed out only with kLoaded.
 */
#include "KLDTasks/KLDTaskPlugins.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFPreferences.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDConstants.h>
#include <KLDCommonLib/KLDFunctions.h>

#include <sys/stat.h>

#include <climits>
#include <utility>

#include <CFStringText.h>

#include "KLDTasks/KLDTaskController.h"

namespace kld {

namespace {

TRVCFOwner<CFStringRef> String(std::string_view text)
{
    return TRVCFOwner<CFStringRef>(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                                           static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8,
                                                           false));
}

// Gives an empty string for a null URL or a path that does not fit the buffer; searchFolders takes
// that as "no such folder" and leaves it out.
std::string Path(CFURLRef url)
{
    UInt8 path[PATH_MAX];
    if (!url || !CFURLGetFileSystemRepresentation(url, true, path, sizeof path))
        return {};
    return reinterpret_cast<const char*>(path);
}

// stat follows symbolic links, so a link to a folder counts as a folder.
bool IsFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A bundle whose Info.plist is a regular file small enough to read.
bool HasReadableInfo(const std::string& bundle)
{
    struct stat st;
    const std::string info = bundle + "/Contents/Info.plist";
    if (stat(info.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // The size is checked before CFBundleCreate gets to the bundle. A file of exactly the limit is
    // still accepted.
    if (static_cast<unsigned long long>(st.st_size) > kKLDMaxTaskInfoBytes) {
        KLDLog("Task bundle %s: its Info.plist (%lld bytes) is too large", bundle.c_str(),
               static_cast<long long>(st.st_size));
        return false;
    }
    return true;
}

// The name becomes one path component below a search folder. A slash or a leading dot could lead
// elsewhere, as in "../Other", and a NUL would end the path early in c_str(). Dots further on are
// accepted, as in "A.B".
bool IsSafeName(std::string_view name)
{
    return !name.empty() && name.front() != '.' && name.find('/') == std::string_view::npos &&
        name.find('\0') == std::string_view::npos;
}

TRVCFOwner<CFBundleRef> BundleAt(const std::string& path)
{
    TRVCFOwner<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(path.data()), static_cast<CFIndex>(path.size()), true));
    return TRVCFOwner<CFBundleRef>(url ? CFBundleCreate(nullptr, url) : nullptr);
}

}  // namespace

KLDTaskPlugins::KLDTaskPlugins(CFBundleRef application, KLDTaskPluginRules rules)
    : application_(application ? application : CFBundleGetMainBundle()), rules_(std::move(rules))
{
}

std::vector<std::string> KLDTaskPlugins::searchFolders() const
{
    // Folders given in the rules replace the whole list below, so an empty list there means that
    // no task is found.
    if (rules_.folders)
        return *rules_.folders;
    // The order is the search order: the application's built-in plug-ins, the folder beside the
    // application, then those from the preference.
    std::vector<std::string> folders;
    if (application_) {
        TRVCFOwner<CFURLRef> own(CFBundleCopyBuiltInPlugInsURL(application_));
        if (std::string path = Path(own); !path.empty())
            folders.push_back(path);
        TRVCFOwner<CFURLRef> bundle(CFBundleCopyBundleURL(application_));
        if (std::string path = Path(bundle); !path.empty()) {
            // A trailing slash would make rfind stop at the end and put the folder inside the
            // bundle. Stripped, "/Apps/A.app/" leads to "/Apps/TRVPU Plugins".
            while (path.size() > 1 && path.back() == '/')
                path.pop_back();
            folders.push_back(path.substr(0, path.rfind('/') + 1) + "TRVPU Plugins");
        }
    }
    TRVCFOwner<CFPropertyListRef> setting(
        CFPreferencesCopyAppValue(CFSTR("KLDTaskPluginFolders"), kCFPreferencesCurrentApplication));
    // The preference may hold any property list type; a value that is no array, and entries that
    // are not strings or are empty, are passed over.
    if (setting && CFGetTypeID(setting) == CFArrayGetTypeID()) {
        auto list = static_cast<CFArrayRef>(setting.get());
        for (CFIndex i = 0; i < CFArrayGetCount(list); ++i) {
            CFTypeRef item = CFArrayGetValueAtIndex(list, i);
            if (item && CFGetTypeID(item) == CFStringGetTypeID()) {
                if (std::string path = cftext::CString(static_cast<CFStringRef>(item)); !path.empty())
                    folders.push_back(path);
            }
        }
    }
    return folders;
}

std::optional<std::string> KLDTaskPlugins::locationForTaskWithName(std::string_view name) const
{
    if (!IsSafeName(name))
        return std::nullopt;
    // The first folder that has the bundle wins. If that bundle then fails to load, loadTask does
    // not go on to a copy in a later folder.
    for (const std::string& folder : searchFolders()) {
        const std::string path = folder + "/" + std::string(name) + ".plugin";
        if (IsFolder(path))
            return path;
    }
    return std::nullopt;
}

// The key must be present on both sides with equal values; if either lacks it, the answer is
// false.
bool KLDTaskPlugins::isCompatible(CFBundleRef bundle) const
{
    TRVCFOwner<CFStringRef> key(String(kld::kCoreCompatibilityKey));
    CFTypeRef own = application_ ? CFBundleGetValueForInfoDictionaryKey(application_, key) : nullptr;
    CFTypeRef theirs = bundle ? CFBundleGetValueForInfoDictionaryKey(bundle, key) : nullptr;
    return own && theirs && CFEqual(own, theirs);
}

KLDLoadedTask KLDTaskPlugins::loadTask(CFDictionaryRef description, objc::Object* connection) const
{
    TRVCFOwner<CFStringRef> nameKey(String(rules_.nameKey));
    CFTypeRef name = description && CFGetTypeID(description) == CFDictionaryGetTypeID()
        ? CFDictionaryGetValue(description, nameKey)
        : nullptr;
    if (!name || CFGetTypeID(name) != CFStringGetTypeID())
        return {KLDTaskLoadResult::kNotFound, nullptr};
    const std::optional<std::string> location =
        locationForTaskWithName(cftext::CString(static_cast<CFStringRef>(name)));
    if (!location || !HasReadableInfo(*location))
        return {KLDTaskLoadResult::kNotFound, nullptr};
    TRVCFOwner<CFBundleRef> bundle(BundleAt(*location));
    if (!bundle)
        return {KLDTaskLoadResult::kNotFound, nullptr};
    // A bundle whose executable is already loaded skips the comparison, and so does every bundle
    // when the rules turn it off.
    if (rules_.compareCompatibility && !CFBundleIsExecutableLoaded(bundle) && !isCompatible(bundle))
        return {KLDTaskLoadResult::kIncompatible, nullptr};
    objc::Class principal = objc::objc_bundlePrincipalClass(bundle);
    objc::Class base = objc::objc_getClass("KLDTaskController");
    if (!principal || !base || !objc::class_isSubclassOf(principal, base))
        return {KLDTaskLoadResult::kNoTaskClass, nullptr};
    objc::Object* object = objc::class_createInstance(principal);
    // The check above covers the registered classes, this one the object's C++ type. A null object
    // also ends here, hence the test before release.
    auto* task = dynamic_cast<KLDTaskController*>(object);
    if (!task) {
        if (object)
            object->release();
        return {KLDTaskLoadResult::kNoTaskClass, nullptr};
    }
    // The connection is set first, so that an override of checkApplicability can already use it.
    // The base versions of both calls return true; a refusal comes from a subclass.
    if (!task->initWithPrinterConnection(connection)) {
        task->release();
        return {KLDTaskLoadResult::kNotOffered, nullptr};
    }
    if (!task->checkApplicability(description)) {
        task->release();
        return {KLDTaskLoadResult::kNotApplicable, nullptr};
    }
    return {KLDTaskLoadResult::kLoaded, task};
}

// Only locates the folder, with a default-built KLDTaskPlugins: neither Info.plist nor
// compatibility is looked at.
std::optional<std::string> pluginLocationForTaskWithName(std::string_view name)
{
    return KLDTaskPlugins().locationForTaskWithName(name);
}

}  // namespace kld
