// Private: the logger the framework makes: it writes to a file descriptor
// at a level of its own or the level file's.
#ifndef TRV_DEVICEMODEL_CORE_ADMLOGGERIMP_H
#define TRV_DEVICEMODEL_CORE_ADMLOGGERIMP_H

#include <Core/DMLog.h>

#include <CoreFoundation/TRVCFOwner.h>

#include <cstdarg>
#include <mutex>

class DM_EXPORT ADMLoggerImp : public ADMLogger {
 public:
  ~ADMLoggerImp() override;
  void startLogging() override;
  void endLogging() override;
  void printWithLevelArguments(CFStringRef level, CFStringRef format, va_list arguments) override;

 private:
  friend class ADMLogger;
  ADMLoggerImp() = default;
  TRVCFOwner<CFStringRef> _logLevel;  // NULL follows the level file
  int _fileHandle = -1;               // owned
  TRVCFOwner<CFStringRef> _logFile;   // the path it is registered under
  std::mutex _lock;                   // one write at a time
};

#endif
