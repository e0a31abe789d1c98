// The daemon's log lines of one test, caught instead of logged.
#ifndef TRV_DOT4D_TESTS_NOTICELINES_H
#define TRV_DOT4D_TESTS_NOTICELINES_H

#include "SystemLog.h"

#include <mutex>
#include <string>
#include <vector>

namespace dot4 {

// Collects log lines from construction to destruction in a list shared by the whole class, which
// the captureless sink can reach without an object. Constructing another instance clears that
// list, so use one at a time. A mutex guards it, and Get returns a copy.
class NoticeLines {
 public:
  NoticeLines() {
    std::lock_guard<std::mutex> hold(Lock());
    All().clear();
    Dot4SetLogSink([](const std::string& line) {
      std::lock_guard<std::mutex> held(Lock());
      All().push_back(line);
    });
  }
  ~NoticeLines() { Dot4SetLogSink(nullptr); }
  NoticeLines(const NoticeLines&) = delete;
  NoticeLines& operator=(const NoticeLines&) = delete;
  std::vector<std::string> Get() const {
    std::lock_guard<std::mutex> hold(Lock());
    return All();
  }

 private:
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static std::vector<std::string>& All() {
    static std::vector<std::string> lines;
    return lines;
  }
};

}  // namespace dot4

#endif
