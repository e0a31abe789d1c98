// The device-model log. Each case runs in a child process of its own, with
// its own root for /var/log/qvio: the level text is kept for five seconds
// and the root is read once per process.
#include <Core/DMLog.h>

#include <objcruntime/AutoreleasePool.h>

#include <CoreFoundation/TRVCFOwner.h>

#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace log_test {
namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Sends messages through the default logger and through loggers with files of their own, then
// reads the log files back. A case prepares a temporary root, usually with a level file, and
// InChild runs the logging code in a forked process that has the root in its environment. The
// outcome returns by two ways: the body's boolean becomes the exit status, and the written lines
// are read by the parent once the child has ended. The last two cases exercise the object cache in
// the test process itself. The level names stand in order, so a level lets through its own
// messages and those of the names before it.
const char* kLevels[] = {"info", "warnings", "errors", "debug", "debug2"};

// Runs `body` in a child whose log root is `root`; true when it returned true.
bool InChild(const std::string& root, const std::function<bool()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    // Has to come before the body, because the root is read only once in a process.
    setenv("TRV_DEVICEMODEL_ROOT", root.c_str(), 1);
    // Leaves without running exit handlers or the rest of the test run, which belong to the
    // parent. Nothing buffered in stdio is flushed either, so messages must already have reached
    // the file.
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child that was ended by a signal did not exit, so a crash in the body counts as false.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string LogFolder(const TempFolder& root) { return root.Path() + "/var/log/qvio"; }
// A forked child keeps the program's name, so the parent can work out which file the child wrote.
std::string ProcessLog(const TempFolder& root) {
  return LogFolder(root) + "/DMF_" + program_invocation_short_name + ".log";
}

// The message words of the lines written, in order.
std::vector<std::string> Messages(const std::string& log) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < log.size()) {
    size_t end = log.find('\n', at);
    std::string line = log.substr(at, end - at);
    size_t bracket = line.find("] ");
    // The text after the first "] " is the message; a line without that mark is kept whole, so
    // stray output shows up in the comparison. When the last line has no newline, end is npos and
    // substr takes what remains. An empty log gives no words.
    words.push_back(bracket == std::string::npos ? line : line.substr(bracket + 2));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return words;
}

CFStringRef Level(const char* name) { return CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8); }

// A new logger of the level that writes to the file at `path`.
ADMLogger* NewLogger(CFStringRef level, const std::string& path) {
  // The path string is released on return, so the logger cannot count on this reference to it.
  TRVCFOwner<CFStringRef> file(CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8));
  return ADMLogger::newLogger(level, file.get());
}

// Logs one message per level, named after its level.
void LogEveryLevel(ADMLogger* logger) {
  // With a null logger the messages go through DMFLog, which picks the logger itself.
  for (const char* name : kLevels) {
    CFStringRef level = Level(name);
    if (logger)
      logger->printWithLevel(level, CFSTR("%s"), name);
    else
      DMFLog(level, CFSTR("%s"), name);
    CFRelease(level);
  }
}

// Whether logging is enabled and what gets written are separate expectations, because a level file
// can switch logging on and still let nothing through.
struct Case {
  const char* name;
  const char* levelFile;  // null: no level file
  bool enabled;
  std::vector<std::string> written;
};

TEST(Log, TheLevelFileDecidesWhatTheDefaultLoggerWrites) {
  // Text that is more than white space counts as enabled, whatever it says. Only an exact level
  // name opens the log: "errors" passes three of the five messages, while "Errors" and "nolog"
  // pass none.
  const Case cases[] = {
      {"errors", "errors", true, {"info", "warnings", "errors"}},
      {"debug2 between blank lines", "\n \ndebug2\n\t\n", true, {"info", "warnings", "errors", "debug", "debug2"}},
      {"a capitalised name: enabled yet silent", "Errors", true, {}},
      {"no level file", nullptr, false, {}},
      {"an empty level file", " \n", false, {}},
      {"nolog", "nolog", true, {}},
  };
  for (const Case& c : cases) {
    // A fresh root for each case, so no log or level file carries over.
    TempFolder root;
    ASSERT_EQ(mkdir((root.Path() + "/var").c_str(), 0755) | mkdir((root.Path() + "/var/log").c_str(), 0755) |
                  mkdir(LogFolder(root).c_str(), 0755),
              0);
    if (c.levelFile) WriteFile(LogFolder(root) + "/DMFLogLevel", c.levelFile);
    EXPECT_TRUE(InChild(root.Path(), [&] {
      if (static_cast<bool>(DMIsLoggingEnabled()) != c.enabled) return false;
      LogEveryLevel(nullptr);
      return true;
    })) << c.name;
    EXPECT_EQ(Messages(ReadFile(ProcessLog(root))), c.written) << c.name;
  }
}

TEST(Log, LinesCarryThePrefixAndTheTime) {
  TempFolder root;
  WriteFile(LogFolder(root) + "/DMFLogLevel", "debug2");
  EXPECT_TRUE(InChild(root.Path(), [] {
    DMFLog(CFSTR("errors"), CFSTR("disc %@ %d"), CFSTR("printer"), 7);
    DMFLog(CFSTR("debug2"), CFSTR("deep"));
    DMFLog(CFSTR("debug"), CFSTR("shallow"));
    return true;
  }));
  std::string log = ReadFile(ProcessLog(root));
  // Both debug levels share the letter D. The whole log has to match, so an extra line or another
  // order would fail as well.
  std::regex lines(
      "E  \\[\\d{8}T\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] disc printer 7\n"
      "D  \\[\\d{8}T\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] deep\n"
      "D  \\[\\d{8}T\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] shallow\n");
  EXPECT_TRUE(std::regex_match(log, lines)) << log;
}

TEST(Log, ALoggerWithALevelOutsideTheTableWritesEverything) {
  TempFolder root;
  WriteFile(LogFolder(root) + "/DMFLogLevel", "errors");
  const std::string path = root / "own.log";
  EXPECT_TRUE(InChild(root.Path(), [&] {
    // The name is not among the known levels. Here that opens the log fully, unlike an unknown
    // word in the level file, which silences the default logger; the level file's "errors" has no
    // effect on this logger.
    ADMLogger* logger = NewLogger(CFSTR("verbose"), path);
    LogEveryLevel(logger);
    logger->release();
    return true;
  }));
  EXPECT_EQ(Messages(ReadFile(path)), (std::vector<std::string>{"info", "warnings", "errors", "debug", "debug2"}));
}

TEST(Log, OnePathHasOneLoggerWhoseFirstLevelHolds) {
  TempFolder root;
  const std::string path = root / "shared.log";
  EXPECT_TRUE(InChild(root.Path(), [&] {
    ADMLogger* first = NewLogger(CFSTR("warnings"), path);
    ADMLogger* second = NewLogger(CFSTR("debug2"), path);
    // The second request returns the existing logger with one more reference, and its debug2 is
    // ignored, so only info and warnings are written below.
    bool same = first == second && first->retainCount() == 2;
    LogEveryLevel(second);
    second->release();
    first->release();
    ADMLogger* fresh = NewLogger(CFSTR("debug2"), path);  // the last release freed the path
    // The file is continued and not emptied, so this line follows the two written through the
    // first logger.
    fresh->printWithLevel(CFSTR("debug2"), CFSTR("fresh"));
    fresh->release();
    return same;
  }));
  EXPECT_EQ(Messages(ReadFile(path)), (std::vector<std::string>{"info", "warnings", "fresh"}));
}

TEST(Log, AStartedLoggerTakesItsThreadsMessagesUntilItEnds) {
  TempFolder root;
  WriteFile(LogFolder(root) + "/DMFLogLevel", "errors");
  const std::string path = root / "thread.log";
  EXPECT_TRUE(InChild(root.Path(), [&] {
    ADMLogger* logger = NewLogger(CFSTR("errors"), path);
    logger->startLogging();
    DMFLog(CFSTR("errors"), CFSTR("started"));
    // Started loggers apply to their own thread, so this message goes to the process log. The join
    // makes sure that it is written before the "ended" message.
    std::thread([] { DMFLog(CFSTR("errors"), CFSTR("other thread")); }).join();
    logger->endLogging();
    DMFLog(CFSTR("errors"), CFSTR("ended"));
    bool empty = ADMLoggerPool::lastLogger() == nullptr;
    logger->release();
    return empty;
  }));
  EXPECT_EQ(Messages(ReadFile(path)), (std::vector<std::string>{"started"}));
  EXPECT_EQ(Messages(ReadFile(ProcessLog(root))), (std::vector<std::string>{"other thread", "ended"}));
}

TEST(Log, DeletingTheLevelFileTurnsLoggingOffAtOnce) {
  TempFolder root;
  WriteFile(LogFolder(root) + "/DMFLogLevel", "errors");
  const std::string levelFile = LogFolder(root) + "/DMFLogLevel";
  EXPECT_TRUE(InChild(root.Path(), [&] {
    // This first call also reads the level text, which the direct write below still relies on
    // after the file has gone.
    if (!DMIsLoggingEnabled()) return false;
    unlink(levelFile.c_str());
    if (DMIsLoggingEnabled()) return false;
    // The level text read a moment ago still serves a direct write.
    ADMLogger::defaultLogger()->printWithLevel(CFSTR("errors"), CFSTR("cached"));
    return true;
  }));
  EXPECT_EQ(Messages(ReadFile(ProcessLog(root))), (std::vector<std::string>{"cached"}));
}

TEST(Log, ALogFolderThatIsMissingOrAFileThatIsAFolderWritesNothing) {
  TempFolder root;
  EXPECT_TRUE(InChild(root.Path(), [&] {
    EXPECT_EQ(ADMLogger::createLogFileIfNeeded(CFSTR("/")), -1);
    // A logger without a path is still an object that can be used and released; its messages
    // simply go nowhere.
    ADMLogger* logger = ADMLogger::newLogger(CFSTR("debug2"), nullptr);
    logger->printWithLevel(CFSTR("errors"), CFSTR("lost"));
    logger->release();
    return true;
  }));
  EXPECT_FALSE(testsupport::PathExists(LogFolder(root))) << "no folder is made";
}

TEST(Log, TheObjectCacheRefusesAMissingKeyAndExpires) {
  ADMObjectCache cache;
  EXPECT_THROW(cache.cacheObjectForKey(CFSTR("v"), nullptr), objc::NSException);
  EXPECT_THROW(cache.cachedObjectForKeyWithinInterval(nullptr, 1.0), objc::NSException);
  cache.cacheObjectForKey(CFSTR("v"), CFSTR("k"));
  EXPECT_EQ(cache.cachedObjectForKeyWithinInterval(CFSTR("k"), 5.0), CFSTR("v"));
  // A negative interval makes an entry too old at once, so expiry is tested without waiting. The
  // entry itself stays, as the later lookup shows.
  EXPECT_EQ(cache.cachedObjectForKeyWithinInterval(CFSTR("k"), -1.0), nullptr);
  cache.cacheObjectForKey(nullptr, CFSTR("k"));
  EXPECT_EQ(cache.cachedObjectForKeyWithinInterval(CFSTR("k"), 5.0), CFSTR("v")) << "a missing object changes nothing";
  cache.removeObjectForKey(CFSTR("k"));
  EXPECT_EQ(cache.cachedObjectForKeyWithinInterval(CFSTR("k"), 5.0), nullptr);
}

TEST(Log, AnObjectCacheHandedOutLivesUntilItsPoolDrainsAndKeepsItsDelegateUnowned) {
  objc::Object* delegate = new objc::Object();
  ADMObjectCache* kept = nullptr;
  {
    objc::AutoreleasePool pool;
    ADMObjectCache* cache = ADMObjectCache::objectCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_NE(ADMObjectCache::objectCache(), cache) << "a new cache each time";
    // One pending release for each of the two caches made so far.
    EXPECT_EQ(objc::AutoreleasePendingCount(), 2u);
    cache->setDelegate(delegate);
    cache->scheduleInRunLoop(CFRunLoopGetCurrent(), kCFRunLoopDefaultMode);
    cache->removeFromRunLoop(CFRunLoopGetCurrent(), kCFRunLoopDefaultMode);
    EXPECT_EQ(cache->delegate(), delegate);
    EXPECT_EQ(delegate->retainCount(), 1) << "not owned";
    // With this reference the cache outlives the pool, so its count can still be read after the
    // drain.
    kept = static_cast<ADMObjectCache*>(cache->retain());
  }
  EXPECT_EQ(objc::AutoreleasePendingCount(), 0u);
  EXPECT_EQ(kept->retainCount(), 1) << "the pool gave its reference back";
  kept->release();
  // The delegate goes last, because the cache refers to it without owning it.
  delegate->release();
}

}  // namespace
}  // namespace log_test
