// Each thread's stack of started loggers.
#include <Core/DMLog.h>

#include <algorithm>
#include <vector>

namespace {

struct ThreadLogs {
  std::vector<ADMLogger*> loggers;  // retained
  ThreadLogs() { loggers.reserve(5); }
  ~ThreadLogs() {
    for (ADMLogger* l : loggers)
      l->release();
  }
};
thread_local ThreadLogs tLogs;

}  // namespace

void ADMLoggerPool::addLogger(ADMLogger* logger) {
  if (!logger) return;
  logger->retain();
  tLogs.loggers.push_back(logger);
}

void ADMLoggerPool::removeLogger(ADMLogger* logger) {
  auto& loggers = tLogs.loggers;
  auto found = std::find(loggers.begin(), loggers.end(), logger);
  if (found == loggers.end()) return;
  loggers.erase(found);
  logger->release();
}

ADMLogger* ADMLoggerPool::lastLogger() { return tLogs.loggers.empty() ? nullptr : tLogs.loggers.back(); }
