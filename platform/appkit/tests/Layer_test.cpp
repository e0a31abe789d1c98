/*
 * Checks three things that need a running event loop: the answer of a modal alert, calls made
 * after a delay, and notifications merged by name. Each test makes the shared application,
 * arranges the work, then lets the loop run through runModal or RunQt before it looks at the
 * result. The callbacks write to locals of the test, so the notification observers must be removed
 * before the test returns.
 */
#include <CoreFoundation/CFNotificationCenter.h>
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>

#include <string>
#include <vector>

#include "AppKit/DelayedPerform.h"
#include "AppKit/NSAlert.h"
#include "AppKit/NotificationQueue.h"
#include "TestApplication.h"

namespace {

// Presses the button titled `title` of the alert that runs modally next
// (none: closes it with Escape).
void PressWhenShown(const QString& title) {
  // The timer is set before the alert runs, because runModal returns only once the alert is
  // closed; the press happens inside the alert's own loop.
  QTimer::singleShot(50, &TestApplication(), [title] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    if (title.isEmpty()) {
      box->reject();
      return;
    }
    for (QAbstractButton* button : box->buttons()) {
      if (button->text() == title) {
        button->click();
        return;
      }
    }
    FAIL() << "no button " << title.toStdString();
  });
}

TEST(LayerTest, AlertsAnswerTheCodeOfTheButtonPressed) {
  TestApplication();
  const struct {
    const char* press;
    int code;
  } cases[] = {
      {"Continue", appkit::NSAlertDefaultReturn},
      {"Cancel", appkit::NSAlertAlternateReturn},
      {"Quit", appkit::NSAlertOtherReturn},
  };
  for (const auto& c : cases) {
    PressWhenShown(c.press);
    EXPECT_EQ(appkit::NSAlert("Message", "Details", "Continue", "Cancel", "Quit").runModal(), c.code) << c.press;
  }
  // With an empty default title and no other titles, the alert still has one button, OK, and it
  // answers the default code.
  PressWhenShown("OK");
  EXPECT_EQ(appkit::NSAlert("Message", "", "").runModal(), appkit::NSAlertDefaultReturn);
}

TEST(LayerTest, ACancelledDelayedPerformNeverRuns) {
  TestApplication();
  std::vector<std::string> ran;
  int a = 0, b = 0;
  appkit::PerformAfterDelay(&a, "refresh", 0.05, [&] { ran.push_back("a refresh"); });
  appkit::PerformAfterDelay(&a, "update", 0.05, [&] { ran.push_back("a update"); });
  appkit::PerformAfterDelay(&b, "refresh", 0.05, [&] { ran.push_back("b refresh"); });
  appkit::PerformAfterDelay(&b, "update", 0.05, [&] { ran.push_back("b update"); });
  // A name limits the cancel to that one call of &a, so "a update" survives; without a name, on
  // the next line, both calls of &b go.
  appkit::CancelPreviousPerformRequests(&a, "refresh");
  appkit::CancelPreviousPerformRequests(&b);
  RunQt(200);
  EXPECT_EQ(ran, std::vector<std::string>{"a update"});
}

void Count(CFNotificationCenterRef, void* observer, CFStringRef, const void*, CFDictionaryRef) {
  ++*static_cast<int*>(observer);
}

TEST(LayerTest, PostsCoalescedByNameAreDeliveredOncePerPass) {
  TestApplication();
  int changed = 0, other = 0;
  CFNotificationCenterRef center = CFNotificationCenterGetLocalCenter();
  CFNotificationCenterAddObserver(center, &changed, Count, CFSTR("Changed"), nullptr,
                                  CFNotificationSuspensionBehaviorDeliverImmediately);
  CFNotificationCenterAddObserver(center, &other, Count, CFSTR("Other"), nullptr,
                                  CFNotificationSuspensionBehaviorDeliverImmediately);
  // Three posts under one name before the loop runs become a single delivery, so the count is 1
  // and not 3. A post made after that delivery counts anew and gives 2.
  for (int i = 0; i < 3; ++i)
    appkit::EnqueueNotificationCoalescingOnName(CFSTR("Changed"), nullptr);
  appkit::EnqueueNotificationCoalescingOnName(CFSTR("Other"), nullptr);
  EXPECT_EQ(changed, 0) << "posted later, not at once";
  RunQt(50);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(other, 1);
  appkit::EnqueueNotificationCoalescingOnName(CFSTR("Changed"), nullptr);
  RunQt(50);
  EXPECT_EQ(changed, 2);
  CFNotificationCenterRemoveEveryObserver(center, &changed);
  CFNotificationCenterRemoveEveryObserver(center, &other);
}

}  // namespace
