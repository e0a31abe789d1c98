/*
 * Hands each line to the sink if one is set, otherwise to syslog; the pointer is atomic, so it can
 * change while threads log.
 */
#include "NoticeLog.h"

#include <syslog.h>

#include <atomic>

namespace dot4 {
namespace {

std::atomic<Dot4NoticeSink> gSink{nullptr};

}  // namespace

void Dot4NoticeLog(const std::string& line) {
  if (Dot4NoticeSink sink = gSink.load()) {
    sink(line);
    return;
  }
  syslog(LOG_DAEMON | LOG_NOTICE, "trvdot4d: %s", line.c_str());
}

void Dot4SetNoticeSink(Dot4NoticeSink sink) { gSink.store(sink); }

}  // namespace dot4
