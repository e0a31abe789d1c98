// A timer on the main thread's event loop that fires during menus and
// modal runs too (their loops are nested in it). Invalidated when its
// owner goes.
#ifndef TRV_APPKIT_TIMER_H
#define TRV_APPKIT_TIMER_H

#include <functional>
#include <memory>

class QTimer;

namespace appkit {

class Timer {
 public:
  Timer();
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // (Re)starts it: `fire` runs after `seconds`, and every `seconds` after
  // that when it repeats; a one-shot timer is invalid once it fired.
  void schedule(double seconds, bool repeats, std::function<void()> fire);
  void invalidate();
  bool isValid() const;

 private:
  std::unique_ptr<QTimer> timer_;
  std::function<void()> fire_;
};

}  // namespace appkit

#endif
