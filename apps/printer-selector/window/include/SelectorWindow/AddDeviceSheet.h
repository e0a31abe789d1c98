// The add-device sheet: a connection kind (TCP/IP or USB; AppleTalk is never
// offered here), the discovery panel of that kind listing the printers
// found, and the ways out: Add (the printer joins the saved printers),
// Launch Utility (the utility starts and the selector quits, nothing saved)
// and Cancel. On TCP/IP, Find opens the manual IP address dialog.
#ifndef SELECTORWINDOW_ADDDEVICESHEET_H
#define SELECTORWINDOW_ADDDEVICESHEET_H

#include "SelectorWindow/MainWindow.h"

#include <PrinterSelector/PrinterDict.h>
#include <PrinterSelector/UtilityLauncher.h>

#include <Tolvast/TCPIPPrinterAddress.h>

#include <AppKit/DataSource.h>

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QProgressBar;
class QPushButton;
class QTableView;
class QVBoxLayout;

namespace selector {

class AddDeviceSheet;

// One kind's list of found printers.
class DiscoveryPanel : public QWidget, protected appkit::NSTableViewDataSource {
public:
    DiscoveryPanel(AddDeviceSheet& sheet, appkit::TableColumns columns);
    ~DiscoveryPanel() override;

    // A printer found or lost while the panel shows.
    virtual void Report(bool found, const PrinterDict& printer) = 0;
    // Stops listening and forgets the rows.
    virtual void AboutToClose();
    tolvast::PrinterAddress* SelectedAddress() const;
    int RowCount() const { return static_cast<int>(rows_.size()); }
    QTableView* Table() const { return table_; }

protected:
    struct Row {
        std::unique_ptr<tolvast::PrinterAddress> address;
        std::unique_ptr<UtilityLauncher> launcher;
    };
    int numberOfRows() const override { return RowCount(); }
    // Whether no listed printer equals the address; a new one is listed
    // when its model is known.
    bool AddIfNew(std::unique_ptr<tolvast::PrinterAddress> address);
    void Reload();
    void SelectionChanged();

    AddDeviceSheet& sheet_;
    std::vector<Row> rows_;
    appkit::TableModel* model_;
    QTableView* table_;
};

class AddDeviceSheet : public QWidget {
public:
    enum Kind { kTCPIP = 1, kUSB = 2 };
    // `listChanged`: the main window's printer list changed.
    AddDeviceSheet(SelectorModel& model, SavedPrinterStore& saved, const WindowServices& services,
                   std::function<void()> listChanged, QWidget* parent = nullptr);
    ~AddDeviceSheet() override;

    SelectorModel& Model() { return model_; }
    const WindowServices& Services() const { return services_; }

    void SelectKind(Kind kind);
    Kind CurrentKind() const { return kind_; }
    DiscoveryPanel* Panel() const { return panel_; }
    void PrinterReport(bool found, const PrinterDict& printer);

    // The progress indicator: runs from the first begun work to any end.
    void ThreadBegan();
    void ThreadEnded();
    bool Animating() const;

    void SetAddButtonState(bool on);
    void SetLaunchButtonState(bool on);

    // The ways out; each ends the sheet.
    void AddPressed();
    void LaunchUtilityPressed();
    void CancelPressed();
    void FindPressed();
    // A printer found by the manual IP address dialog.
    void ManualPrinterFound(std::unique_ptr<tolvast::TCPIPPrinterAddress> address);

private:
    void ClosePanel();
    void End();

    SelectorModel& model_;
    SavedPrinterStore& saved_;
    const WindowServices& services_;
    std::function<void()> listChanged_;
    Kind kind_ = kUSB;
    DiscoveryPanel* panel_ = nullptr;
    int working_ = 0;
    QComboBox* kinds_;
    QVBoxLayout* placeholder_;
    QProgressBar* progress_;
    QPushButton *addButton_, *cancelButton_, *launchButton_, *findButton_;
};

}  // namespace selector

#endif
