// The application object: the launch and termination protocol with its
// delegate, and modal runs.
//
// Launch: `run` tells the delegate applicationWillFinishLaunching, attaches
// the main CF run loop to Qt's loop, and once the loop runs
// applicationDidFinishLaunching; the matching notifications go out on the
// local notification center. Termination: `terminate` asks the delegate;
// now ends the loop after applicationWillTerminate (and its notification),
// cancel goes on, later waits for replyToApplicationShouldTerminate, the
// loop running meanwhile. Closing the last window quits only when the
// delegate says so. A termination while launching (in
// applicationWillFinishLaunching, say after a failed start-up check) ends
// the launch there: `run` returns without entering the loop.
#ifndef TRV_APPKIT_NSAPPLICATION_H
#define TRV_APPKIT_NSAPPLICATION_H

#include <QPointer>

#include <vector>

class QEventLoop;
class QWidget;

namespace appkit {

enum NSApplicationTerminateReply { NSTerminateCancel = 0, NSTerminateNow = 1, NSTerminateLater = 2 };

enum : int {
  NSRunStoppedResponse = -1000,
  NSRunAbortedResponse = -1001,
  NSRunContinuesResponse = -1002,
};

inline constexpr const char* kNSApplicationWillFinishLaunchingNotification =
    "NSApplicationWillFinishLaunchingNotification";
inline constexpr const char* kNSApplicationDidFinishLaunchingNotification =
    "NSApplicationDidFinishLaunchingNotification";
inline constexpr const char* kNSApplicationWillTerminateNotification = "NSApplicationWillTerminateNotification";

class NSApplicationDelegate {
 public:
  virtual ~NSApplicationDelegate() = default;
  virtual void applicationWillFinishLaunching() {}
  virtual void applicationDidFinishLaunching() {}
  virtual NSApplicationTerminateReply applicationShouldTerminate() { return NSTerminateNow; }
  virtual void applicationWillTerminate() {}
  virtual bool applicationShouldTerminateAfterLastWindowClosed() { return false; }
};

class NSApplication {
 public:
  // The one application object; needs the QApplication to exist.
  static NSApplication& sharedApplication();

  void setDelegate(NSApplicationDelegate* delegate) { delegate_ = delegate; }
  NSApplicationDelegate* delegate() const { return delegate_; }

  // Launches (once) and runs the loop until termination; the exit code.
  int run();
  bool isRunning() const { return running_; }

  void terminate();
  // The answer to a termination the delegate put off.
  void replyToApplicationShouldTerminate(bool shouldTerminate);
  // A termination waits for the delegate's reply.
  bool isWaitingForTerminateReply() const { return waitingForReply_; }

  // Shows the window application-modal and runs the loop until
  // stopModalWithCode, stopModal (NSRunStoppedResponse) or abortModal
  // (NSRunAbortedResponse) ends this run; the code. Runs nest.
  int runModalForWindow(QWidget* window);
  void stopModalWithCode(int code);
  void stopModal() { stopModalWithCode(NSRunStoppedResponse); }
  void abortModal() { stopModalWithCode(NSRunAbortedResponse); }
  // The window of the innermost modal run, or null.
  QWidget* modalWindow() const;

  // Raises the active window.
  void activateIgnoringOtherApps(bool flag);

 private:
  NSApplication();
  void finishLaunching();
  void terminateNow();

  NSApplicationDelegate* delegate_ = nullptr;
  bool launched_ = false;
  bool running_ = false;
  bool waitingForReply_ = false;
  bool launching_ = false;
  bool launchEnded_ = false;
  struct ModalRun {
    QPointer<QWidget> window;
    QEventLoop* loop;
  };
  std::vector<ModalRun> modalRuns_;
};

}  // namespace appkit

#endif
