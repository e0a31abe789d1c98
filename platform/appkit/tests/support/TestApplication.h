// The one application object of a test program of the layer or of an
// application (offscreen unless the environment names another platform,
// named as the program is), a run of its loop alone, and a run of its events
// until a condition holds.
#ifndef TRV_APPKIT_TESTS_SUPPORT_TESTAPPLICATION_H
#define TRV_APPKIT_TESTS_SUPPORT_TESTAPPLICATION_H

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

#include <errno.h>

inline QApplication& TestApplication() {
  static int argc = 1;
  static char* argv[] = {program_invocation_short_name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* application = new QApplication(argc, argv);
  return *application;
}

// Runs Qt's application loop alone for `ms`.
inline void RunQt(int ms) {
  QApplication& application = TestApplication();
  QTimer::singleShot(ms, &application, [&] { application.quit(); });
  application.exec();
}

// Handles the application's events until `done` holds or `ms` have passed;
// answers whether `done` holds. A condition that never holds makes a plain
// wait of `ms`.
inline bool RunUntil(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

#endif
