/*
 * Drives the application from launch to exit on top of Qt's event loop, at each stage telling the
 * delegate first and then posting a notification. run calls finishLaunching and then stays in
 * QApplication::exec until terminateNow calls exit. terminate asks the delegate, and a "later"
 * answer is held in waitingForReply_ until replyToApplicationShouldTerminate settles it. Modal
 * runs are stacked in modalRuns_, each with its own QEventLoop. The QApplication must exist before
 * sharedApplication is first called, because the constructor connects to it.
 */
#include "AppKit/NSApplication.h"

#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include "AppKit/RunLoopHost.h"

namespace appkit {

namespace {

void Post(const char* name) {
  TRVCFOwner<CFStringRef> text(CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8));
  if (text)
    CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(), text,
                                         &NSApplication::sharedApplication(), nullptr, true);
}

}  // namespace

NSApplication& NSApplication::sharedApplication() {
  static NSApplication* application = new NSApplication;
  return *application;
}

NSApplication::NSApplication() {
  // Closing the last window quits only when the delegate says so.
  QApplication::setQuitOnLastWindowClosed(false);
  QObject::connect(qApp, &QGuiApplication::lastWindowClosed, qApp, [this] {
    if (delegate_ && delegate_->applicationShouldTerminateAfterLastWindowClosed()) terminate();
  });
}

void NSApplication::finishLaunching() {
  if (launched_) return;
  launched_ = true;
  // Set around the delegate's call alone, so that terminateNow can tell an end asked for there,
  // before the main loop runs, from a later one.
  launching_ = true;
  if (delegate_) delegate_->applicationWillFinishLaunching();
  launching_ = false;
  // A launch the delegate ended (a failed start-up check) goes no further.
  if (launchEnded_) return;
  Post(kNSApplicationWillFinishLaunchingNotification);
  RunLoopHost::attach();
  // The zero timer fires once an event loop turns, so a terminate called from
  // applicationDidFinishLaunching finds a running loop to end.
  QTimer::singleShot(0, qApp, [this] {
    if (delegate_) delegate_->applicationDidFinishLaunching();
    Post(kNSApplicationDidFinishLaunchingNotification);
  });
}

int NSApplication::run() {
  finishLaunching();
  // Ended while launching: the loop, which would not see an exit asked
  // before it runs, is not entered.
  if (launchEnded_) return 0;
  running_ = true;
  const int code = QApplication::exec();
  running_ = false;
  return code;
}

void NSApplication::terminate() {
  // While a "later" answer is open the delegate is not asked again.
  if (waitingForReply_) return;
  const NSApplicationTerminateReply reply = delegate_ ? delegate_->applicationShouldTerminate() : NSTerminateNow;
  if (reply == NSTerminateNow)
    terminateNow();
  else if (reply == NSTerminateLater)
    waitingForReply_ = true;
}

void NSApplication::replyToApplicationShouldTerminate(bool shouldTerminate) {
  if (!waitingForReply_) return;
  waitingForReply_ = false;
  if (shouldTerminate) terminateNow();
}

void NSApplication::terminateNow() {
  if (launching_) launchEnded_ = true;
  if (delegate_) delegate_->applicationWillTerminate();
  Post(kNSApplicationWillTerminateNotification);
  // Modal runs end first, so the application's own loop sees the exit.
  for (const ModalRun& run : modalRuns_)
    run.loop->exit(NSRunAbortedResponse);
  QCoreApplication::exit(0);
}

int NSApplication::runModalForWindow(QWidget* window) {
  if (!window) return NSRunAbortedResponse;
  const Qt::WindowModality before = window->windowModality();
  window->setWindowModality(Qt::ApplicationModal);
  window->show();
  window->raise();
  QEventLoop loop;
  // The entry points at a loop in this stack frame, so it must be popped before returning. Runs
  // nest, and the last one begun is the first to end.
  modalRuns_.push_back(ModalRun{window, &loop});
  const int code = loop.exec(QEventLoop::DialogExec);
  modalRuns_.pop_back();
  if (window) {
    // Hidden first, because Qt applies a changed modality only when the window is next shown.
    window->hide();
    window->setWindowModality(before);
  }
  return code;
}

void NSApplication::stopModalWithCode(int code) {
  if (!modalRuns_.empty()) modalRuns_.back().loop->exit(code);
}

QWidget* NSApplication::modalWindow() const { return modalRuns_.empty() ? nullptr : modalRuns_.back().window.data(); }

void NSApplication::activateIgnoringOtherApps(bool) {
  if (QWidget* window = QApplication::activeWindow()) {
    window->raise();
    window->activateWindow();
  }
}

}  // namespace appkit
