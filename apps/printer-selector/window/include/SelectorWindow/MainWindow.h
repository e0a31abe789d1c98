// The selector's window: the printer table, the details pane of the chosen
// printer and the buttons Add, Delete, Launch and Settings, over the model
// (SelectorModel). Until the first print-queue list arrives an overlay
// covers the table.
#ifndef SELECTORWINDOW_MAINWINDOW_H
#define SELECTORWINDOW_MAINWINDOW_H

#include <PrinterSelector/SelectorModel.h>
#include <PrinterSelector/UtilityLauncher.h>

#include <AppKit/DataSource.h>

#include <CoreFoundation/CFBase.h>

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QMenuBar;
class QPushButton;
class QTableView;

namespace appkit {
class NSUserDefaults;
}

namespace selector {

class AddDeviceSheet;
class LoadingOverlay;

// A Bonjour service's addresses.
struct BonjourResolution {
    std::vector<std::string> ipv4, ipv6;
};

// A Bonjour resolution under way: its answer is dropped once it is gone.
class PendingResolution {
public:
    virtual ~PendingResolution() = default;
};

// What the window asks outside itself.
struct WindowServices {
    // Whether the model database has a model for the address.
    std::function<bool(tolvast::PrinterAddress*)> supported;
    // The device ID a printer at an IPv4 address answers (one second), or nothing.
    std::function<std::optional<std::string>(const std::string& ipv4)> askDeviceID;
    // Whether a printer that no report has marked yet is reachable.
    std::function<bool(tolvast::PrinterAddress*)> available;
    // Whether port 80 of an IPv4 address accepts a connection.
    std::function<bool(const std::string& ipv4)> webPortAnswers;
    // Resolves a Bonjour printer service, waiting at most `seconds`.
    std::function<BonjourResolution(const std::string& serviceName, float seconds)> resolve;
    // Starts resolving a Bonjour printer service (at most `seconds`);
    // `done` gets the service's name and addresses later, on the main run
    // loop, unless the resolution was dropped first.
    using ResolutionDone = std::function<void(const std::string& serviceName, const BonjourResolution& found)>;
    std::function<std::unique_ptr<PendingResolution>(const std::string& serviceName, float seconds,
                                                     ResolutionDone done)>
        resolveLater;
    // The family of the address's model (4: the family whose printers'
    // settings the utility keeps, not a web page); 0 when the model
    // database has no model for the address.
    std::function<int(tolvast::PrinterAddress*)> modelFamily;
    // The model's "IsSupportedIPv6"; nothing when the model database has no
    // model for the address.
    std::function<std::optional<bool>(tolvast::PrinterAddress*)> supportsIPv6;
    // The print system's printers, for print-queue requests.
    std::function<std::vector<PrintSystemPrinter>()> printSystemPrinters;
    // The printer's picture for the details pane (none: the generic one).
    std::function<QImage(tolvast::PrinterAddress*)> picture;
    UtilityLauncher::UtilityNameOf utilityName;
    std::string ownBundlePath;
    // Where the window's frame is kept (none: not kept).
    appkit::NSUserDefaults* frameDefaults = nullptr;
    // Ends the application (after a launch, or when the window closes).
    std::function<void()> terminate;
};

// The services of the running application: the model's availability check
// on its found-printer list, the web-port probe, the Bonjour resolver, the
// model database.
WindowServices ApplicationServices(SelectorModel& model, ModelCatalog& catalog, std::string ownBundlePath,
                                   std::function<void()> terminate);

// The print system's printers: each queue's description and name.
std::vector<PrintSystemPrinter> PrintSystemPrinters();

// A resolution through the system's mDNS daemon; its answer comes on the
// main thread's CF run loop.
std::unique_ptr<PendingResolution> ResolveServiceLater(const std::string& serviceName, float seconds,
                                                       WindowServices::ResolutionDone done);

class MainWindow : public QWidget, private appkit::NSTableViewDataSource {
public:
    MainWindow(SelectorModel& model, SavedPrinterStore& saved, WindowServices services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // A print-queue list arrived (the object of the queue-list notification).
    void QueueListArrived(CFTypeRef queueList);
    // A printer found or lost by discovery.
    void PrinterReport(bool found, const PrinterDict& printer);
    // A new filter text (none shows every printer).
    void SetFilter(std::optional<std::string> filter);
    // A print-queue request: launches the utility of the matching queue row
    // and ends the application; false (the window stays) when none matches.
    bool LaunchForQueue(const std::string& queueText);

    // The table row selected, or nothing.
    std::optional<std::size_t> SelectedRow() const;
    void SelectRow(std::optional<std::size_t> row);
    // Whether the loading overlay still covers the table.
    bool Loading() const { return !overlay_.isNull(); }
    // The add-device sheet while it is open.
    AddDeviceSheet* Sheet() const;

    // The buttons' actions.
    void AddPressed();
    void DeletePressed();
    void LaunchPressed();
    void SettingsPressed();
    void ShowAboutBox();

    // The main menu: the application's menu (tag 100) with About (110),
    // Hide (120) and Quit (130), titled with the application's name.
    QMenuBar* MainMenu() const { return menuBar_; }
    // The name under which the window's frame is kept.
    static constexpr const char* kFrameName = "SelectPrinterMainFrame";

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int numberOfRows() const override;
    QVariant objectValue(const QString& column, int row, int role) const override;

    void Reload();
    // The details pane: filled in full on a change of selection, refreshed
    // when a report changed the selected row.
    void Fill(bool full);
    void Blank(bool blank);
    void ShowText(QLabel* field, const std::string& text);
    void ShowPicture(tolvast::PrinterAddress* address);
    void PrepareMainMenu();
    UtilityLauncher& LauncherOf(PrinterRow& row);
    void ResolveBonjourForLaunch(tolvast::PrinterAddress* address, const std::string& serviceName, float seconds);

    SelectorModel& model_;
    SavedPrinterStore& saved_;
    WindowServices services_;
    appkit::TableModel* tableModel_;
    QTableView* table_;
    QPointer<LoadingOverlay> overlay_;
    QPointer<QWidget> sheet_;
    QLabel* picture_;
    QLabel *nameTitle_, *kindTitle_, *addressTitle_, *utilityTitle_, *availableTitle_;
    QLabel *nameField_, *kindField_, *addressField_, *utilityField_, *availableField_, *messageField_;
    QString titles_[4];
    QPushButton *addButton_, *deleteButton_, *launchButton_, *settingsButton_;
    QMenuBar* menuBar_;
};

}  // namespace selector

#endif
