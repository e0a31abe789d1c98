// A backend for the filter's side channel, forked by a test: descriptor 4
// of the test process (and of the programs it starts) becomes one end of a
// socket pair whose other end the backend answers, descriptor 3 a pipe
// standing for the back channel. Both are put back when it goes.
#ifndef TRV_COMMANDFILTER_TESTS_SIDECHANNELBACKEND_H
#define TRV_COMMANDFILTER_TESTS_SIDECHANNELBACKEND_H

#include <string>
#include <sys/types.h>

class SideChannelBackend {
 public:
  enum class Answer {
    kDeviceID,  // the device ID (and online), every time
    kTimeout,   // status CUPS_SC_STATUS_TIMEOUT at once
    kTooBig,    // status CUPS_SC_STATUS_TOO_BIG, whatever the buffer
    kGone,      // the backend has ended before the first request
  };
  explicit SideChannelBackend(Answer answer, std::string deviceID = std::string());
  ~SideChannelBackend();
  SideChannelBackend(const SideChannelBackend&) = delete;
  SideChannelBackend& operator=(const SideChannelBackend&) = delete;

  // The requests answered so far.
  int requests();

 private:
  pid_t child_ = -1;
  int savedFd3_ = -1;
  int savedFd4_ = -1;
  int counts_ = -1;  // one byte a request
  int seen_ = 0;
};

#endif
