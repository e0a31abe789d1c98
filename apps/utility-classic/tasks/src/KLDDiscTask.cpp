/*
 * Puts the disc printing page into the utility window and lets the window's apply button act for
 * the page's own. checkApplicability() makes the page, and until then there is no view to show.
 * While the task is active the page's button is hidden but still decides the text and enabled
 * state, which an event filter copies over. Resigning removes the filter and the click connection
 * again.
 */
#include "UtilityClassicTasks/KLDDiscTask.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPushButton>
#include <QVariantMap>

#include "DiscTask/KLDDiscPrintingSettingsTaskController.h"
#include "DiscTask/KLDTaskConfiguration.h"
#include "UtilityClassicTasks/KLDDiscTaskConnection.h"

namespace kldclassic {

KLDDiscTask::KLDDiscTask(KLDPrinterConnectionProtocol* connection)
    : connection_(std::make_unique<KLDDiscTaskConnection>(connection))
{
}

KLDDiscTask::~KLDDiscTask()
{
    // Runs before connection_ is destroyed, which the page holds as a raw pointer. If the page was
    // already deleted elsewhere, the QPointer is null and nothing happens.
    delete page_.data();
}

disctask::KLDDiscPrintingSettingsTaskController* KLDDiscTask::page() const
{
    return page_.data();
}

bool KLDDiscTask::checkApplicability(CFDictionaryRef taskDescription)
{
    // The page is made once; a later description has no effect while it exists.
    if (!page_)
        page_ = new disctask::KLDDiscPrintingSettingsTaskController(
            connection_.get(), disctask::VariantFromPropertyList(taskDescription).toMap());
    return true;
}

QString KLDDiscTask::taskName() const
{
    return page_ ? page_->taskName() : QString();
}

unsigned KLDDiscTask::taskGroup() const
{
    return static_cast<unsigned>(disctask::KLDDiscPrintingSettingsTaskController::taskGroup());
}

QWidget* KLDDiscTask::taskView()
{
    return page_.data();
}

QWidget* KLDDiscTask::firstKeyView()
{
    return page_ ? page_->firstKeyView() : nullptr;
}

QWidget* KLDDiscTask::lastKeyView()
{
    return page_ ? page_->lastKeyView() : nullptr;
}

bool KLDDiscTask::isChanged() const
{
    return page_ && page_->isChanged();
}

bool KLDDiscTask::isBusy() const
{
    return page_ && page_->isTransferring();
}

void KLDDiscTask::taskWillBecameActive(QAbstractButton* applyButton)
{
    applyButton_ = applyButton;
    if (!page_ || !applyButton)
        return;
    // The window's button stands for the page's own.
    QPushButton* own = page_->applyButton();
    own->hide();
    own->installEventFilter(this);
    applyButton->setText(own->text());
    applyButton->setEnabled(own->isEnabled());
    connect(applyButton, &QAbstractButton::clicked, this, [this] {
        if (page_)
            page_->apply();
    });
}

void KLDDiscTask::taskDidBecameActive()
{
    if (page_)
        page_->taskDidBecameActive();
}

void KLDDiscTask::taskWillResignActive()
{
    if (page_) {
        page_->taskWillResignActive();
        page_->applyButton()->removeEventFilter(this);
    }
    // Without this, each activation would add another click connection and one click would apply
    // several times.
    if (applyButton_)
        applyButton_->disconnect(this);
    applyButton_.clear();
}

bool KLDDiscTask::eventFilter(QObject* watched, QEvent* event)
{
    // Only the enabled state is followed here; the text was copied once on activation.
    if (page_ && applyButton_ && watched == page_->applyButton() && event->type() == QEvent::EnabledChange)
        applyButton_->setEnabled(page_->applyButton()->isEnabled());
    return QObject::eventFilter(watched, event);
}

}  // namespace kldclassic
