/*
 * Presents a plug-in's task controller as a task of the utility window. checkApplicability() loads
 * it over a connection made in the constructor, and the queries are then forwarded to it. On
 * activation the window's apply button is tied either to the task's own button or to its apply
 * operation, and resigning unties it. followOwnButton() decides whether the window's button is
 * enabled, from the own button if there is one, else from applying_ and the task's busy state.
 */
#include "UtilityClassicTasks/KLDPluginTask.h"

#include <KLDCommonLib/KLDTransportConnection.h>
#include <objcruntime/Invocation.h>

#include <QAbstractButton>
#include <QEvent>
#include <QIcon>
#include <QWidget>

#include <utility>

#include "AppKit/BundleResources.h"
#include "UtilityClassicTasks/KLDTaskTransport.h"

namespace kldclassic {

KLDPluginTask::KLDPluginTask(std::shared_ptr<const kld::KLDTaskPlugins> plugins,
                             KLDPrinterConnectionProtocol* connection)
    : plugins_(std::move(plugins)),
      connection_(kld::KLDTransportConnection::connectionWithTransport(std::make_shared<KLDTaskTransport>(connection)))
{
}

// The filter is removed while the own button still exists, since releasing the task may destroy
// its view. The connection goes last because the task was loaded with it.
KLDPluginTask::~KLDPluginTask()
{
    if (applyButton_)
        applyButton_->disconnect(this);
    // The task's view, and its button with it, go with the task.
    if (ownButton_)
        ownButton_->removeEventFilter(this);
    ownButton_.clear();
    if (task_)
        task_->release();
    if (connection_)
        connection_->release();
}

QString KLDPluginTask::bundleName() const
{
    return task_ ? QString::fromStdString(task_->bundleName()) : QString();
}

bool KLDPluginTask::checkApplicability(CFDictionaryRef taskDescription)
{
    // Loading is tried once, even if it fails; later calls repeat the first answer whatever
    // description they bring.
    if (!asked_) {
        asked_ = true;
        const kld::KLDLoadedTask loaded = plugins_->loadTask(taskDescription, connection_);
        result_ = loaded.result;
        task_ = loaded.task;
    }
    return task_ != nullptr;
}

QString KLDPluginTask::taskName() const
{
    return task_ ? task_->taskName() : QString();
}

unsigned KLDPluginTask::taskGroup() const
{
    // Codes are unsigned here: a negative one lands under the unknown title.
    return task_ ? static_cast<unsigned>(task_->taskGroup()) : 0;
}

QImage KLDPluginTask::taskIcon() const
{
    const QIcon icon = task_ ? task_->taskIcon() : QIcon();
    if (icon.isNull())
        return {};
    // Picks the available size with the largest area, but asks for no less than 32 by 32: sizes 16
    // and 128 give 128, and 16 alone leaves 32.
    QSize size(32, 32);
    for (const QSize& available : icon.availableSizes())
        if (available.width() * available.height() > size.width() * size.height())
            size = available;
    return icon.pixmap(size).toImage();
}

QWidget* KLDPluginTask::taskView()
{
    return task_ ? task_->taskView() : nullptr;
}

QWidget* KLDPluginTask::firstKeyView()
{
    return task_ ? task_->firstKeyView() : nullptr;
}

QWidget* KLDPluginTask::lastKeyView()
{
    return task_ ? task_->lastKeyView() : nullptr;
}

bool KLDPluginTask::isHidden() const
{
    return task_ && task_->isHidden();
}

bool KLDPluginTask::isAdvanced() const
{
    return task_ && task_->isAdvanced();
}

bool KLDPluginTask::isChanged() const
{
    return task_ && task_->isChanged();
}

bool KLDPluginTask::isBusy() const
{
    return task_ && task_->isBusy();
}

bool KLDPluginTask::isUnhideKeySequence(const QString& sequence)
{
    return task_ && task_->isUnhideKeySequence(sequence);
}

void KLDPluginTask::taskWillBecameActive(QAbstractButton* applyButton)
{
    applyButton_ = applyButton;
    if (!task_)
        return;
    // The window is the object the task's notifications name, and the one
    // whose status changes it follows.
    task_->setUtilityWindowController(applyButton ? applyButton->window() : nullptr);
    task_->taskWillBecameActive(nullptr);
    if (!applyButton)
        return;
    const QString applyText = appkit::LocalizedString(QStringLiteral("Apply"), QStringLiteral("Localizable"),
                                                      objc::objc_bundleForClass(task_->getClass()));
    // The own button is recognized only by its text, the bundle's localized "Apply", and the first
    // match is taken. With no match ownButton_ stays null and clicks go to the task's apply
    // operation.
    if (QWidget* view = task_->taskView()) {
        for (QAbstractButton* button : view->findChildren<QAbstractButton*>()) {
            if (button->text() == applyText) {
                ownButton_ = button;
                break;
            }
        }
    }
    if (ownButton_) {
        ownButton_->hide();
        ownButton_->installEventFilter(this);
        applyButton->setText(ownButton_->text());
    }
    followOwnButton();
    connect(applyButton, &QAbstractButton::clicked, this, [this] { applyButtonClicked(); });
}

void KLDPluginTask::taskDidBecameActive()
{
    if (task_)
        task_->taskDidBecameActive();
    // Activation may have changed the task's state, so the button is set again.
    followOwnButton();
}

// Undoes the activation: the own button becomes visible in its view again, and the window's button
// loses its click connection, which would otherwise double on the next activation.
void KLDPluginTask::taskWillResignActive()
{
    if (task_)
        task_->taskWillResignActive();
    if (ownButton_) {
        ownButton_->removeEventFilter(this);
        ownButton_->show();
    }
    ownButton_.clear();
    if (applyButton_)
        applyButton_->disconnect(this);
    applyButton_.clear();
}

// False means there is no task or it does not respond to the selector. True says only that the
// message was sent, with the array's items as arguments in order.
bool KLDPluginTask::perform(const QString& selector, CFArrayRef arguments)
{
    if (!task_)
        return false;
    const objc::SEL name = objc::sel_registerName(selector.toUtf8().constData());
    if (!task_->respondsToSelector(name))
        return false;
    objc::Invocation invocation(name);
    const CFIndex count = arguments ? CFArrayGetCount(arguments) : 0;
    for (CFIndex i = 0; i < count; ++i)
        invocation.addValue(CFArrayGetValueAtIndex(arguments, i));
    invocation.invokeWithTarget(task_);
    return true;
}

bool KLDPluginTask::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ownButton_.data() && event->type() == QEvent::EnabledChange)
        followOwnButton();
    return QObject::eventFilter(watched, event);
}

// Without an own button, the window's button is enabled only while no apply started here is
// pending and the task is not busy.
void KLDPluginTask::followOwnButton()
{
    if (!applyButton_ || !task_)
        return;
    applyButton_->setEnabled(ownButton_ ? ownButton_->isEnabled() : !applying_ && !task_->isBusy());
}

void KLDPluginTask::applyButtonClicked()
{
    if (!task_)
        return;
    if (ownButton_) {
        // Clicking the hidden button runs the task's own handling; Qt ignores the click if that
        // button is disabled.
        ownButton_->click();
        return;
    }
    if (applying_)
        return;
    // Set before apply() is called, because the delegate may be answered from within it; set
    // afterwards, the flag would stay on and block further clicks.
    applying_ = true;
    followOwnButton();
    task_->apply(nullptr, this, nullptr);
}

// Ends the pending state whether or not the settings were applied, so the user can try again after
// a failure.
void KLDPluginTask::taskControllerDidApplySettings(kld::KLDTaskController*, bool, QWidget*, objc::Object*)
{
    applying_ = false;
    followOwnButton();
}

}  // namespace kldclassic
