// What the tasks pane's tests share: the application object, the test
// tasks' host bundle, plug-in descriptions, a window host and the cues of
// the test tasks.
#ifndef TRV_QVUTILITY_TASKS_TESTS_TASKTESTSUPPORT_H
#define TRV_QVUTILITY_TASKS_TESTS_TASKTESTSUPPORT_H

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDTasks/KLDTaskController.h>
#include <KLDTasks/KLDTaskPlugins.h>
#include <testsupport/TreePaths.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>

#include <initializer_list>
#include <string>
#include <utility>

#include "KLDBaseViewController.h"
#include "TaskModel.h"

namespace kld::utility {

// Gives the tasks pane's tests one application object, plug-ins from a test host bundle, and the
// means to steer and read the test tasks. TasksTestApplication() has to run before a widget is
// created; later calls return the same object. TestPlugins() wraps the bundle from TestTaskHost()
// once and shares it. Cue() and TaskLog() reach a task by selector, while TestWindowHost notes
// what controllers ask of their window.
inline QApplication& TasksTestApplication()
{
    // QApplication keeps references to argc and argv, so they have to live as long as it does.
    static int argc = 1;
    static char name[] = "qvutility_tasks_tests";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

inline CFBundleRef TestTaskHost()
{
    const std::string path = testsupport::BuildPath(TASK_HOST);
    TRVCFOwner<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(path.data()), static_cast<CFIndex>(path.size()), true));
    CFBundleRef bundle = CFBundleCreate(nullptr, url);
    CFRelease(bundle);  // bundles stay for the process
    return bundle;
}

inline const KLDTaskPlugins& TestPlugins()
{
    static const KLDTaskPlugins plugins(TestTaskHost());
    return plugins;
}

inline void Cue(objc::Object* task, const char* cue, bool value)
{
    objc::Send<void, bool>(task, objc::sel_registerName(cue), value);
}

inline std::string TaskLog(objc::Object* task)
{
    return objc::Send<const char*>(task, objc::sel_registerName("log"));
}

inline void RunEvents(int ms = 20)
{
    QElapsedTimer timer;
    timer.start();
    // The body runs before the time is checked, so events are processed at least once even with a
    // wait of 0 ms.
    do
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    while (timer.elapsed() < ms);
}

// Presses the button of the message box whose text is `title`.
inline bool PressButton(QWidget* sheet, const QString& title)
{
    // The cast gives null for a null sheet and for one that is not a message box; both return
    // false.
    auto* box = qobject_cast<QMessageBox*>(sheet);
    if (!box)
        return false;
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == title) {
            button->click();
            return true;
        }
    }
    return false;
}

// The window side of a controller tree in the tests.
struct TestWindowHost : KLDControllerWindowHost {
    void updateKeyViewLoop() override { ++keyViewLoops; }
    void childControllerWillChangeViewSizeTo(KLDBaseViewController*, appkit::Size size) override
    {
        sizes.push_back(size);
    }
    void adjustWindowSize() override {}
    // The host's own address serves as the window's identity, which tests use as the sender of
    // notifications.
    const void* utilityWindowController() override { return this; }
    int keyViewLoops = 0;
    std::vector<appkit::Size> sizes;
};

}  // namespace kld::utility

#endif
