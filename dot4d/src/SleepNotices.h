// The machine's sleep and wake, from logind on the system bus: its
// PrepareForSleep(true) is "will sleep" (status 1), PrepareForSleep(false)
// "powered on" (status 0). While awake the daemon holds a "delay" sleep
// inhibitor; going to sleep, it lets the inhibitor go once the transport
// has settled (no write in flight, or kSettleLimitMs passed), which is its
// acknowledgement. The bus is read on a thread of its own.
#ifndef TRV_DOT4D_SLEEPNOTICES_H
#define TRV_DOT4D_SLEEPNOTICES_H

#include <memory>

namespace dot4 {

class Dot4SleepNotices {
 public:
  using Notify = void (*)(int status);
  using Settled = bool (*)();
  static constexpr int kSettleLimitMs = 4000;  // within logind's default delay of 5 s

  // Connects to the system bus (DBUS_SYSTEM_BUS_ADDRESS, else the
  // standard place) and starts listening. Without a bus or without logind
  // on it: null, and one line says why.
  static std::unique_ptr<Dot4SleepNotices> Start(Notify notify, Settled settled);
  ~Dot4SleepNotices();  // stops the thread and lets any inhibitor go
  Dot4SleepNotices(const Dot4SleepNotices&) = delete;
  Dot4SleepNotices& operator=(const Dot4SleepNotices&) = delete;

  struct State;

 private:
  explicit Dot4SleepNotices(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace dot4

#endif
