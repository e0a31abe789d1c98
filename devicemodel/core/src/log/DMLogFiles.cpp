// The level file, its text (kept for five seconds) and the process's log file.
#include <Core/DMLog.h>

#include "log/DMLogFiles.h"
#include "support/DMText.h"

#include <errno.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace dmcore {

// Derives the log paths from one root folder and reads the log level from the level file. The root
// and the level path are worked out at first use and kept, so later changes to the environment
// have no effect. The level lookup asks the cache first, and on a miss it reads and trims the
// file.
const std::string& Root() {
  static const std::string root = [] {
    const char* value = std::getenv("TRV_DEVICEMODEL_ROOT");
    std::string r = value ? value : "";
    while (!r.empty() && r.back() == '/')
      r.pop_back();
    return r;
  }();
  return root;
}

const std::string& LevelFilePath() {
  static const std::string path = Root() + UTF8(kDMLogConfigPath);
  return path;
}

std::string ProcessLogFilePath() { return Root() + "/var/log/qvio/DMF_" + program_invocation_short_name + ".log"; }

}  // namespace dmcore

namespace {

ADMObjectCache* LevelTextCache() {
  static ADMObjectCache* cache = new ADMObjectCache();  // lives as long as the process
  return cache;
}

std::string Trimmed(const std::string& text) {
  const char* blanks = " \t\r\n\v\f";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  // For " debug\n" first is 1 and the last non-blank is 5, so 5 - 1 + 1 = 5 characters are kept.
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

CFStringRef ADMLogger::copyEnvironmentLogLevel() {
  ADMObjectCache* cache = LevelTextCache();
  if (CFTypeRef cached = cache->cachedObjectForKeyWithinInterval(kDMLogLevelEnvironment, 5.0)) {
    // The cache holds its own reference; this one belongs to the caller, as a newly made string
    // does.
    return static_cast<CFStringRef>(CFRetain(cached));
  }
  std::ifstream file(dmcore::LevelFilePath(), std::ios::binary);
  std::ostringstream whole;
  if (file) whole << file.rdbuf();
  std::string text = Trimmed(whole.str());
  // A missing or blank file is not cached, so the next call reads it again.
  if (text.empty()) return nullptr;
  CFStringRef level = dmcore::NewString(text);
  if (!level) return nullptr;
  cache->cacheObjectForKey(level, kDMLogLevelEnvironment);
  return level;
}
