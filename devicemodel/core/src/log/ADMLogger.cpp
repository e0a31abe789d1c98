// Loggers: the level test, the line format, one logger per log file.
#include <Core/DMLog.h>

#include "log/ADMLoggerImp.h"
#include "log/DMLogFiles.h"
#include "support/DMText.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <utility>

#include <cstdio>

namespace {

// Formats messages and writes them to log files, sharing one live logger per path. Level names map
// to numbers, and a message passes when its number does not exceed the threshold, which comes from
// the logger or else from the environment. DMFLog() picks the pool's last logger and falls back to
// the default one. A process-wide lock guards the default logger and the table of files, while
// each logger has its own mutex for writing.
struct Level {
  const char* name;
  int value;
  const char* prefix;
};
// The numbers decide what is let through: a threshold of "warnings" (3) admits info (2) and
// warnings, but not errors (4).
const Level kLevels[] = {{"nolog", 1, nullptr}, {"info", 2, "I "},  {"warnings", 3, "W "},
                         {"errors", 4, "E "},   {"debug", 5, "D "}, {"debug2", 6, "D "}};

// Matching is exact and case-sensitive. A name that doesn't fit the 16 bytes with its terminator
// fails to convert and counts as unknown.
const Level* FindLevel(CFStringRef name) {
  if (!name) return nullptr;
  char text[16];
  if (!CFStringGetCString(name, text, sizeof text, kCFStringEncodingUTF8)) return nullptr;
  for (const Level& level : kLevels) {
    if (std::string(text) == level.name) return &level;
  }
  return nullptr;
}

// The process-wide lock of the default logger and the table of log files.
std::recursive_mutex& ProcessLock() {
  static auto* lock = new std::recursive_mutex();
  return *lock;
}
// The table must not keep loggers alive, so each one removes its own entry when destroyed.
std::map<std::string, ADMLoggerImp*>& OpenLogFiles() {  // not retained
  static auto* files = new std::map<std::string, ADMLoggerImp*>();
  return *files;
}

std::string Timestamp() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local {};
  localtime_r(&now.tv_sec, &local);
  char text[48];
  size_t n = strftime(text, sizeof text, "%Y%m%dT%H:%M:%S", &local);
  // Integer division cuts to whole milliseconds: 123456789 ns becomes ".123".
  std::snprintf(text + n, sizeof text - n, ".%03ld", now.tv_nsec / 1000000);
  return text;
}

OBJC_REGISTER_CLASS(kADMLogger,
                    {"ADMLogger", nullptr, []() -> objc::Object* { return ADMLogger::newLogger(); }, {}, {}});
OBJC_REGISTER_CLASS(kADMLoggerImp, {"ADMLoggerImp", "ADMLogger", nullptr, {}, {}});

}  // namespace

extern "C" {
const CFStringRef kDMLogConfigPath = CFSTR("/var/log/qvio/DMFLogLevel");
const CFStringRef kDMLogLevelEnvironment = CFSTR("DMLogLevel");
const CFStringRef kDMLogPoolThreadLogsKey = CFSTR("DMLogPoolThreadLogs");
}

// Returns 0 for a null or unknown name, a value no real level has, and the filter relies on that.
int ADMLogger::levelValueFromString(CFStringRef name) {
  const Level* level = FindLevel(name);
  return level ? level->value : 0;
}

CFStringRef ADMLogger::infoPrefixFromString(CFStringRef name) {
  const Level* level = FindLevel(name);
  if (!level || !level->prefix) return nullptr;
  // Indexed by level value, so it must stay in step with kLevels: 2 gives "I ", while 0 and 1 have
  // no prefix. The strings are constants and the caller must not release them.
  static const CFStringRef kPrefixes[] = {nullptr,     nullptr,     CFSTR("I "), CFSTR("W "),
                                          CFSTR("E "), CFSTR("D "), CFSTR("D ")};
  return kPrefixes[level->value];
}

// Returns a descriptor the caller must close, or -1. The check uses fstat() on the open
// descriptor, so it judges the very file that will be written. O_APPEND puts each write at the
// current end, even when others append too.
int ADMLogger::createLogFileIfNeeded(CFStringRef path) {
  std::string p;
  if (!dmcore::UTF8(path, p) || p.empty()) return -1;
  int fd = open(p.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  lseek(fd, 0, SEEK_END);
  return fd;
}

ADMLogger* ADMLogger::defaultLogger() {
  std::lock_guard<std::recursive_mutex> guard(ProcessLock());
  // newLogger() takes ProcessLock() again during this initialization, so that mutex has to be
  // recursive.
  static ADMLogger* logger = newLogger();  // never released
  return logger;
}

ADMLogger* ADMLogger::newLogger(CFStringRef level, CFStringRef path) {
  std::lock_guard<std::recursive_mutex> guard(ProcessLock());
  std::string file = path ? dmcore::UTF8(path) : dmcore::ProcessLogFilePath();
  auto found = OpenLogFiles().find(file);
  // An entry can belong to a logger whose last reference is gone but whose destructor is still
  // waiting for ProcessLock(). retainIfAlive() refuses that one, and a new logger takes over the
  // entry. When a live logger is reused, the level argument has no effect.
  if (found != OpenLogFiles().end() && found->second->retainIfAlive()) return found->second;
  TRVCFOwner<CFStringRef> filePath(dmcore::NewString(file));
  int fd = createLogFileIfNeeded(filePath);
  auto* logger = new ADMLoggerImp();
  // Not entered in the table, so a later request for the same path tries to open the file again.
  if (fd < 0) return logger;  // writes nothing, ever
  logger->_logLevel = TRVCFOwner<CFStringRef>(level ? CFStringCreateCopy(nullptr, level) : nullptr);
  logger->_fileHandle = fd;
  logger->_logFile = std::move(filePath);
  OpenLogFiles()[file] = logger;
  return logger;
}

// On success the logger owns the descriptor and closes it when destroyed. It has no path, so it is
// never shared through the table.
ADMLogger* ADMLogger::newLoggerWithFileHandle(CFStringRef level, int fd) {
  if (fd < 0) return nullptr;
  auto* logger = new ADMLoggerImp();
  logger->_logLevel = TRVCFOwner<CFStringRef>(level ? CFStringCreateCopy(nullptr, level) : nullptr);
  logger->_fileHandle = fd;
  return logger;
}

void ADMLogger::printWithLevel(CFStringRef level, CFStringRef format, ...) {
  va_list arguments;
  va_start(arguments, format);
  printWithLevelArguments(level, format, arguments);
  va_end(arguments);
}

ADMLoggerImp::~ADMLoggerImp() {
  if (_logFile) {
    std::lock_guard<std::recursive_mutex> guard(ProcessLock());
    auto found = OpenLogFiles().find(dmcore::UTF8(_logFile));
    // A newer logger may already have replaced the entry for this path, so it is erased only if it
    // still points here.
    if (found != OpenLogFiles().end() && found->second == this) OpenLogFiles().erase(found);
  }
  if (_fileHandle >= 0) close(_fileHandle);
}

void ADMLoggerImp::startLogging() { ADMLoggerPool::addLogger(this); }
void ADMLoggerImp::endLogging() { ADMLoggerPool::removeLogger(this); }

void ADMLoggerImp::printWithLevelArguments(CFStringRef level, CFStringRef format, va_list arguments) {
  if (_fileHandle < 0 || !format) return;
  const int message = levelValueFromString(level);
  if (_logLevel) {
    const int threshold = levelValueFromString(_logLevel);
    // With a level of its own, a logger whose level name is unknown lets every message through;
    // otherwise messages of unknown level are dropped.
    if (threshold != 0 && (message == 0 || threshold < message)) return;
  } else {
    // Without a level of its own the logger asks for the environment level at each message, so a
    // change takes effect at once. Here an absent or unknown level silences everything.
    const int threshold = levelValueFromString(TRVCFOwner<CFStringRef>(copyEnvironmentLogLevel()));
    if (threshold == 0 || message == 0 || threshold < message) return;
  }
  va_list copy;
  // Formatting uses up an argument list, so it works on a copy and leaves the caller's list as it
  // was.
  va_copy(copy, arguments);
  TRVCFOwner<CFStringRef> body(CFStringCreateWithFormatAndArguments(nullptr, nullptr, format, copy));
  va_end(copy);
  if (!body) return;
  std::string text;
  if (!dmcore::UTF8(body, text)) return;
  body = TRVCFOwner<CFStringRef>();
  CFStringRef prefix = infoPrefixFromString(level);
  // Levels without a prefix, unknown names and "nolog", show as "(null)" when their messages pass
  // the filter.
  std::string line = (prefix ? dmcore::UTF8(prefix) : std::string("(null)")) + " [" + Timestamp() + "] " + text + "\n";
  // Held over the whole loop, so a line that takes several writes isn't mixed with another
  // thread's line from this logger. Formatting is already done by then.
  std::lock_guard<std::mutex> guard(_lock);
  size_t done = 0;
  while (done < line.size()) {
    ssize_t n = write(_fileHandle, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the line is lost; the next one is tried anew
    done += static_cast<size_t>(n);
  }
}

extern "C" {

void DMFLog(CFStringRef level, CFStringRef format, ...) {
  ADMLogger* logger = ADMLoggerPool::lastLogger();
  if (!logger) logger = ADMLogger::defaultLogger();
  if (!logger) return;
  va_list arguments;
  va_start(arguments, format);
  logger->printWithLevelArguments(level, format, arguments);
  va_end(arguments);
}

// Needs both the level file and a level to be present. The level's name isn't examined, so even
// "nolog" counts as enabled.
Boolean DMIsLoggingEnabled(void) {
  struct stat st;
  if (stat(dmcore::LevelFilePath().c_str(), &st) != 0) return false;
  return TRVCFOwner<CFStringRef>(ADMLogger::copyEnvironmentLogLevel()).get() != nullptr;
}

}  // extern "C"
