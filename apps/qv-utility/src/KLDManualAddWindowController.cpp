/*
 * Asks for a device address in a dialog and adds the device it names to the data source. The typed
 * text passes through checkedURI and then KLDDeviceInfo::deviceInfoWithURI; a refusal at either
 * step shows a message in the dialog and leaves it open, while success closes it.
 */
#include "KLDManualAddWindowController.h"

#include <KLDCommonLib/KLDDeviceInfo.h>
#include <KLDCommonLib/KLDTransport.h>

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "KLDDeviceDataSource.h"

KLDManualAddWindowController::KLDManualAddWindowController(KLDDeviceDataSource* dataSource) : dataSource_(dataSource) {}

KLDManualAddWindowController::~KLDManualAddWindowController() = default;

// Returns the trimmed address as UTF-8, or none with the reason put in error when the caller
// passed one. The first check that fails decides the message, so text of nothing but spaces is
// reported as missing, not as invalid.
std::optional<std::string> KLDManualAddWindowController::checkedURI(const QString& typed, QString* error)
{
    const QByteArray uri = typed.trimmed().toUtf8();
    QString reason;
    // The size is counted in UTF-8 bytes, while the field's own limit counts UTF-16 units. An é is
    // one unit in the field and two bytes here, so text the field accepts can still be too long.
    if (uri.isEmpty())
        reason = QStringLiteral("Type the address of the device.");
    else if (static_cast<std::size_t>(uri.size()) > kMaximumURILength)
        reason = QStringLiteral("The device address is too long (at most %1 characters).").arg(kMaximumURILength);
    else if (!KLDTransport::isURISupported(uri.toStdString()))
        reason = QStringLiteral("The device address is not valid.");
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
        window_->setWindowTitle(QStringLiteral("Add Device"));
        auto* layout = new QVBoxLayout(window_.get());
        layout->addWidget(new QLabel(QStringLiteral("Device address:"), window_.get()));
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
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), window_.get());
        addButton_ = new QPushButton(QStringLiteral("Add"), window_.get());
        addButton_->setDefault(true);
        buttons->addWidget(cancel);
        buttons->addWidget(addButton_);
        layout->addLayout(buttons);
        QObject::connect(cancel, &QPushButton::clicked, window_.get(), [this] { closeWindow(); });
        QObject::connect(addButton_, &QPushButton::clicked, window_.get(), [this] { add(); });
    }
    // The dialog is built once and reused, so the last address and its error are cleared at each
    // showing.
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
    // The field does not exist until showWindow has run once.
    if (!field_)
        return false;
    QString reason;
    const std::optional<std::string> uri = checkedURI(field_->text(), &reason);
    std::optional<KLDDeviceInfo> device = uri ? KLDDeviceInfo::deviceInfoWithURI(*uri) : std::nullopt;
    // An address that passed checkedURI can still give no device. The reason is empty then, and
    // the general message stands in for it.
    if (!device) {
        error_->setText(reason.isEmpty() ? QStringLiteral("The device address is not valid.") : reason);
        error_->show();
        return false;
    }
    if (dataSource_)
        dataSource_->addDevices({*device});
    closeWindow();
    return true;
}
