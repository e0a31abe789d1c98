// Each thread's stack of started loggers.
#include <Core/DMLog.h>

#include <ObjectOwner.h>

#include <algorithm>
#include <vector>

namespace {

// Keeps the loggers started on a thread in a thread-local stack that retains them, so the last
// logger is the latest added and not yet removed, and no lock is needed because threads don't
// share a stack.
struct ThreadLogs {
  std::vector<ObjectOwner<ADMLogger>> loggers;
  ThreadLogs() { loggers.reserve(5); }
};
thread_local ThreadLogs tLogs;

}  // namespace

void ADMLoggerPool::addLogger(ADMLogger* logger) {
  if (!logger) return;
  tLogs.loggers.push_back(ObjectOwner<ADMLogger>::Retained(logger));
}

void ADMLoggerPool::removeLogger(ADMLogger* logger) {
  auto& loggers = tLogs.loggers;
  // Searches from the oldest entry, so a logger added twice loses its earlier entry first.
  auto found = std::find_if(loggers.begin(), loggers.end(),
                            [logger](const ObjectOwner<ADMLogger>& held) { return held.get() == logger; });
  if (found == loggers.end()) return;
  loggers.erase(found);
}

ADMLogger* ADMLoggerPool::lastLogger() { return tLogs.loggers.empty() ? nullptr : tLogs.loggers.back().get(); }
