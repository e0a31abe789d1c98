// The one application object of the layer's tests (offscreen unless the
// environment names another platform), and a run of its loop alone.
#ifndef TRV_APPKIT_TESTS_TESTAPPLICATION_H
#define TRV_APPKIT_TESTS_TESTAPPLICATION_H

#include <QApplication>
#include <QTimer>

inline QApplication& TestApplication() {
  static int argc = 1;
  static char name[] = "appkit_tests";
  static char* argv[] = {name, nullptr};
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

#endif
