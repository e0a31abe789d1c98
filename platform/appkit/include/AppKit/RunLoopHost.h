// The main CF run loop served by Qt's event loop: while the application's
// loop runs (modal runs and menus included), the run loop's timers fire and
// its signalled sources run, one pass at a time, on the main thread.
#ifndef TRV_APPKIT_RUNLOOPHOST_H
#define TRV_APPKIT_RUNLOOPHOST_H

#include <QObject>

class QSocketNotifier;
class QTimer;

namespace appkit {

class RunLoopHost : public QObject {
 public:
  // Attaches the main run loop to the application's event loop, once;
  // call on the main thread after the application object exists.
  static RunLoopHost* attach();

 private:
  RunLoopHost();
  void runPass();
  void armTimer();

  QSocketNotifier* notifier_ = nullptr;
  QTimer* timer_ = nullptr;
};

}  // namespace appkit

#endif
