// What CUPS gives the command filter: the queue's device URI and name, the
// job's content type (it must be a command job) and, as the seventh
// argument, the command file. One per process, made on the first request
// that finds the environment complete; the queue's PPD is opened on first use.
#ifndef TRV_COMMANDFILTER_ACOMMANDFILTERENVIRONMENT_H
#define TRV_COMMANDFILTER_ACOMMANDFILTERENVIRONMENT_H

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <cups/ppd.h>

#include <mutex>
#include <optional>
#include <string>

class ACommandFilterEnvironment {
 public:
  // The process arguments, given by the program's entry before the first
  // environment() call.
  static void setArguments(int argc, char** argv);
  // The environment, or null while "DEVICE_URI" or "PRINTER" is unset or
  // "CONTENT_TYPE" is not "application/vnd.cups-command" (asked again at
  // every call until it is complete).
  static ACommandFilterEnvironment* environment();

  CFStringRef printerURI() const { return printerURI_.get(); }
  CFStringRef queueName() const { return queueName_.get(); }
  // Absent when the command file comes on standard input.
  const std::optional<std::string>& commandFilePath() const { return commandFilePath_; }
  // The queue's PPD, fetched from the scheduler on first use; null when it
  // cannot be had (tried again at the next call). Any thread may ask.
  ppd_file_t* printerPPDFile();

  ACommandFilterEnvironment(const ACommandFilterEnvironment&) = delete;
  ACommandFilterEnvironment& operator=(const ACommandFilterEnvironment&) = delete;

 private:
  ACommandFilterEnvironment(const char* printerURI, const char* queueName, std::optional<std::string> commandFilePath);
  ~ACommandFilterEnvironment();

  TRVCFOwner<CFStringRef> printerURI_;
  TRVCFOwner<CFStringRef> queueName_;
  std::optional<std::string> commandFilePath_;
  std::mutex ppdLock_;
  ppd_file_t* printerPPDFile_ = nullptr;
};

#endif
