// Task plug-in bundles: where they are, whether they fit the application,
// and the loading of one task for a device.
//
// A task named "N" is the bundle "N.plugin" of the first folder that has
// one: the application's own plug-in folder (Contents/PlugIns), the
// "TRVPU Plugins" folder beside the application, then the folders of the
// application's setting "KLDTaskPluginFolders" (an array of paths). A name
// that is empty, holds a "/" or starts with "." names no bundle. A bundle's
// Info.plist is read only when it is a regular file of at most
// kKLDMaxTaskInfoBytes. An application with other rules (its own folders,
// another name key, no compatibility value) gives them as
// KLDTaskPluginRules.
#ifndef TRV_KLDTASKS_KLDTASKPLUGINS_H
#define TRV_KLDTASKS_KLDTASKPLUGINS_H

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFDictionary.h>
#include <KLDCommonLib/KLDExport.h>
#include <objcruntime/Runtime.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kld {

class KLDTaskController;

inline constexpr std::size_t kKLDMaxTaskInfoBytes = 256 * 1024;
// Under this key of a plug-in description: the task's bundle name.
inline constexpr std::string_view kDeviceConfigPluginNameKey = "PluginName";
// The model configuration's plug-in list and monitor description.
inline constexpr std::string_view kDeviceConfigPluginsKey = "Plugins";
inline constexpr std::string_view kDeviceConfigMonitorKey = "Monitor";

enum class KLDTaskLoadResult {
    kLoaded,
    kNotFound,       // no bundle of that name, or an unreadable one
    kIncompatible,   // its "CoreCompatibility" is not the application's
    kNoTaskClass,    // no principal class, or one that is no task
    kNotOffered,     // initWithPrinterConnection said no
    kNotApplicable,  // checkApplicability said no
};

// How an application finds and accepts its task bundles.
struct KLDTaskPluginRules {
    // The folders searched, in order; none: the folders above.
    std::optional<std::vector<std::string>> folders;
    // The description's key that holds the bundle name.
    std::string nameKey = std::string(kDeviceConfigPluginNameKey);
    // Whether a bundle's "CoreCompatibility" must equal the application's.
    bool compareCompatibility = true;
};

struct KLDLoadedTask {
    KLDTaskLoadResult result = KLDTaskLoadResult::kNotFound;
    KLDTaskController* task = nullptr;  // count 1, the caller's; only when loaded
};

class KLD_EXPORT KLDTaskPlugins {
public:
    // For the application bundle given (the main bundle when null).
    explicit KLDTaskPlugins(CFBundleRef application = nullptr, KLDTaskPluginRules rules = {});

    // The folders searched, in order.
    std::vector<std::string> searchFolders() const;
    // The bundle path of the task, or none.
    std::optional<std::string> locationForTaskWithName(std::string_view name) const;
    // Whether the bundle's "CoreCompatibility" equals the application's
    // (false when the application has none).
    bool isCompatible(CFBundleRef bundle) const;
    // Loads the task of the description (the name key and the task's own
    // keys) for the connection. A bundle whose code is loaded already is
    // not compared again.
    KLDLoadedTask loadTask(CFDictionaryRef description, objc::Object* connection) const;

private:
    CFBundleRef application_;
    KLDTaskPluginRules rules_;
};

// The main bundle's answer.
KLD_EXPORT std::optional<std::string> pluginLocationForTaskWithName(std::string_view name);

}  // namespace kld

#endif
