/*
 * Builds the printer selector's window and handles its actions: a table of printers beside a
 * details pane, with buttons below. The table asks numberOfRows and objectValue, which read the
 * model's list directly, so QueueListArrived, SetFilter and DeletePressed reload the table after
 * changing that list. Selecting a row runs Fill(true) to set up the whole pane, while printer
 * reports that change something run Fill(false), a lighter refresh. Launching hands the row's
 * address to a UtilityLauncher and then asks services_ to terminate the application. The callbacks
 * in services_ may be empty and are tested before each call.
 */
#include "SelectorWindow/MainWindow.h"

#include "SelectorWindow/AddDeviceSheet.h"
#include "SelectorWindow/LoadingOverlay.h"
#include "SelectorWindow/Pictures.h"

#include <Tolvast/RendezvousPrinterAddress.h>
#include <Tolvast/TCPIPPrinterAddress.h>

#include <AppKit/BundleResources.h>
#include <AppKit/CFQtString.h>
#include <AppKit/Menu.h>
#include <AppKit/NSWindow.h>
#include <AppKit/NSWorkspace.h>
#include <AppKit/Sheet.h>

#include <QCloseEvent>
#include <QShowEvent>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedLayout>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFString.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace selector {

namespace {

constexpr int kValueWidth = 240;

QString Text(const char* key)
{
    return appkit::LocalizedString(QString::fromUtf8(key));
}

// The application's name as its bundle gives it.
QString ApplicationName()
{
    QString name = appkit::LocalizedString(QStringLiteral("CFBundleName"), QStringLiteral("InfoPlist"));
    // Getting the key itself back means that there was no translation, so the name is read from
    // the bundle's information dictionary instead.
    if (name == QLatin1String("CFBundleName")) {
        CFBundleRef bundle = CFBundleGetMainBundle();
        const void* value = bundle ? CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("CFBundleName")) : nullptr;
        // The dictionary can hold values of other types, so the type is checked before the cast.
        // Anything but a string leaves the name empty and leads to the fixed name below.
        name = value && CFGetTypeID(value) == CFStringGetTypeID() ? appkit::ToQString(static_cast<CFStringRef>(value))
                                                                  : QString();
    }
    return name.isEmpty() ? Text("QV Printer Selector") : name;
}

QLabel* ValueField(const char* name)
{
    auto* field = new QLabel;
    field->setObjectName(QString::fromLatin1(name));
    field->setFixedWidth(kValueWidth);
    // Printer names come from outside; as plain text, characters such as "<" are shown and not
    // taken for markup.
    field->setTextFormat(Qt::PlainText);
    return field;
}

QLabel* TitleField(const char* name)
{
    auto* title = new QLabel;
    title->setObjectName(QString::fromLatin1(name));
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return title;
}

}  // namespace

MainWindow::MainWindow(SelectorModel& model, SavedPrinterStore& saved, WindowServices services, QWidget* parent)
    : QWidget(parent), model_(model), saved_(saved), services_(std::move(services))
{
    setObjectName(QStringLiteral("SelectPrinterMainWindow"));
    setWindowTitle(Text("QV Printer Selector"));

    // The first list holds the column identifiers that objectValue compares against, the second
    // the headings. Changing an identifier here means changing it there too.
    tableModel_ =
        new appkit::TableModel(this,
                               {{QStringLiteral("io_icon"), QStringLiteral("q_indicator"), QStringLiteral("1")},
                                {QString(), QString(), Text("Printer")}},
                               this);
    table_ = new QTableView;
    table_->setObjectName(QStringLiteral("printerTable"));
    table_->setModel(tableModel_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->setShowGrid(false);
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setColumnWidth(0, 28);
    table_->setColumnWidth(1, 28);
    table_->setMinimumWidth(300);

    // The overlay lies over the table until the first print-queue list.
    auto* tableArea = new QWidget;
    auto* stack = new QStackedLayout(tableArea);
    // StackAll keeps both widgets visible; the current one is raised to the top, which is why the
    // overlay is made current below.
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->addWidget(table_);
    overlay_ = new LoadingOverlay;
    stack->addWidget(overlay_);
    stack->setCurrentWidget(overlay_);

    picture_ = new QLabel;
    picture_->setObjectName(QStringLiteral("picture"));
    picture_->setFixedSize(72, 72);
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setFocusPolicy(Qt::NoFocus);

    nameTitle_ = TitleField("nameTitle");
    kindTitle_ = TitleField("kindTitle");
    addressTitle_ = TitleField("addressTitle");
    utilityTitle_ = TitleField("utilityTitle");
    availableTitle_ = TitleField("availableTitle");
    nameField_ = ValueField("nameField");
    kindField_ = ValueField("kindField");
    addressField_ = ValueField("addressField");
    utilityField_ = ValueField("utilityField");
    availableField_ = ValueField("availableField");
    // The address title gets no text here, because Fill chooses it by the kind of address.
    nameTitle_->setText(Text("eNamePrompt"));
    kindTitle_->setText(Text("eKindPrompt"));
    utilityTitle_->setText(Text("eUtilityPrompt"));
    availableTitle_->setText(Text("eAvailablePrompt"));
    messageField_ = new QLabel;
    messageField_->setObjectName(QStringLiteral("messageField"));
    messageField_->setWordWrap(true);

    auto* details = new QGroupBox;
    details->setObjectName(QStringLiteral("details"));
    details->setFocusPolicy(Qt::NoFocus);
    auto* form = new QFormLayout;
    form->addRow(nameTitle_, nameField_);
    form->addRow(kindTitle_, kindField_);
    form->addRow(addressTitle_, addressField_);
    form->addRow(utilityTitle_, utilityField_);
    form->addRow(availableTitle_, availableField_);
    auto* detailsLayout = new QVBoxLayout(details);
    detailsLayout->addWidget(picture_, 0, Qt::AlignHCenter);
    detailsLayout->addLayout(form);
    detailsLayout->addWidget(messageField_);
    // As wide whatever it shows (the table beside it keeps its width): room
    // for the longest title the address row takes.
    int titleWidth = 0;
    // The address row's title changes with the printer, so every candidate is measured, not just
    // the one on show.
    for (const char* key : {"eNamePrompt", "eKindPrompt", "eSerialNumberPrompt", "eIPAddressPrompt", "eZonePrompt",
                            "eUtilityPrompt", "eAvailablePrompt"})
        titleWidth = std::max(titleWidth, addressTitle_->fontMetrics().horizontalAdvance(Text(key)));
    for (QLabel* title : {nameTitle_, kindTitle_, addressTitle_, utilityTitle_, availableTitle_})
        title->setMinimumWidth(titleWidth);
    // The width is fixed from the size hint while the titles still hold their texts; after
    // Blank(true) below they would be empty.
    details->setFixedWidth(details->sizeHint().width());
    detailsLayout->addStretch();

    addButton_ = new QPushButton(Text("Add"));
    deleteButton_ = new QPushButton(Text("Delete"));
    launchButton_ = new QPushButton(Text("Launch"));
    settingsButton_ = new QPushButton(Text("Settings"));
    addButton_->setObjectName(QStringLiteral("addButton"));
    deleteButton_->setObjectName(QStringLiteral("deleteButton"));
    launchButton_->setObjectName(QStringLiteral("launchButton"));
    settingsButton_->setObjectName(QStringLiteral("settingsButton"));
    launchButton_->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addButton_);
    buttons->addWidget(deleteButton_);
    buttons->addStretch();
    buttons->addWidget(settingsButton_);
    buttons->addWidget(launchButton_);
    auto* top = new QHBoxLayout;
    top->addWidget(tableArea, 1);
    top->addWidget(details);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    menuBar_ = new QMenuBar(this);
    layout->setMenuBar(menuBar_);
    PrepareMainMenu();
    // The frame the window has until one is kept (restored once it shows:
    // only then does it have its frame around it).
    resize(820, 420);

    // setModel created this selection model, so the connection has to come after it.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { Fill(true); });
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // A double click acts as the Launch button and respects its state, so a printer that
        // cannot be launched ignores it.
        if (index.row() >= 0 && launchButton_->isEnabled())
            LaunchPressed();
    });
    connect(addButton_, &QPushButton::clicked, this, [this] { AddPressed(); });
    connect(deleteButton_, &QPushButton::clicked, this, [this] { DeletePressed(); });
    connect(launchButton_, &QPushButton::clicked, this, [this] { LaunchPressed(); });
    connect(settingsButton_, &QPushButton::clicked, this, [this] { SettingsPressed(); });

    // Must follow the setting of the titles: Blank(true) stores their texts in titles_ before
    // clearing them, and Blank(false) restores them from there.
    Blank(true);
    ShowPicture(nullptr);
}

// The table goes with the widget's children, after this object: it must no
// longer ask this object for rows nor report its selection here.
MainWindow::~MainWindow()
{
    disconnect(table_->selectionModel(), nullptr, this, nullptr);
    table_->setModel(nullptr);
    // Safe order matters here: the view has let go of the model by now, so nothing refers to it
    // when it is deleted.
    delete tableModel_;
}

int MainWindow::numberOfRows() const
{
    return static_cast<int>(model_.List().Table().size());
}

QVariant MainWindow::objectValue(const QString& column, int row, int role) const
{
    const std::vector<RowRef>& rows = model_.List().Table();
    // The view may still ask for a row that the list no longer has, as the list can shrink before
    // the table is reloaded; such a row gets an empty value.
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size())
        return {};
    const PrinterRow& printer = *rows[static_cast<std::size_t>(row)];
    if (column == QLatin1String("1")) {
        // Column "1" carries text only; a row without an address shows an empty cell.
        if (role != Qt::DisplayRole || !printer.address)
            return {};
        return QString::fromStdString(printer.address->GetPrinterNameDisplayString().value_or(std::string()));
    }
    // The two narrow columns carry pictures only, so requests for text or other roles get nothing.
    if (role != Qt::DecorationRole)
        return {};
    if (column == QLatin1String("io_icon"))
        return ConnectionPicture(printer.icon);
    if (column == QLatin1String("q_indicator") && printer.isQueue)
        return QueuePicture();
    return {};
}

std::optional<std::size_t> MainWindow::SelectedRow() const
{
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    const int row = rows.first().row();
    // The selection belongs to the view and the rows to the list. An index past the end of the
    // list counts as no selection, so callers may use the result to index Table() until the list
    // changes.
    if (row < 0 || static_cast<std::size_t>(row) >= model_.List().Table().size())
        return std::nullopt;
    return static_cast<std::size_t>(row);
}

void MainWindow::SelectRow(std::optional<std::size_t> row)
{
    // No row and a row out of range are treated alike: the selection is cleared and the pane
    // blanked.
    if (!row || *row >= model_.List().Table().size()) {
        table_->clearSelection();
        // Called directly because clearing a selection that is already empty sends no signal, and
        // the pane would keep its old contents.
        Fill(true);
        return;
    }
    const QModelIndex index = tableModel_->index(static_cast<int>(*row), 0);
    // A change of selection reaches Fill(true) through the connection made in the constructor, so
    // Fill is not called here.
    table_->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table_->setCurrentIndex(index);
    table_->scrollTo(index);
}

// Reloading forgets the selection: the same row is chosen again when it is
// still listed.
void MainWindow::Reload()
{
    RowRef selected;
    if (const auto row = SelectedRow())
        selected = model_.List().Table()[*row];
    tableModel_->reloadData();
    std::optional<std::size_t> again;
    const std::vector<RowRef>& rows = model_.List().Table();
    // An empty RowRef means that nothing was selected; the loop is then skipped and SelectRow
    // receives no row, which blanks the pane.
    for (std::size_t i = 0; selected && i < rows.size(); ++i) {
        if (rows[i] == selected)
            again = i;
    }
    SelectRow(again);
}

void MainWindow::QueueListArrived(CFTypeRef queueList)
{
    const SelectorModel::Arrival arrival = model_.QueueListArrived(queueList);
    // Only the first list removes the overlay. Focus order is then set so that the table follows
    // the Launch button.
    if (arrival.first && overlay_) {
        delete overlay_.data();
        setTabOrder(launchButton_, table_);
    }
    Reload();
    // A queue to launch for takes precedence over selecting a row. If no printer matches it, the
    // window simply stays open.
    if (arrival.queueLaunch) {
        LaunchForQueue(*arrival.queueLaunch);
        return;
    }
    // A row named by the model is selected after the reload, which would otherwise drop it.
    // Without one, the first list gives the table the keyboard focus.
    if (arrival.selectRow)
        SelectRow(arrival.selectRow);
    else if (arrival.first)
        table_->setFocus();
}

void MainWindow::PrinterReport(bool found, const PrinterDict& printer)
{
    // The list tells whether the report changed anything, so repeated reports do not trigger
    // another refresh of the pane, which may resolve names and ask the network.
    const bool changed = found ? model_.List().PrinterFound(printer) : model_.List().PrinterLost(printer);
    if (changed)
        Fill(false);
    // An open sheet gets every report, including those that leave the main list unchanged.
    if (sheet_)
        Sheet()->PrinterReport(found, printer);
}

AddDeviceSheet* MainWindow::Sheet() const
{
    // The cast relies on AddPressed, which stores an AddDeviceSheet in sheet_.
    return static_cast<AddDeviceSheet*>(sheet_.data());
}

void MainWindow::AddPressed()
{
    // One sheet at a time; a second press while it is open does nothing.
    if (sheet_)
        return;
    sheet_ = new AddDeviceSheet(
        model_, saved_, services_, [this] { Reload(); }, this);
    appkit::BeginSheet(sheet_, this, [this](int) {
        // Ended from within one of its own actions: deleted once that returns.
        if (QWidget* sheet = sheet_.data())
            sheet->deleteLater();
        // Cleared at once, although the sheet is deleted later, so that Add can open a new one and
        // reports stop going to the old one.
        sheet_ = nullptr;
    });
}

void MainWindow::SetFilter(std::optional<std::string> filter)
{
    model_.List().SetFilter(std::move(filter));
    // The new filter must be stored before the rows are worked out again, and the table reloaded
    // after both.
    model_.List().Refilter();
    Reload();
}

// The items of the application's menu take its name into their titles.
void MainWindow::PrepareMainMenu()
{
    // "%@" stands for the application's name until the loop below replaces it. The tags 110, 120
    // and 130 given to the items are what that loop finds them by, so the two must agree.
    auto* menu = new QMenu(QStringLiteral("%@"), menuBar_);
    appkit::SetTag(menu->menuAction(), 100);
    appkit::AddMenuItem(
        menu, Text("About %@"), [this] { ShowAboutBox(); }, {}, 0, 110);
    menu->addSeparator();
    appkit::AddMenuItem(
        menu, Text("Hide %@"), [this] { showMinimized(); }, QStringLiteral("h"), appkit::NSCommandKeyMask, 120);
    appkit::AddMenuItem(
        menu, Text("Quit %@"),
        [this] {
            if (services_.terminate)
                services_.terminate();
        },
        QStringLiteral("q"), appkit::NSCommandKeyMask, 130);
    menuBar_->addMenu(menu);

    const QString name = ApplicationName();
    menu->setTitle(name);
    for (int tag : {110, 120, 130}) {
        // With a name of "Printers", "Quit %@" becomes "Quit Printers". A tag without an item is
        // passed over.
        if (QAction* item = appkit::ItemWithTag(menu, tag))
            item->setText(item->text().replace(QStringLiteral("%@"), name));
    }
}

// The standard About panel, without a version.
void MainWindow::ShowAboutBox()
{
    QMessageBox::about(this, Text("About %@").replace(QStringLiteral("%@"), ApplicationName()), ApplicationName());
}

UtilityLauncher& MainWindow::LauncherOf(PrinterRow& row)
{
    // Created and prepared on first use, then kept in the row, so later refreshes of the pane and
    // LaunchPressed reuse the same launcher.
    if (!row.launcher) {
        row.launcher = std::make_unique<UtilityLauncher>(services_.utilityName, services_.ownBundlePath);
        row.launcher->Prepare(row.address.get());
    }
    return *row.launcher;
}

void MainWindow::DeletePressed()
{
    const std::optional<std::size_t> selected = SelectedRow();
    if (!selected)
        return;
    // Delete returns the row to select next, or nothing. The table is reloaded before that row is
    // selected, because the index has to fit the new rows.
    const std::optional<std::size_t> next = model_.List().Delete(*selected);
    tableModel_->reloadData();
    SelectRow(next);
}

void MainWindow::ResolveBonjourForLaunch(tolvast::PrinterAddress* address, const std::string& serviceName,
                                         float seconds)
{
    // The cast is unchecked: callers must first make sure that the address is of the Rendezvous
    // type, as both callers here do.
    auto* bonjour = static_cast<tolvast::RendezvousPrinterAddress*>(address);
    const BonjourResolution found = services_.resolve ? services_.resolve(serviceName, seconds) : BonjourResolution{};
    // The first IPv4 address found is used. When there is none, or no resolver, the stored address
    // is cleared rather than left as it was.
    bonjour->SetPrinterAddress(found.ipv4.empty() ? std::nullopt : std::optional<std::string>(found.ipv4.front()));
}

void MainWindow::LaunchPressed()
{
    const std::optional<std::size_t> selected = SelectedRow();
    if (!selected)
        return;
    // A copy of the reference, not of the row, taken once so that the rest of the method works on
    // the same printer.
    const RowRef row = model_.List().Table()[*selected];
    tolvast::PrinterAddress* address = row->address.get();
    if (!address)
        return;
    std::unique_ptr<UtilityLauncher> single;
    UtilityLauncher* launcher = row->launcher.get();
    // Fill normally leaves a launcher in the row. When there is none, a temporary one is made that
    // lasts until this method returns.
    if (!launcher) {
        single = std::make_unique<UtilityLauncher>(services_.utilityName, services_.ownBundlePath);
        launcher = single.get();
    }
    if (address->GetPrinterAddressType() == tolvast::kRendezvousAddressType) {
        auto* bonjour = static_cast<tolvast::RendezvousPrinterAddress*>(address);
        const std::optional<std::string> service = bonjour->GetPrinterRendezvousNameString();
        // Resolution is needed only while the IP string still holds a service name. The name
        // passed on is the address's own Rendezvous name, with a limit of one second.
        if (ServiceNameInIPString(bonjour->GetPrinterIPString()))
            ResolveBonjourForLaunch(address, service.value_or(std::string()), 1.0f);
    }
    launcher->Launch(address, model_.List().Filter());
    // Stored before terminating, since terminate may end the application.
    saved_.SetLastLaunched(address->GetPrinterAddressAsString());
    if (services_.terminate)
        services_.terminate();
}

bool MainWindow::LaunchForQueue(const std::string& queueText)
{
    const std::vector<PrintSystemPrinter> printers =
        services_.printSystemPrinters ? services_.printSystemPrinters() : std::vector<PrintSystemPrinter>();
    // The queue's text is matched against the listed rows with the help of the print system's
    // printers; an empty printer list is passed when that service is absent.
    const std::optional<std::size_t> match = RowForQueue(model_.List().Table(), printers, queueText);
    if (!match)
        return false;
    tolvast::PrinterAddress* address = model_.List().Table()[*match]->address.get();
    if (!address)
        return false;
    if (address->GetPrinterAddressType() == tolvast::kRendezvousAddressType) {
        // Here the service name is taken from the IP string itself, and the limit is 1.5 seconds
        // instead of one.
        if (const auto service =
                ServiceNameInIPString(static_cast<tolvast::RendezvousPrinterAddress*>(address)->GetPrinterIPString()))
            ResolveBonjourForLaunch(address, *service, 1.5f);
    }
    UtilityLauncher launcher(services_.utilityName, services_.ownBundlePath);
    // No filter is passed here, unlike in LaunchPressed, and the last launched printer is not
    // recorded.
    launcher.Launch(address, std::nullopt);
    if (services_.terminate)
        services_.terminate();
    return true;
}

void MainWindow::SettingsPressed()
{
    const std::optional<std::size_t> selected = SelectedRow();
    if (!selected)
        return;
    // The cast gives null for an address that is not a TCP/IP one, and the press then does
    // nothing.
    auto* network = dynamic_cast<tolvast::TCPIPPrinterAddress*>(model_.List().Table()[*selected]->address.get());
    if (!network)
        return;
    const std::optional<std::string> ip = network->GetPrinterIPString();
    if (ip)
        appkit::OpenURL(QUrl(QStringLiteral("http://%1/").arg(QString::fromStdString(*ip))));
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The autosave name is set on the first showing only; later showings find it already there and
    // leave the frame alone.
    if (services_.frameDefaults && appkit::FrameAutosaveName(this).isEmpty())
        appkit::SetFrameAutosaveName(this, QString::fromLatin1(kFrameName), services_.frameDefaults);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing the window ends the whole application, not just the window.
    event->accept();
    if (services_.terminate)
        services_.terminate();
}

}  // namespace selector
