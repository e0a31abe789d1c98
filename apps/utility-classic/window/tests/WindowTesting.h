// The window tests' application (offscreen), printers and tasks.
#ifndef TRV_UTILITYCLASSICWINDOW_TESTS_WINDOWTESTING_H
#define TRV_UTILITYCLASSICWINDOW_TESTS_WINDOWTESTING_H

#include <CoreFoundation/CoreFoundation.h>
#include <stdlib.h>

#include <QApplication>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <system_error>
#include <string>
#include <utility>

#include "StandInPrinter.h"
#include "UtilityClassic/KLDTransport.h"
#include "UtilityClassicWindow/KLDTask.h"

namespace kldclassic::test {

// The static variables make this one application for the whole test program, however many tests
// call it.
inline QApplication& WindowTestApplication()
{
    // QApplication keeps references to argc and argv, so they have to live as long as it does.
    static int argc = 1;
    static char name[] = "utility_classic_window_tests";
    static char* argv[] = {name, nullptr};
    // Has to happen before the application is constructed, which is when Qt picks its platform. A
    // platform set from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The defaults the tests write stay in a folder of their own, removed at exit.
    static struct Folder {
        Folder()
        {
            // mkdtemp replaces the six X in place, so the path is a writable array. The variable
            // is set just when the folder was made.
            if (mkdtemp(path))
                setenv("XDG_CONFIG_HOME", path, 1);
        }
        ~Folder()
        {
            // With an error code remove_all reports a failure instead of throwing. An exception
            // leaving a destructor would end the program.
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        // The template has 30 characters, so 32 bytes hold it with its terminator.
        char path[32] = "/tmp/trv-classic-window-XXXXXX";
    } folder;
    // Deliberately not deleted, so no Qt teardown happens among the static destructors at exit.
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

// The disc printer on USB.
class Device : public StandInPrinter {
public:
    explicit Device(bool reconnects = true)
        : StandInPrinter("MFG:Varnholt;MDL:Quenby;SN:1;", "usb://Varnholt/Quenby?serial=1", kConnectionUSB, reconnects)
    {
    }
};

// The setters return the object itself, so a test can describe a task in one expression, such as
// TaskTraits("Hidden A", 1).hiddenUntil("qv").
struct TaskTraits {
    TaskTraits() = default;
    TaskTraits(const char* n, unsigned g = 0, int w = 300, int h = 200) : name(n), group(g), width(w), height(h) {}
    TaskTraits& hiddenUntil(const char* sequence)
    {
        hidden = true;
        unhideSequence = sequence;
        return *this;
    }
    TaskTraits& advancedOnly()
    {
        advanced = true;
        return *this;
    }
    TaskTraits& notApplicable()
    {
        applicable = false;
        return *this;
    }
    QString name;
    unsigned group = 0;
    int width = 300, height = 200;
    bool hidden = false, advanced = false, applicable = true;
    QString unhideSequence;
};

// A task that answers from its traits. The public members work in two directions: tests set
// changed and busy, and read back the button and the selector that the task was given.
class FakeTask final : public KLDTask {
public:
    FakeTask(QString bundle, TaskTraits traits) : bundle_(std::move(bundle)), traits_(std::move(traits))
    {
        view_ = std::make_unique<QWidget>();
        view_->resize(traits_.width, traits_.height);
    }
    QString bundleName() const override { return bundle_; }
    bool checkApplicability(CFDictionaryRef) override { return traits_.applicable; }
    QString taskName() const override { return traits_.name; }
    unsigned taskGroup() const override { return traits_.group; }
    QWidget* taskView() override { return view_.get(); }
    bool isHidden() const override { return traits_.hidden; }
    bool isAdvanced() const override { return traits_.advanced; }
    bool isChanged() const override { return changed; }
    bool isBusy() const override { return busy; }
    bool isUnhideKeySequence(const QString& sequence) override
    {
        // A task without a sequence must not answer to an empty one, which would otherwise compare
        // equal.
        return !traits_.unhideSequence.isEmpty() && sequence == traits_.unhideSequence;
    }
    void taskWillBecameActive(QAbstractButton* button) override { applyButton = button; }
    bool perform(const QString& selector, CFArrayRef) override
    {
        performed = selector;
        return true;
    }

    bool changed = false, busy = false;
    QAbstractButton* applyButton = nullptr;
    QString performed;

private:
    QString bundle_;
    TaskTraits traits_;
    std::unique_ptr<QWidget> view_;
};

}  // namespace kldclassic::test

#endif
