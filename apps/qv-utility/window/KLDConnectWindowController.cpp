/*
 * Runs a small sheet with a message, a progress bar and an abort button over another window. The
 * caller sets the text and the abort action, then brackets the wait with beginSheetForWindow and
 * endSheet. The `shown_` flag ties the two together, so that a sheet is ended once for each time
 * it was begun.
 */
#include "KLDConnectWindowController.h"

#include <AppKit/BundleResources.h>
#include <AppKit/Sheet.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace kld::utility {

KLDConnectWindowController::KLDConnectWindowController() : window_(new QWidget)
{
    window_->setObjectName(QStringLiteral("KLDConnectWindow"));
    auto* layout = new QVBoxLayout(window_);
    message_ = new QLabel(window_);
    message_->setWordWrap(true);
    progress_ = new QProgressBar(window_);
    // A range of 0 to 1 keeps the bar still while no sheet runs.
    progress_->setRange(0, 1);
    progress_->setTextVisible(false);
    abort_ = new QPushButton(appkit::LocalizedString(QStringLiteral("AbortButtonTitle"), QStringLiteral("Localizable")),
                             window_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(abort_);
    layout->addWidget(message_);
    layout->addWidget(progress_);
    layout->addLayout(buttons);
    window_->setMinimumWidth(360);
    // The action is looked up at each click, so it can be set or replaced after construction; with
    // none set a click does nothing. The click itself does not end the sheet.
    QObject::connect(abort_, &QPushButton::clicked, [this] {
        if (abortAction_)
            abortAction_();
    });
}

KLDConnectWindowController::~KLDConnectWindowController()
{
    // The sheet is ended while its widget still exists, then the widget is deleted, which takes
    // its child widgets with it.
    endSheet();
    delete window_.data();
}

void KLDConnectWindowController::setMessage(const QString& message)
{
    message_->setText(message);
}

QString KLDConnectWindowController::message() const
{
    return message_->text();
}

void KLDConnectWindowController::setAbortAction(std::function<void()> action)
{
    abortAction_ = std::move(action);
}

void KLDConnectWindowController::setAbortEnabled(bool enabled)
{
    abort_->setEnabled(enabled);
}

bool KLDConnectWindowController::isAbortEnabled() const
{
    return abort_->isEnabled();
}

void KLDConnectWindowController::beginSheetForWindow(QWidget* window)
{
    // A range of 0 to 0 is the bar that runs without an end.
    progress_->setRange(0, 0);
    running_ = true;
    shown_ = true;
    appkit::BeginSheet(window_, window);
}

void KLDConnectWindowController::endSheet()
{
    progress_->setRange(0, 1);
    running_ = false;
    if (shown_ && window_) {
        // Cleared before the call, so a nested or repeated endSheet, such as the destructor's,
        // does not end the sheet twice.
        shown_ = false;
        appkit::EndSheet(window_);
    }
}

}  // namespace kld::utility
