// The daemon's lines in the system log: one datagram per line to the
// local log socket, in the form syslog(3) writes ("<priority>time
// trvdot4d[pid]: text"), or to a sink the tests set. Standard error is
// /dev/null once the daemon has detached, so this is where its refusals and
// its power and device notices are told.
#ifndef TRV_DOT4D_SYSTEMLOG_H
#define TRV_DOT4D_SYSTEMLOG_H

#include <string>

namespace dot4 {

inline constexpr const char* kDot4SystemLogSocket = "/dev/log";

// Sends to `path` from now on (a test's own socket); the default is the
// system's log socket.
void Dot4SetLogSocket(const std::string& path);
// One line at a syslog(3) priority (LOG_ERR, LOG_WARNING ...), facility
// daemon. Control characters in `text` are written as "\ooo".
void Dot4Log(int priority, const std::string& text);
// A power or device notice: Dot4Log at LOG_NOTICE.
void Dot4NoticeLog(const std::string& text);

// Every line's text goes to `sink` instead from now on; a null sink gives
// the lines back to the log socket.
using Dot4LogSink = void (*)(const std::string& text);
void Dot4SetLogSink(Dot4LogSink sink);

}  // namespace dot4

#endif
