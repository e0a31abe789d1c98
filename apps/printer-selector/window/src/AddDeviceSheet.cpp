/*
 * Runs the sheet in which a user picks a printer, found by discovery or by a manual search, and
 * adds it to the saved ones or launches its utility. The sheet holds one panel at a time, USB or
 * TCP/IP; a new panel fills itself from the model's found-printer list and then follows the
 * reports the sheet passes on. Both panels share a row list in which AddIfNew refuses duplicates
 * and leaves out unsupported printers, and a change of rows ends in Reload, which also sets the
 * sheet's buttons. The panel owns the addresses, so the sheet's actions must finish with the
 * chosen one before End closes the panel.
 */
#include "SelectorWindow/AddDeviceSheet.h"

#include "SelectorWindow/FindIPDialog.h"
#include "SelectorWindow/Pictures.h"

#include <Tolvast/RendezvousPrinterAddress.h>
#include <Tolvast/USBPrinterAddress.h>

#include <AppKit/BundleResources.h>
#include <AppKit/Sheet.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace selector {

namespace {

QString SheetText(const char* key)
{
    return appkit::LocalizedString(QString::fromUtf8(key));
}

// A missing text becomes a null QString, which the table shows as an empty cell.
QString FromStd(const std::optional<std::string>& text)
{
    return text ? QString::fromStdString(*text) : QString();
}

// The host of a URL's authority ("scheme://host[:port]/...").
std::optional<std::string> HostOfURI(const std::optional<std::string>& uri)
{
    if (!uri)
        return std::nullopt;
    const std::size_t start = uri->find("://");
    if (start == std::string::npos)
        return std::nullopt;
    const std::size_t from = start + 3;
    const std::size_t end = uri->find_first_of(":/?", from);
    std::string host = uri->substr(from, end == std::string::npos ? std::string::npos : end - from);
    if (host.empty())
        return std::nullopt;
    return host;
}

// Lists the USB printers. Both the entries already found and later reports are filtered by
// connection type, so network printers never reach the rows; that is what lets objectValue cast a
// row's address to the USB class unchecked.
class USBPanel : public DiscoveryPanel {
public:
    explicit USBPanel(AddDeviceSheet& sheet)
        : DiscoveryPanel(sheet,
                         {{QStringLiteral("icon"), QStringLiteral("1"), QStringLiteral("2")},
                          {QString(), SheetText("eModelColumn"), SheetText("eSerialNumberColumn")}})
    {
        FoundPrinterList& found = sheet.Model().Found();
        std::vector<PrinterDict> usb;
        {
            // The lock covers just the copying. AddIfNew calls the supported service and reloads
            // the table, and neither should run while the found-printer list is locked.
            const auto lock = found.Lock();
            for (const PrinterDict& printer : found.Entries()) {
                if (printer.Text("ConnectionType") == "USB")
                    usb.push_back(printer);
            }
        }
        for (const PrinterDict& printer : usb)
            AddIfNew(std::make_unique<tolvast::USBPrinterAddress>(printer.get()));
    }

    void Report(bool found, const PrinterDict& printer) override
    {
        if (printer.Text("ConnectionType") != "USB")
            return;
        if (found) {
            AddIfNew(std::make_unique<tolvast::USBPrinterAddress>(printer.get()));
            return;
        }
        // A lost printer is matched by building a temporary address from its report and comparing
        // it with the rows, since the report carries no reference to the row. Rows hold no two
        // equal addresses, so the search stops at the first match.
        tolvast::USBPrinterAddress lost(printer.get());
        for (auto it = rows_.begin(); it != rows_.end(); ++it) {
            if (it->address->IsPrinterAddressEqual(&lost)) {
                rows_.erase(it);
                break;
            }
        }
        Reload();
    }

protected:
    QVariant objectValue(const QString& column, int row, int role) const override
    {
        if (row < 0 || row >= RowCount())
            return {};
        tolvast::PrinterAddress* address = rows_[static_cast<std::size_t>(row)].address.get();
        if (column == QLatin1String("icon"))
            return role == Qt::DecorationRole ? QVariant(ConnectionPicture(tolvast::kUSBAddressType)) : QVariant();
        if (role != Qt::DisplayRole)
            return {};
        if (column == QLatin1String("1"))
            return FromStd(address->GetPrinterModelDisplayString());
        if (column == QLatin1String("2"))
            return FromStd(static_cast<tolvast::USBPrinterAddress*>(address)->GetPrinterSerialNumber());
        return {};
    }
};

// Lists network printers from three sources: reports with an IP address and device ID, Bonjour
// services that must be resolved first, and the manual search. The rows hold TCP/IP addresses or
// Rendezvous addresses, which derive from them, so a cast to the TCP/IP class holds for any row.
class TCPIPPanel : public DiscoveryPanel {
public:
    explicit TCPIPPanel(AddDeviceSheet& sheet)
        : DiscoveryPanel(
              sheet,
              {{QStringLiteral("icon"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")},
               {QString(), SheetText("eNameColumn"), SheetText("eAddressColumn"), SheetText("eModelColumn")}})
    {
        // Shows the progress bar for as long as this panel is open; AboutToClose makes the
        // matching ThreadEnded call.
        sheet.ThreadBegan();
        FoundPrinterList& found = sheet.Model().Found();
        std::vector<PrinterDict> network;
        {
            const auto lock = found.Lock();
            for (const PrinterDict& printer : found.Entries())
                network.push_back(printer);
        }
        // Entries already found take the same path as live reports, so Bonjour ones are resolved
        // here too. Entries of other kinds, USB among them, drop out because Made returns null for
        // them.
        for (const PrinterDict& printer : network)
            Report(true, printer);
    }

    void Report(bool found, const PrinterDict& printer) override
    {
        const std::optional<std::string> type = printer.Text("ConnectionType");
        if (found) {
            if (type == "Rendezvous") {
                FoundBonjour(printer);
                return;
            }
            std::unique_ptr<tolvast::TCPIPPrinterAddress> address = Made(printer);
            // The two checks compare in opposite directions: Listed asks the new address about
            // each row, AddIfNew asks each row about the new address. A match either way keeps the
            // printer from being listed again.
            if (address && !Listed(address.get()))
                AddIfNew(std::move(address));
            return;
        }
        if (type == "Wendrel") {
            if (std::unique_ptr<tolvast::TCPIPPrinterAddress> lost = Made(printer)) {
                // Removal goes by IP address alone, so all rows at that address go, whatever their
                // device ID or kind.
                std::erase_if(rows_, [&lost](const Row& row) { return lost->IsIPAddressEqual(row.address.get()); });
                Reload();
            }
        }
        // A lost Bonjour service is recognised by the scheme of its device URI, not by its
        // connection type as a found one is.
        const std::optional<std::string> uri = printer.Text("DeviceURI");
        if (uri && (uri->starts_with("mdns://") || uri->starts_with("dnssd://")))
            LostBonjour(printer);
    }

    // May be called more than once: closed_ lets ThreadEnded run a single time. Resolutions go
    // first because their callbacks hold a pointer to this panel, which is deleted soon after.
    void AboutToClose() override
    {
        if (!closed_)
            sheet_.ThreadEnded();
        closed_ = true;
        // Resolutions still running are dropped with their printers.
        resolutions_.clear();
        holding_.clear();
        DiscoveryPanel::AboutToClose();
    }

    void ManualResult(std::unique_ptr<tolvast::TCPIPPrinterAddress> address)
    {
        // Read before the move, because AddIfNew takes ownership and destroys the address when it
        // is a duplicate.
        const std::optional<std::string> ip = address->GetPrinterIPString();
        // True means only that no equal row existed. A printer the model database does not support
        // also ends here, without a row.
        if (AddIfNew(std::move(address)))
            return;
        // Listed already: that row is chosen.
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            auto* listed = dynamic_cast<tolvast::TCPIPPrinterAddress*>(rows_[i].address.get());
            if (listed && listed->GetPrinterIPString() == ip) {
                table_->selectRow(static_cast<int>(i));
                return;
            }
        }
    }

protected:
    QVariant objectValue(const QString& column, int row, int role) const override
    {
        if (row < 0 || row >= RowCount())
            return {};
        // The cast relies on this panel adding nothing but TCP/IP addresses and their subclass.
        auto* address = static_cast<tolvast::TCPIPPrinterAddress*>(rows_[static_cast<std::size_t>(row)].address.get());
        if (column == QLatin1String("icon"))
            return role == Qt::DecorationRole ? QVariant(ConnectionPicture(address->GetPrinterAddressType()))
                                              : QVariant();
        if (role != Qt::DisplayRole)
            return {};
        if (column == QLatin1String("1"))
            return FromStd(address->GetPrinterNameDisplayString());
        if (column == QLatin1String("2")) {
            // The IPv4 address is preferred; a printer resolved to IPv6 alone shows that address
            // instead.
            const std::optional<std::string> ip = address->GetPrinterIPString();
            return FromStd(ip ? ip : address->IPv6Address());
        }
        if (column == QLatin1String("3"))
            return FromStd(address->GetPrinterModelDisplayString());
        return {};
    }

private:
    // A Bonjour printer waits unlisted until its service resolves.
    void FoundBonjour(const PrinterDict& printer)
    {
        auto bonjour = std::make_unique<tolvast::RendezvousPrinterAddress>(printer.get());
        const auto& services = sheet_.Services();
        // Printers already waiting in holding_ are not looked for here, so a second report of the
        // same service can be held as well; Resolved sorts that out through AddIfNew.
        if (!services.supported || !services.supported(bonjour.get()) || Listed(bonjour.get()))
            return;
        const std::optional<std::string> service = bonjour->GetPrinterRendezvousNameString();
        if (!service || !services.resolveLater)
            return;
        // The returned object must be kept, since destroying it drops the answer. The callback
        // comes later from the main run loop, never from inside this call, so it is in time to add
        // the printer to holding_ afterwards.
        if (auto resolution =
                services.resolveLater(*service, 2.0f, [this](const std::string& name, const BonjourResolution& found) {
                    Resolved(name, found);
                }))
            resolutions_.push_back(std::move(resolution));
        holding_.push_back(std::move(bonjour));
    }

    // Every waiting printer of the service takes its addresses and is listed
    // (once: the same printer held twice gives one row).
    void Resolved(const std::string& serviceName, const BonjourResolution& found)
    {
        std::vector<std::unique_ptr<tolvast::RendezvousPrinterAddress>> resolved;
        // Matching printers are moved out of holding_ before any is listed, so a second answer for
        // the same service finds none of them and adds nothing.
        for (auto it = holding_.begin(); it != holding_.end();) {
            if ((*it)->GetPrinterName() == serviceName) {
                resolved.push_back(std::move(*it));
                it = holding_.erase(it);
            } else {
                ++it;
            }
        }
        for (std::unique_ptr<tolvast::RendezvousPrinterAddress>& bonjour : resolved) {
            // The first address of each family is used. Without an IPv4 address the field is
            // cleared, and the address column falls back to IPv6.
            bonjour->SetPrinterAddress(found.ipv4.empty() ? std::nullopt
                                                          : std::optional<std::string>(found.ipv4.front()));
            if (!found.ipv6.empty())
                bonjour->SetIPv6Address(found.ipv6.front());
            AddIfNew(std::move(bonjour));
        }
        Reload();
    }

    // A Bonjour printer whose service went away stays listed as a TCP/IP
    // printer while its IP address answers for its device ID. The listed
    // row has its service resolved: it is found by service name and model.
    void LostBonjour(const PrinterDict& printer)
    {
        tolvast::RendezvousPrinterAddress lost(printer.get());
        const std::optional<std::string> service = lost.GetPrinterRendezvousNameString();
        const auto row = std::find_if(rows_.begin(), rows_.end(), [&](const Row& listed) {
            auto* bonjour = dynamic_cast<tolvast::RendezvousPrinterAddress*>(listed.address.get());
            return bonjour && service && bonjour->GetPrinterRendezvousNameString() == service &&
                bonjour->GetPrinterModel() == lost.GetPrinterModel();
        });
        if (row == rows_.end())
            return;
        // Copied out before the row is erased, as the address object goes with the row.
        const std::optional<std::string> ip =
            static_cast<tolvast::TCPIPPrinterAddress*>(row->address.get())->GetPrinterIPString();
        const auto& ask = sheet_.Services().askDeviceID;
        // Asks the printer directly and waits for the answer, up to a second. With no IPv4 address
        // there is nobody to ask, and the row simply goes.
        const std::optional<std::string> deviceID = ip && ask ? ask(*ip) : std::nullopt;
        // The old row must be gone before AddIfNew runs, or the replacement could be taken for a
        // duplicate of it.
        rows_.erase(row);
        if (deviceID && !deviceID->empty())
            AddIfNew(std::make_unique<tolvast::TCPIPPrinterAddress>(*ip, *deviceID));
        Reload();
    }

    // The address of a sweep's or the network browser's printer.
    static std::unique_ptr<tolvast::TCPIPPrinterAddress> Made(const PrinterDict& printer)
    {
        const std::optional<std::string> type = printer.Text("ConnectionType");
        const std::optional<std::string> deviceID = printer.Text("DeviceID");
        std::optional<std::string> ip;
        // The two kinds carry the IP address differently: one as its own entry, the other as the
        // host of its device URI. For any other kind ip stays empty and the result is null, which
        // callers treat as a printer to ignore.
        if (type == "Wendrel")
            ip = printer.Text("IPAddress");
        else if (type == "QVWendrel")
            ip = HostOfURI(printer.Text("DeviceURI"));
        if (!ip || !deviceID)
            return nullptr;
        return std::make_unique<tolvast::TCPIPPrinterAddress>(*ip, *deviceID);
    }
    bool Listed(tolvast::PrinterAddress* address) const
    {
        for (const Row& row : rows_) {
            if (address->IsPrinterAddressEqual(row.address.get()))
                return true;
        }
        return false;
    }
    bool closed_ = false;
    // Bonjour printers waiting for their service to resolve; they are not rows yet and cannot be
    // selected.
    std::vector<std::unique_ptr<tolvast::RendezvousPrinterAddress>> holding_;
    // Owns the resolutions started by FoundBonjour, finished ones included, until the panel
    // closes. Clearing it cancels those still running.
    std::vector<std::unique_ptr<PendingResolution>> resolutions_;
};

}  // namespace

DiscoveryPanel::DiscoveryPanel(AddDeviceSheet& sheet, appkit::TableColumns columns) : sheet_(sheet)
{
    // The panel is both the model's data source and its parent; the destructor explains why it is
    // still deleted by hand.
    model_ = new appkit::TableModel(this, std::move(columns), this);
    table_ = new QTableView;
    table_->setObjectName(QStringLiteral("deviceTable"));
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->setColumnWidth(0, 28);
    table_->horizontalHeader()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);
    // Must follow setModel, which gives the table a new selection model; a connection made earlier
    // would be to the wrong object.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SelectionChanged(); });
}

// The signal is cut first, so that taking the model away cannot call SelectionChanged on a
// half-destroyed panel. The model is deleted here rather than left to QObject's child cleanup,
// which runs after the rows it reads through this panel are gone.
DiscoveryPanel::~DiscoveryPanel()
{
    disconnect(table_->selectionModel(), nullptr, this, nullptr);
    table_->setModel(nullptr);
    delete model_;
}

// Emptying the rows and reloading leaves no valid selection, so SelectionChanged also turns the
// sheet's buttons off.
void DiscoveryPanel::AboutToClose()
{
    rows_.clear();
    Reload();
}

// Returns a borrowed pointer, valid until its row is removed or the panel closes. The range check
// matters because the table can still hold a selection for a row that rows_ has already lost.
tolvast::PrinterAddress* DiscoveryPanel::SelectedAddress() const
{
    const QModelIndexList selected = table_->selectionModel()->selectedRows();
    if (selected.isEmpty() || selected.first().row() >= RowCount())
        return nullptr;
    return rows_[static_cast<std::size_t>(selected.first().row())].address.get();
}

// Returns false only for a duplicate. An unsupported address, or a sheet without the supported
// service, gives true although no row is added, so callers must not read true as "listed". The
// address is consumed in all cases.
bool DiscoveryPanel::AddIfNew(std::unique_ptr<tolvast::PrinterAddress> address)
{
    for (const Row& row : rows_) {
        if (row.address->IsPrinterAddressEqual(address.get()))
            return false;
    }
    const auto& supported = sheet_.Services().supported;
    if (supported && supported(address.get())) {
        // The launcher starts empty and is made when the row is first selected.
        rows_.push_back({std::move(address), nullptr});
        Reload();
    }
    return true;
}

// Reloading forgets the selection: the same address is chosen again.
void DiscoveryPanel::Reload()
{
    // Addresses are held by unique_ptr, so growth of rows_ moves the pointers but not the objects,
    // and comparing by pointer stays valid across an insertion.
    tolvast::PrinterAddress* selected = SelectedAddress();
    model_->reloadData();
    for (std::size_t i = 0; selected && i < rows_.size(); ++i) {
        if (rows_[i].address.get() == selected)
            table_->selectRow(static_cast<int>(i));
    }
    // Called directly so that the buttons are right even if the reload cleared the selection
    // without a selectionChanged signal.
    SelectionChanged();
}

void DiscoveryPanel::SelectionChanged()
{
    const QModelIndexList selected = table_->selectionModel()->selectedRows();
    if (selected.isEmpty() || selected.first().row() >= RowCount()) {
        sheet_.SetLaunchButtonState(false);
        sheet_.SetAddButtonState(false);
        return;
    }
    Row& row = rows_[static_cast<std::size_t>(selected.first().row())];
    // The search for the printer's utility is made once per row and kept, so selecting the row
    // again costs nothing.
    if (!row.launcher) {
        row.launcher =
            std::make_unique<UtilityLauncher>(sheet_.Services().utilityName, sheet_.Services().ownBundlePath);
        row.launcher->Prepare(row.address.get());
    }
    // Add needs just a selected row; Launch Utility also needs a utility to have been found for
    // the printer.
    sheet_.SetLaunchButtonState(row.launcher->found());
    sheet_.SetAddButtonState(true);
}

AddDeviceSheet::AddDeviceSheet(SelectorModel& model, SavedPrinterStore& saved, const WindowServices& services,
                               std::function<void()> listChanged, QWidget* parent)
    : QWidget(parent), model_(model), saved_(saved), services_(services), listChanged_(std::move(listChanged))
{
    setObjectName(QStringLiteral("AddDevicePanel"));
    setWindowTitle(SheetText("Add a printer"));
    kinds_ = new QComboBox;
    kinds_->setObjectName(QStringLiteral("connectionType"));
    // Each entry carries its Kind as item data, so SelectKind finds the entry by value and does
    // not depend on the order of the box.
    kinds_->addItem(SheetText("TCP/IP"), int(kTCPIP));
    kinds_->addItem(SheetText("USB"), int(kUSB));
    kinds_->setCurrentIndex(1);
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("progress"));
    // An equal minimum and maximum of 0 makes Qt show a busy indicator instead of a percentage.
    progress_->setRange(0, 0);
    progress_->setMaximumWidth(80);
    progress_->hide();
    addButton_ = new QPushButton(SheetText("Add"));
    cancelButton_ = new QPushButton(SheetText("Cancel"));
    launchButton_ = new QPushButton(SheetText("Launch Utility"));
    findButton_ = new QPushButton(SheetText("Find..."));
    addButton_->setObjectName(QStringLiteral("addButton"));
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    launchButton_->setObjectName(QStringLiteral("launchUtilityButton"));
    findButton_->setObjectName(QStringLiteral("findButton"));
    addButton_->setDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(kinds_);
    top->addStretch();
    top->addWidget(findButton_);
    placeholder_ = new QVBoxLayout;
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(progress_);
    buttons->addStretch();
    buttons->addWidget(launchButton_);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(addButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(placeholder_, 1);
    layout->addLayout(buttons);
    setMinimumSize(560, 340);

    // The activated signal comes from the user's choice alone, so the setCurrentIndex call in
    // SelectKind does not lead back here.
    connect(kinds_, &QComboBox::activated, this,
            [this](int index) { SelectKind(static_cast<Kind>(kinds_->itemData(index).toInt())); });
    connect(addButton_, &QPushButton::clicked, this, [this] { AddPressed(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { CancelPressed(); });
    connect(launchButton_, &QPushButton::clicked, this, [this] { LaunchUtilityPressed(); });
    connect(findButton_, &QPushButton::clicked, this, [this] { FindPressed(); });

    // The buttons must exist by now: building a panel can add rows, which sets the button states
    // through the sheet.
    SetAddButtonState(false);
    SetLaunchButtonState(false);
    kind_ = kTCPIP;  // differs, so that USB is installed
    SelectKind(kUSB);
}

// Closes the panel while the sheet's members still exist. Left to QWidget's destructor, the panel
// would be deleted after them.
AddDeviceSheet::~AddDeviceSheet()
{
    ClosePanel();
}

void AddDeviceSheet::SelectKind(Kind kind)
{
    if (kind == kind_)
        return;
    // The old panel closes before the new one is built, because its ThreadEnded call clears the
    // whole count and would hide the progress bar a new TCP/IP panel had just shown.
    ClosePanel();
    kind_ = kind;
    kinds_->setCurrentIndex(kinds_->findData(int(kind)));
    if (kind == kTCPIP)
        panel_ = new TCPIPPanel(*this);
    else
        panel_ = new USBPanel(*this);
    placeholder_->addWidget(panel_);
    findButton_->setEnabled(kind == kTCPIP);
    findButton_->setVisible(kind == kTCPIP);
    // The focus chain is rebuilt because the table is new: kind box, Find (TCP/IP only), table,
    // Launch Utility, Cancel, Add. It comes after addWidget, as Qt needs both widgets of a pair in
    // the same window.
    setTabOrder(kinds_, kind == kTCPIP ? static_cast<QWidget*>(findButton_) : panel_->Table());
    if (kind == kTCPIP)
        setTabOrder(findButton_, panel_->Table());
    setTabOrder(panel_->Table(), launchButton_);
    setTabOrder(launchButton_, cancelButton_);
    setTabOrder(cancelButton_, addButton_);
}

// AboutToClose must come before the deletion, so that pending resolutions are dropped and the
// progress bar is stopped. Does nothing when no panel is open, so End and the destructor can both
// call it.
void AddDeviceSheet::ClosePanel()
{
    if (!panel_)
        return;
    panel_->AboutToClose();
    placeholder_->removeWidget(panel_);
    delete panel_;
    panel_ = nullptr;
    SetAddButtonState(false);
    SetLaunchButtonState(false);
}

void AddDeviceSheet::PrinterReport(bool found, const PrinterDict& printer)
{
    // Without a panel the report is dropped here; a panel opened later reads the model's
    // found-printer list instead.
    if (panel_)
        panel_->Report(found, printer);
}

void AddDeviceSheet::ThreadBegan()
{
    if (++working_ == 1)
        progress_->show();
}

// One end clears the whole count: after two beginnings a single end leaves working_ at 0 and the
// bar hidden, and the next beginning shows it again.
void AddDeviceSheet::ThreadEnded()
{
    progress_->hide();
    working_ = 0;
}

bool AddDeviceSheet::Animating() const
{
    // isHidden tells whether the bar itself was hidden, so the answer holds even while the sheet
    // is not on screen, where isVisible would be false.
    return !progress_->isHidden();
}

void AddDeviceSheet::SetAddButtonState(bool on)
{
    addButton_->setEnabled(on);
}

void AddDeviceSheet::SetLaunchButtonState(bool on)
{
    launchButton_->setEnabled(on);
}

// Destroys the panel and with it any address got from SelectedAddress, so callers use such an
// address before this call. A sheet that is not attached to its parent is just hidden.
void AddDeviceSheet::End()
{
    ClosePanel();
    if (appkit::AttachedSheet(parentWidget()) == this)
        appkit::EndSheet(this, 0);
    else
        hide();
}

void AddDeviceSheet::AddPressed()
{
    tolvast::PrinterAddress* address = panel_ ? panel_->SelectedAddress() : nullptr;
    if (!address)
        return;
    // Saved entries are text; each is turned back into an address so that the comparison goes by
    // printer and not by spelling. Empty entries and those that give no address are passed over.
    for (const std::optional<std::string>& entry : saved_.Read()) {
        if (!entry)
            continue;
        std::unique_ptr<tolvast::PrinterAddress> saved(
            tolvast::PrinterAddress::CreatePrinterAddressFromString(entry->c_str(), nullptr));
        if (saved && address->IsPrinterAddressEqual(saved.get())) {
            // Already saved: the saved entry and its row take this one's facts.
            model_.List().UpdatePrinterAddress(address);
            if (listChanged_)
                listChanged_();
            End();
            return;
        }
    }
    const std::string text = address->GetPrinterAddressAsString();
    saved_.Append(text);
    std::optional<std::string> uri;
    if (address->GetPrinterAddressType() == tolvast::kRendezvousAddressType)
        uri = static_cast<tolvast::RendezvousPrinterAddress*>(address)->GetPrinterURI();
    // The list gets a new address built from the saved text, since the selected one belongs to the
    // panel and dies in End. A Bonjour printer's URI is handed over separately; other kinds pass
    // null.
    std::unique_ptr<tolvast::PrinterAddress> added(
        tolvast::PrinterAddress::CreatePrinterAddressFromString(text.c_str(), uri ? uri->c_str() : nullptr));
    if (added) {
        model_.List().AddSavedPrinter(std::move(added));
        if (listChanged_)
            listChanged_();
    }
    End();
}

void AddDeviceSheet::LaunchUtilityPressed()
{
    tolvast::PrinterAddress* address = panel_ ? panel_->SelectedAddress() : nullptr;
    if (!address)
        return;
    UtilityLauncher launcher(services_.utilityName, services_.ownBundlePath);
    // Launching comes before End, which destroys the address, and ending the application comes
    // last.
    launcher.Launch(address, std::nullopt);
    End();
    if (services_.terminate)
        services_.terminate();
}

void AddDeviceSheet::CancelPressed()
{
    End();
}

void AddDeviceSheet::FindPressed()
{
    FindIPDialog dialog(
        services_.askDeviceID,
        [this](std::unique_ptr<tolvast::TCPIPPrinterAddress> found) { ManualPrinterFound(std::move(found)); }, this);
    // exec runs its own event loop, so the sheet keeps working meanwhile; the button stays off
    // until the dialog returns.
    findButton_->setEnabled(false);
    dialog.exec();
    findButton_->setEnabled(true);
}

void AddDeviceSheet::ManualPrinterFound(std::unique_ptr<tolvast::TCPIPPrinterAddress> address)
{
    // The cast gives null when the USB panel is open or there is no panel, and the found address
    // is then discarded.
    if (auto* panel = dynamic_cast<TCPIPPanel*>(panel_))
        panel->ManualResult(std::move(address));
}

}  // namespace selector
