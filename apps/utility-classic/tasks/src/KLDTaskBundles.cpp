/*
 * Works out which folders hold an application's task plug-ins and wraps the search of them as a
 * loader called by task name. The rules list the built-in plug-in folder before the support folder
 * and feed one shared KLDTaskPlugins. The loader asks that object for a location first and makes a
 * KLDPluginTask only when there is one.
 */
#include "UtilityClassicTasks/KLDTaskBundles.h"

#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <climits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "UtilityClassicTasks/KLDPluginTask.h"

namespace kldclassic {

namespace {

std::string Path(CFURLRef url)
{
    UInt8 path[PATH_MAX];
    // A null URL or a path too long for the buffer gives an empty string, which the caller takes
    // as no folder.
    if (!url || !CFURLGetFileSystemRepresentation(url, true, path, sizeof path))
        return {};
    return reinterpret_cast<const char*>(path);
}

}  // namespace

kld::KLDTaskPluginRules ClassicTaskPluginRules(CFBundleRef application)
{
    if (!application)
        application = CFBundleGetMainBundle();
    kld::KLDTaskPluginRules rules;
    rules.nameKey = "Name";
    rules.compareCompatibility = false;
    std::vector<std::string> folders;
    if (application) {
        const TRVCFOwner<CFURLRef> own(CFBundleCopyBuiltInPlugInsURL(application));
        if (std::string path = Path(own); !path.empty())
            folders.push_back(std::move(path));
        const CFTypeRef support = CFBundleGetValueForInfoDictionaryKey(application, CFSTR("KLDSupportFilesLocation"));
        // An Info.plist value can be of another type, so it is checked before the cast.
        if (support && CFGetTypeID(support) == CFStringGetTypeID()) {
            char path[PATH_MAX];
            if (CFStringGetCString(static_cast<CFStringRef>(support), path, sizeof path, kCFStringEncodingUTF8) &&
                *path)
                folders.push_back(std::string(path) + "/Plugins");
        }
    }
    rules.folders = std::move(folders);
    return rules;
}

KLDTaskLoader TaskBundleLoader(CFBundleRef application)
{
    auto plugins = std::make_shared<const kld::KLDTaskPlugins>(application, ClassicTaskPluginRules(application));
    // The captured shared pointer keeps the plug-ins alive as long as the loader.
    return [plugins](const QString& name, KLDPrinterConnectionProtocol* connection) -> std::unique_ptr<KLDTask> {
        if (!plugins->locationForTaskWithName(name.toStdString()))
            return nullptr;
        return std::make_unique<KLDPluginTask>(plugins, connection);
    };
}

}  // namespace kldclassic
