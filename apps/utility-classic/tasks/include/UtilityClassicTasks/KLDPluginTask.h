// A task plug-in's principal object as a task of the utility window. The
// bundle is loaded when the window asks whether the task applies to its
// task description; the task gets the window's printer connection as the
// common library's transport connection.
//
// The window lends the task its apply button while it is current. A task
// written for the device windows of the other utility keeps its own apply
// button in its view (titled with its bundle's "Apply" text): the window's
// button then stands for that one, which is hidden, and follows its title
// and state. A task without one is applied through its apply operation.
#ifndef TRV_UTILITYCLASSICTASKS_KLDPLUGINTASK_H
#define TRV_UTILITYCLASSICTASKS_KLDPLUGINTASK_H

#include <KLDTasks/KLDTaskController.h>
#include <KLDTasks/KLDTaskPlugins.h>

#include <QObject>
#include <QPointer>

#include <memory>

#include "UtilityClassicWindow/KLDTask.h"

namespace kld {
class KLDTransportConnection;
}  // namespace kld

namespace kldclassic {

class KLDPluginTask final : public QObject, public KLDTask, private kld::KLDTaskApplyDelegate {
public:
    KLDPluginTask(std::shared_ptr<const kld::KLDTaskPlugins> plugins, KLDPrinterConnectionProtocol* connection);
    ~KLDPluginTask() override;

    // The principal object, once loaded (not retained for the caller).
    kld::KLDTaskController* task() const { return task_; }
    // What loading answered; kNotFound before.
    kld::KLDTaskLoadResult loadResult() const { return result_; }

    QString bundleName() const override;
    // Loads the description's bundle and asks its task (once).
    bool checkApplicability(CFDictionaryRef taskDescription) override;
    QString taskName() const override;
    unsigned taskGroup() const override;
    QImage taskIcon() const override;
    QWidget* taskView() override;
    QWidget* firstKeyView() override;
    QWidget* lastKeyView() override;
    bool isHidden() const override;
    bool isAdvanced() const override;
    bool isChanged() const override;
    bool isBusy() const override;
    bool isUnhideKeySequence(const QString& sequence) override;
    void taskWillBecameActive(QAbstractButton* applyButton) override;
    void taskDidBecameActive() override;
    void taskWillResignActive() override;
    bool perform(const QString& selector, CFArrayRef arguments) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void taskControllerDidApplySettings(kld::KLDTaskController* task, bool applied, QWidget* window,
                                        objc::Object* userInfo) override;
    void applyButtonClicked();
    void followOwnButton();

    std::shared_ptr<const kld::KLDTaskPlugins> plugins_;
    kld::KLDTransportConnection* connection_ = nullptr;  // count 1, ours
    kld::KLDTaskController* task_ = nullptr;             // count 1, ours
    kld::KLDTaskLoadResult result_ = kld::KLDTaskLoadResult::kNotFound;
    bool asked_ = false;
    bool applying_ = false;
    QPointer<QAbstractButton> applyButton_;
    QPointer<QAbstractButton> ownButton_;
};

}  // namespace kldclassic

#endif
