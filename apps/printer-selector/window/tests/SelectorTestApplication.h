// The one application object of the window tests (offscreen unless the
// environment names another platform).
#ifndef SELECTORWINDOW_TESTS_SELECTORTESTAPPLICATION_H
#define SELECTORWINDOW_TESTS_SELECTORTESTAPPLICATION_H

#include <QApplication>

inline QApplication& SelectorTestApplication()
{
    static int argc = 1;
    static char name[] = "printerselector_window_tests";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

#endif
