// The daemon's log lines about its power and device notices: to the
// system log (the daemon has no terminal), or to a sink the tests set.
#ifndef TRV_DOT4D_NOTICELOG_H
#define TRV_DOT4D_NOTICELOG_H

#include <string>

namespace dot4 {

void Dot4NoticeLog(const std::string& line);

// A null sink gives the lines back to the system log.
using Dot4NoticeSink = void (*)(const std::string& line);
void Dot4SetNoticeSink(Dot4NoticeSink sink);

}  // namespace dot4

#endif
