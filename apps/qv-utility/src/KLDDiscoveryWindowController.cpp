/*
 * Shows a dialog that lists devices as a search finds them and adds the selected ones to the
 * device data source. Showing the window clears the last results and starts a new search, whose
 * finds come in through deviceFound; closing, cancelling or adding drops the search. Row n of
 * list_ stands for found_[n], so the two must be filled and cleared together.
 */
#include "KLDDiscoveryWindowController.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "KLDDeviceDataSource.h"

KLDDiscoveryWindowController::KLDDiscoveryWindowController(KLDDeviceDataSource* dataSource, Starter start,
                                                           std::function<void()> addManually)
    : dataSource_(dataSource), start_(std::move(start)), addManually_(std::move(addManually))
{
}

// The flag goes false before the search is dropped, so a find reported while discovery_ is being
// released no longer reaches this object.
KLDDiscoveryWindowController::~KLDDiscoveryWindowController()
{
    *alive_ = false;
    discovery_.reset();
}

void KLDDiscoveryWindowController::showWindow()
{
    if (!window_) {
        window_ = std::make_unique<QDialog>();
        window_->setWindowTitle(QStringLiteral("Add Devices"));
        auto* layout = new QVBoxLayout(window_.get());
        layout->addWidget(new QLabel(QStringLiteral("Devices found:"), window_.get()));
        list_ = new QListWidget(window_.get());
        list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
        layout->addWidget(list_, 1);
        auto* buttons = new QHBoxLayout;
        manualButton_ = new QPushButton(QStringLiteral("Add Manually..."), window_.get());
        buttons->addWidget(manualButton_);
        buttons->addStretch(1);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), window_.get());
        addButton_ = new QPushButton(QStringLiteral("Add"), window_.get());
        addButton_->setDefault(true);
        buttons->addWidget(cancel);
        buttons->addWidget(addButton_);
        layout->addLayout(buttons);
        QObject::connect(cancel, &QPushButton::clicked, window_.get(), [this] { closeWindow(); });
        QObject::connect(addButton_, &QPushButton::clicked, window_.get(), [this] { add(); });
        QObject::connect(manualButton_, &QPushButton::clicked, window_.get(), [this] {
            closeWindow();
            if (addManually_)
                addManually_();
        });
        QObject::connect(list_, &QListWidget::itemSelectionChanged, window_.get(), [this] { updateAddButton(); });
        // Escape and the title bar's close button reject the dialog without passing through
        // closeWindow, so the search is ended here for them.
        QObject::connect(window_.get(), &QDialog::rejected, window_.get(), [this] { discovery_.reset(); });
    }
    // The old search ends before the lists are cleared, so that its finds do not mix with the new
    // ones.
    discovery_.reset();
    found_.clear();
    list_->clear();
    updateAddButton();
    // The window is shown before the search starts because deviceFound drops finds while it is
    // hidden; a starter that reports at once would lose them.
    window_->show();
    window_->raise();
    window_->activateWindow();
    if (start_) {
        // The callback may outlive the controller. It holds the flag weakly and checks it before
        // it touches this.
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
    if (!list_)
        return;
    // Rows are turned into devices by position, and the copies are taken before the window closes.
    std::vector<KLDDeviceInfo> chosen;
    for (int row = 0; row < list_->count(); ++row) {
        if (list_->item(row)->isSelected())
            chosen.push_back(found_.at(static_cast<std::size_t>(row)));
    }
    if (chosen.empty())
        return;
    closeWindow();
    if (dataSource_)
        dataSource_->addDevices(chosen);
}

void KLDDiscoveryWindowController::deviceFound(const KLDDeviceInfo& device)
{
    // Finds are also dropped once found_ holds kMaximumDevices, which bounds the list however much
    // the search reports.
    if (!list_ || !window_->isVisible() || found_.size() >= kMaximumDevices)
        return;
    if (dataSource_ && dataSource_->indexOfDevice(device))
        return;
    // A search may report a device again; the second report adds no row.
    for (const KLDDeviceInfo& listed : found_) {
        if (listed.isEqual(device))
            return;
    }
    found_.push_back(device);
    const std::string name = device.name();
    const QString uri = QString::fromStdString(device.uri());
    list_->addItem(name.empty() ? uri : QStringLiteral("%1 (%2)").arg(QString::fromStdString(name), uri));
}

void KLDDiscoveryWindowController::updateAddButton()
{
    if (addButton_)
        addButton_->setEnabled(list_ && !list_->selectedItems().isEmpty());
}
