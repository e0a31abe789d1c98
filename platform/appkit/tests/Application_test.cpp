// The application's protocol, sheets, modal runs and timers, offscreen.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <string>
#include <vector>

#include "AppKit/NSAlert.h"
#include "AppKit/NSApplication.h"
#include "AppKit/Sheet.h"
#include "AppKit/Timer.h"
#include "TestApplication.h"

namespace {

using appkit::NSApplication;

// Ends a loop that would otherwise run on: the test fails, it does not hang.
void Watchdog(int ms) {
  QTimer::singleShot(ms, &TestApplication(), [] { QCoreApplication::exit(99); });
}

struct Delegate : appkit::NSApplicationDelegate {
  std::vector<std::string> calls;
  std::vector<appkit::NSApplicationTerminateReply> replies;
  void applicationWillFinishLaunching() override { calls.push_back("will finish"); }
  void applicationDidFinishLaunching() override {
    calls.push_back("did finish");
    NSApplication::sharedApplication().terminate();
  }
  appkit::NSApplicationTerminateReply applicationShouldTerminate() override {
    calls.push_back("should terminate");
    const auto reply = replies.front();
    replies.erase(replies.begin());
    return reply;
  }
  void applicationWillTerminate() override { calls.push_back("will terminate"); }
};

// Launch, then a termination put off and refused, one cancelled, and one
// put off and granted: only that one ends the loop.
TEST(ApplicationTest, TerminateLaterWaitsForTheReply) {
  TestApplication();
  Delegate delegate;
  delegate.replies = {appkit::NSTerminateLater, appkit::NSTerminateCancel, appkit::NSTerminateLater};
  NSApplication& app = NSApplication::sharedApplication();
  app.setDelegate(&delegate);
  QTimer::singleShot(50, &TestApplication(), [&] {
    EXPECT_TRUE(app.isWaitingForTerminateReply());
    app.terminate();  // ignored while the reply is awaited
    app.replyToApplicationShouldTerminate(false);
    EXPECT_FALSE(app.isWaitingForTerminateReply());
    app.terminate();  // cancelled at once
    app.terminate();  // later again
    QTimer::singleShot(50, &TestApplication(), [&] { app.replyToApplicationShouldTerminate(true); });
  });
  Watchdog(3000);
  EXPECT_EQ(app.run(), 0);
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"will finish", "did finish", "should terminate",
                                                      "should terminate", "should terminate", "will terminate"}));
  app.setDelegate(nullptr);
}

TEST(ApplicationTest, ASecondSheetWaitsForTheFirstToEnd) {
  TestApplication();
  QWidget window;
  window.resize(400, 300);
  window.show();
  QDialog first, second;
  std::vector<int> ended;
  appkit::BeginSheet(&first, &window, [&](int code) { ended.push_back(code); });
  appkit::BeginSheet(&second, &window, [&](int code) { ended.push_back(100 + code); });
  EXPECT_EQ(appkit::AttachedSheet(&window), &first);
  EXPECT_TRUE(first.isVisible());
  EXPECT_FALSE(second.isVisible()) << "one sheet per window";
  EXPECT_EQ(first.windowModality(), Qt::WindowModal);
  appkit::EndSheet(&first, 5);
  EXPECT_FALSE(first.isVisible());
  EXPECT_EQ(appkit::AttachedSheet(&window), &second);
  EXPECT_TRUE(second.isVisible());
  appkit::EndSheet(&second, 6);
  EXPECT_EQ(appkit::AttachedSheet(&window), nullptr);
  EXPECT_EQ(ended, (std::vector<int>{5, 106}));

  // An alert as a sheet answers the code of its button.
  int code = 99;
  appkit::NSAlert alert("Device gone", "", "Reconnect", "Select Other");
  alert.setAlertStyle(appkit::NSCriticalAlertStyle);
  alert.beginSheetModalForWindow(&window, [&](int c) { code = c; });
  auto* box = qobject_cast<QMessageBox*>(appkit::AttachedSheet(&window));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->icon(), QMessageBox::Critical);
  for (QAbstractButton* button : box->buttons()) {
    if (button->text() == "Select Other") button->click();
  }
  EXPECT_EQ(code, appkit::NSAlertAlternateReturn);
  EXPECT_EQ(appkit::AttachedSheet(&window), nullptr);
}

// A timer fires while a modal run and a menu hold the loop; the modal run
// answers the code it was stopped with.
TEST(ApplicationTest, TimersFireDuringModalRunsAndMenus) {
  TestApplication();
  NSApplication& app = NSApplication::sharedApplication();
  int fired = 0;
  appkit::Timer timer;
  timer.schedule(0.03, true, [&] { ++fired; });
  QDialog panel;
  QTimer::singleShot(300, &panel, [&] {
    EXPECT_EQ(app.modalWindow(), &panel);
    app.stopModalWithCode(7);
  });
  EXPECT_EQ(app.runModalForWindow(&panel), 7);
  EXPECT_GE(fired, 3) << "during the modal run";
  EXPECT_EQ(app.modalWindow(), nullptr);

  const int beforeMenu = fired;
  QMenu menu;
  menu.addAction("Item");
  QTimer::singleShot(300, &menu, [&] { menu.close(); });
  menu.exec(QPoint(10, 10));
  EXPECT_GE(fired, beforeMenu + 3) << "during the menu";

  timer.invalidate();
  EXPECT_FALSE(timer.isValid());
  const int afterInvalidate = fired;
  RunQt(100);
  EXPECT_EQ(fired, afterInvalidate);

  // A one-shot timer fires once.
  timer.schedule(0.01, false, [&] { ++fired; });
  RunQt(100);
  EXPECT_EQ(fired, afterInvalidate + 1);
  EXPECT_FALSE(timer.isValid());
}

}  // namespace
