/*
 * Runs a discovery for as long as its window shows and offers what it finds for adding. The
 * starter's answer, held in discovery_, keeps the search going; letting go of it ends the search.
 * Finds pass through deviceFound(), which drops unwanted ones and keeps found_ and the rows in
 * step, and add() relies on that to turn selected rows back into devices.
 */
#include "KLDWidgets/KLDDiscoveryWindowController.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "KLDAddButtonRow.h"
#include "KLDLocalizedText.h"

namespace kld {

KLDDiscoveryWindowController::KLDDiscoveryWindowController(KLDDeviceListAccess list, Starter start,
                                                           std::function<void()> addManually)
    : list_(std::move(list)), start_(std::move(start)), addManually_(std::move(addManually))
{
}

// The flag falls before the discovery is let go, so a find delivered during the teardown is
// ignored.
KLDDiscoveryWindowController::~KLDDiscoveryWindowController()
{
    *alive_ = false;
    discovery_.reset();
}

void KLDDiscoveryWindowController::showWindow()
{
    // Built on the first show and reused afterwards; until then the widget pointers are null,
    // which the other methods check for.
    if (!window_) {
        window_ = std::make_unique<QDialog>();
        window_->setWindowTitle(KLDLocalizedText("DiscoveryWindowTitle"));
        auto* layout = new QVBoxLayout(window_.get());
        layout->addWidget(new QLabel(KLDLocalizedText("DiscoveryWindowFoundLabel"), window_.get()));
        deviceList_ = new QListWidget(window_.get());
        deviceList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
        layout->addWidget(deviceList_, 1);
        auto* buttons = new QHBoxLayout;
        manualButton_ = new QPushButton(KLDLocalizedText("DiscoveryWindowAddManuallyButtonTitle"), window_.get());
        buttons->addWidget(manualButton_);
        buttons->addStretch(1);
        addButton_ = KLDAppendCancelAndAddButtons(
            window_.get(), buttons, [this] { closeWindow(); }, [this] { add(); });
        layout->addLayout(buttons);
        QObject::connect(manualButton_, &QPushButton::clicked, window_.get(), [this] {
            closeWindow();
            if (addManually_)
                addManually_();
        });
        QObject::connect(deviceList_, &QListWidget::itemSelectionChanged, window_.get(), [this] { updateAddButton(); });
        // Escape and the title bar's close button bypass closeWindow(), so the discovery is
        // stopped here too.
        QObject::connect(window_.get(), &QDialog::rejected, window_.get(), [this] { discovery_.reset(); });
    }
    // An earlier discovery ends before the list is emptied, so showing the window again starts
    // from nothing.
    discovery_.reset();
    found_.clear();
    deviceList_->clear();
    updateAddButton();
    window_->show();
    window_->raise();
    window_->activateWindow();
    // Started only once the window is visible: deviceFound() ignores finds for a hidden window,
    // and a starter may report some before it returns.
    if (start_) {
        std::weak_ptr<bool> alive = alive_;
        discovery_ = start_([this, alive](const KLDDeviceInfo& device) {
            if (auto living = alive.lock(); living && *living)
                deviceFound(device);
        });
    }
}

void KLDDiscoveryWindowController::closeWindow()
{
    discovery_.reset();
    if (window_)
        window_->hide();
}

void KLDDiscoveryWindowController::add()
{
    if (!deviceList_)
        return;
    // Copies, taken by row number: row 2 of the list is found_[2].
    std::vector<KLDDeviceInfo> chosen;
    for (int row = 0; row < deviceList_->count(); ++row) {
        if (deviceList_->item(row)->isSelected())
            chosen.push_back(found_.at(static_cast<std::size_t>(row)));
    }
    if (chosen.empty())
        return;
    closeWindow();
    if (list_.add)
        list_.add(chosen);
}

void KLDDiscoveryWindowController::deviceFound(const KLDDeviceInfo& device)
{
    // Finds past the limit are dropped, not swapped for older ones.
    if (!deviceList_ || !window_->isVisible() || found_.size() >= kMaximumDevices)
        return;
    if (list_.holds && list_.holds(device))
        return;
    for (const KLDDeviceInfo& listed : found_) {
        if (listed.isEqual(device))
            return;
    }
    found_.push_back(device);
    const std::string name = device.name();
    const QString uri = QString::fromStdString(device.uri());
    deviceList_->addItem(name.empty() ? uri : QStringLiteral("%1 (%2)").arg(QString::fromStdString(name), uri));
}

void KLDDiscoveryWindowController::updateAddButton()
{
    if (addButton_)
        addButton_->setEnabled(deviceList_ && !deviceList_->selectedItems().isEmpty());
}

}  // namespace kld
