// The device-model log.
//
// Logging is off unless the level file holds a level name; each process
// appends to its own log file. The files lie under /var/log/qvio below the
// root named by TRV_DEVICEMODEL_ROOT (read once per process; the file
// system's root when unset), so tests can move them.
//
// Levels: "nolog" 1, "info" 2 ("I "), "warnings" 3 ("W "), "errors" 4
// ("E "), "debug" 5 ("D "), "debug2" 6 ("D "); names match exactly. A line
// is "PREFIX [YYYYMMDDTHH:MM:SS.mmm] MESSAGE\n" in local time.
#ifndef TRV_DEVICEMODEL_CORE_DMLOG_H
#define TRV_DEVICEMODEL_CORE_DMLOG_H

#include <Core/DMExport.h>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/CFRunLoop.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <objcruntime/Runtime.h>

#include <cstdarg>
#include <map>
#include <mutex>
#include <string>

extern "C" {
DM_EXPORT extern const CFStringRef kDMLogConfigPath;         // "/var/log/qvio/DMFLogLevel"
DM_EXPORT extern const CFStringRef kDMLogLevelEnvironment;   // "DMLogLevel", the cache key of the level text
DM_EXPORT extern const CFStringRef kDMLogPoolThreadLogsKey;  // "DMLogPoolThreadLogs"

// Writes one line through the calling thread's last started logger, or the
// default logger. `format` takes %@ for CF objects and printf conversions.
DM_EXPORT void DMFLog(CFStringRef level, CFStringRef format, ...);
// True exactly when the level file exists and holds a level text; costs one
// file-status query while it does not exist.
DM_EXPORT Boolean DMIsLoggingEnabled(void);
}

class DM_EXPORT ADMLogger : public objc::Object {
 public:
  // The process-wide logger: follows the level file, writes the process's
  // log file. Never released.
  static ADMLogger* defaultLogger();
  // 1 to 6, or 0 for a name that is not a level.
  static int levelValueFromString(CFStringRef name);
  static CFStringRef infoPrefixFromString(CFStringRef name);  // not retained; NULL for none
  // The trimmed level text, kept for 5 seconds; NULL when missing or empty.
  static CFStringRef copyEnvironmentLogLevel();
  // An open descriptor at the end of the file (created when missing), or -1
  // (a folder, or a file that cannot be made or opened).
  static int createLogFileIfNeeded(CFStringRef path);

  // New loggers (the caller releases them). A NULL level follows the level
  // file; a NULL path is the process's log file. One path has one logger:
  // asking again for a path in use answers that logger, its level kept.
  static ADMLogger* newLogger(CFStringRef level = nullptr, CFStringRef path = nullptr);
  // A logger over an open descriptor (adopted), not shared by path; NULL
  // for a descriptor below 0.
  static ADMLogger* newLoggerWithFileHandle(CFStringRef level, int fd);

  // Makes this logger the calling thread's current one, and back.
  virtual void startLogging() {}
  virtual void endLogging() {}
  virtual void printWithLevelArguments(CFStringRef level, CFStringRef format, va_list arguments) {}
  void printWithLevel(CFStringRef level, CFStringRef format, ...);
};

// The calling thread's stack of started loggers (each retained).
class DM_EXPORT ADMLoggerPool {
 public:
  static void addLogger(ADMLogger* logger);
  static void removeLogger(ADMLogger* logger);  // that very object, when present
  static ADMLogger* lastLogger();               // not retained
};

// Objects by key, each with the time it was stored.
class DM_EXPORT ADMObjectCache : public objc::Object {
 public:
  ADMObjectCache() = default;
  ~ADMObjectCache() override;
  // A new cache handed out for the calling thread's current release pool
  // (objcruntime/AutoreleasePool.h); the caller retains it to keep it.
  static ADMObjectCache* objectCache();
  // A NULL key raises (objc::NSException); a NULL object changes nothing.
  void cacheObjectForKey(CFTypeRef object, CFStringRef key);
  // The object when stored no longer ago than `interval` seconds; not retained.
  CFTypeRef cachedObjectForKeyWithinInterval(CFStringRef key, double interval);
  void removeObjectForKey(CFStringRef key);
  void removeAllObjects();
  // Kept, not owned, never called.
  objc::Object* delegate();
  void setDelegate(objc::Object* delegate);
  // The cache needs no run loop: these do nothing.
  void scheduleInRunLoop(CFRunLoopRef runLoop, CFStringRef mode);
  void removeFromRunLoop(CFRunLoopRef runLoop, CFStringRef mode);

 private:
  objc::Object* _delegate = nullptr;
  std::recursive_mutex _lock;
  std::map<std::string, std::pair<TRVCFOwner<CFTypeRef>, double>> _container;
};

#endif
