// The one application object of the utility's tests (offscreen unless the
// environment names another platform).
#ifndef TRV_QVUTILITY_TESTS_TESTAPPLICATION_H
#define TRV_QVUTILITY_TESTS_TESTAPPLICATION_H

#include <QApplication>

inline QApplication& TestApplication()
{
    static int argc = 1;
    static char name[] = "qvutility_tests";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

#endif
