// Executor plug-ins: bundles whose principal class conforms to
// "ICommandFilterExecutor" and whose "SupportedCommands" lists the commands
// it executes. They are looked for in the folders of the filter bundle's
// "PlugInLocations", then in its built-in plug-ins folder, each folder's
// entries in name order; a path is examined once per run, and only until
// the command is found. A command declared twice keeps the first class.
#ifndef TRV_COMMANDFILTER_ACOMMANDFILTERPLUGINMANAGER_H
#define TRV_COMMANDFILTER_ACOMMANDFILTERPLUGINMANAGER_H

#include <CoreFoundation/CoreFoundation.h>
#include <objcruntime/ClassCache.h>
#include <objcruntime/Runtime.h>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The executor protocol, with its two operations called by name:
//   initWithFilterContext: "@@:@"  the context; the executor, or null
//   executeCommand:        "^v@:^v" the command (CFStringRef); a new CF
//                                  object (the caller releases it) or null
const objc::Protocol* ACommandFilterExecutorProtocol();

// Whether the code of the bundle at `path` may be loaded: the bundle
// folder and everything in it (links followed) are owned by root or by the
// user the filter runs as, and writable by no one else.
bool ACommandFilterPlugInIsTrusted(const std::string& bundlePath);

class ACommandFilterPlugInManager {
 public:
  // Over the bundle (not retained) holding "PlugInLocations" and the
  // built-in plug-ins; the filter's own bundle when none is given.
  explicit ACommandFilterPlugInManager(CFBundleRef pluginManagerBundle = nullptr);

  // The executor class of the command (letter case ignored), or null.
  objc::Class executorClassForCommand(CFStringRef command);
  // Every entry of the folder, joined to it, in name order; nothing for a
  // path that is no folder.
  static std::vector<std::string> pluginsInFolder(const std::string& folder);
  // How many plug-in paths have been examined.
  std::size_t examinedPlugins() const { return next_; }

 private:
  const std::vector<std::string>& pluginPaths();
  void cacheExecutorsForPlugin(const std::string& path);

  CFBundleRef bundle_;
  std::optional<std::vector<std::string>> pluginPaths_;
  std::size_t next_ = 0;
  objc::ClassCache executorsCache_;
};

#endif
