/*
 * Takes a typed address through two gates before it reaches the device list. checkedURI() trims
 * and judges the text without touching the window, then add() has the device model build a device
 * from it. A failure at either gate shows a message and leaves the window open with the text still
 * in the field; success hands over the device and hides the window.
 */
#include "KLDWidgets/KLDManualAddWindowController.h"

#include <KLDCommonLib/KLDDeviceInfo.h>
#include <KLDCommonLib/KLDTransport.h>

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "KLDAddButtonRow.h"
#include "KLDLocalizedText.h"

namespace kld {

KLDManualAddWindowController::KLDManualAddWindowController(KLDDeviceListAccess list) : list_(std::move(list)) {}

KLDManualAddWindowController::~KLDManualAddWindowController() = default;

std::optional<std::string> KLDManualAddWindowController::checkedURI(const QString& typed, QString* error)
{
    // The limit counts UTF-8 bytes, while the field's own maximum counts UTF-16 units: 600 letters
    // "ü" fit the field but make 1200 bytes and are refused here.
    const QByteArray uri = typed.trimmed().toUtf8();
    QString reason;
    if (uri.isEmpty())
        reason = KLDLocalizedText("ManualAddNoAddressMessage");
    else if (static_cast<std::size_t>(uri.size()) > kMaximumURILength)
        reason = KLDLocalizedText("ManualAddAddressTooLongMessage")
                     .replace(QStringLiteral("%1"), QString::number(kMaximumURILength));
    else if (!KLDTransport::isURISupported(uri.toStdString()))
        reason = KLDLocalizedText("ManualAddInvalidAddressMessage");
    // An empty reason means that every check passed. `error` may be null when only the verdict
    // matters.
    if (!reason.isEmpty()) {
        if (error)
            *error = reason;
        return std::nullopt;
    }
    return uri.toStdString();
}

void KLDManualAddWindowController::showWindow(QWidget* parent)
{
    if (!window_) {
        window_ = std::make_unique<QDialog>(parent);
        window_->setWindowTitle(KLDLocalizedText("ManualAddWindowTitle"));
        auto* layout = new QVBoxLayout(window_.get());
        layout->addWidget(new QLabel(KLDLocalizedText("ManualAddAddressLabel"), window_.get()));
        field_ = new QLineEdit(window_.get());
        field_->setMaxLength(static_cast<int>(kMaximumURILength));
        field_->setPlaceholderText(QStringLiteral("socket://host:port/"));
        layout->addWidget(field_);
        error_ = new QLabel(window_.get());
        error_->setWordWrap(true);
        error_->hide();
        layout->addWidget(error_);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        addButton_ = KLDAppendCancelAndAddButtons(
            window_.get(), buttons, [this] { closeWindow(); }, [this] { add(); });
        layout->addLayout(buttons);
    }
    // The window is reused, so the last address and its error are cleared on every show.
    field_->clear();
    error_->clear();
    error_->hide();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void KLDManualAddWindowController::closeWindow()
{
    if (window_)
        window_->hide();
}

bool KLDManualAddWindowController::add()
{
    // Before the first showWindow() there is no field to read, so nothing is added.
    if (!field_)
        return false;
    QString reason;
    const std::optional<std::string> uri = checkedURI(field_->text(), &reason);
    // A URI that passed the check may still give no device. `reason` is empty then, and the
    // invalid-address message stands in for it.
    std::optional<KLDDeviceInfo> device = uri ? KLDDeviceInfo::deviceInfoWithURI(*uri) : std::nullopt;
    if (!device) {
        error_->setText(reason.isEmpty() ? KLDLocalizedText("ManualAddInvalidAddressMessage") : reason);
        error_->show();
        return false;
    }
    if (list_.add)
        list_.add({*device});
    closeWindow();
    return true;
}

}  // namespace kld
