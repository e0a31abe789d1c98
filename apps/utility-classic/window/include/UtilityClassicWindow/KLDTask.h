// A task the utility window lists and shows: a plug-in's principal object
// made with the window's printer connection. The window lends it the apply
// button while it is current; the task drives the button itself.
#ifndef TRV_UTILITYCLASSICWINDOW_KLDTASK_H
#define TRV_UTILITYCLASSICWINDOW_KLDTASK_H

#include <CoreFoundation/CoreFoundation.h>

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

class QAbstractButton;
class QWidget;

namespace kldclassic {

class KLDPrinterConnectionProtocol;

class KLDTask {
public:
    virtual ~KLDTask() = default;
    // The name of the plug-in bundle, without extension.
    virtual QString bundleName() const = 0;
    // Whether the task serves the printer its task description names.
    virtual bool checkApplicability(CFDictionaryRef /*taskDescription*/) { return true; }
    virtual QString taskName() const = 0;
    // The group the list shows the task under (codes of KLDTaskTree).
    virtual unsigned taskGroup() const = 0;
    virtual QImage taskIcon() const { return {}; }
    // The task's view; null when it has none (it is then never shown).
    virtual QWidget* taskView() = 0;
    virtual QWidget* firstKeyView() { return nullptr; }
    virtual QWidget* lastKeyView() { return nullptr; }
    virtual bool isHidden() const { return false; }
    virtual bool isAdvanced() const { return false; }
    virtual bool isChanged() const { return false; }
    virtual bool isBusy() const { return false; }
    // Whether the characters typed with Option so far unhide the task.
    virtual bool isUnhideKeySequence(const QString& /*sequence*/) { return false; }
    virtual void taskWillBecameActive(QAbstractButton* /*applyButton*/) {}
    virtual void taskDidBecameActive() {}
    virtual void taskWillResignActive() {}
    // A call named by a launch invocation; false when the task has none of the name.
    virtual bool perform(const QString& /*selector*/, CFArrayRef /*arguments*/) { return false; }
};

// Makes the task of a plug-in bundle name for a connection (null: no such
// plug-in, or it does not initialise).
using KLDTaskLoader = std::function<std::unique_ptr<KLDTask>(const QString& name, KLDPrinterConnectionProtocol*)>;

}  // namespace kldclassic

#endif
