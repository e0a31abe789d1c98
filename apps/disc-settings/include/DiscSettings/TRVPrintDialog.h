// The standalone print dialog of a queue: the extension's panels for the
// print dialog's panel type over the queue's PPD (its defaults and the
// user's saved options marked), each panel's summary, Save (the marked
// choices become the user's options of the queue) and Print (the file is
// sent to the queue with them and with the copies and pages asked for,
// which go with that job only).
#ifndef TRV_DISCSETTINGS_TRVPRINTDIALOG_H
#define TRV_DISCSETTINGS_TRVPRINTDIALOG_H

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DiscSettings/TRVTypeAndQualityPDE.h"
#include "PrintDialog/PDECallback.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace discsettings {

class DiskPrintingPanelView;
class TypeAndQualityPanelView;

// The options a job or the user's saved options carry: the marked choice of
// each option the panels edit; the clipping diameters' custom choice as its
// string ("{ inner=N outer=M }").
using PrintOptions = std::vector<std::pair<std::string, std::string>>;

class TRVPrintDialog : public QDialog {
public:
    // Stores the options as the user's options of the queue; false on a
    // failure. Sends the file with the options; the job ID, or none.
    using Store = std::function<bool(const PrintOptions&)>;
    using Send = std::function<std::optional<int>(const std::string& file, const PrintOptions&)>;

    TRVPrintDialog(const QString& queue, std::shared_ptr<printdialog::PDECallback> host, std::string file, Store store,
                   Send send, QWidget* parent = nullptr);
    ~TRVPrintDialog() override;

    // Every panel saves its values into the PPD; false when one refuses.
    bool commit();
    PrintOptions options() const;
    // What only the job carries: "copies" when more than one, "page-ranges"
    // when pages are given; none when the pages field holds no valid ranges
    // (the status line says so).
    std::optional<PrintOptions> jobOptions();
    bool save();
    bool print();

    TRVDiskPrintingPDE* discPanel() const { return panels_.diskPrinting.get(); }
    TRVTypeAndQualityPDE* mediaPanel() const { return panels_.typeAndQuality.get(); }
    DiskPrintingPanelView* discView() const { return discView_; }
    TypeAndQualityPanelView* mediaView() const { return mediaView_; }
    QString summary() const;
    void refreshSummary();
    QLabel* statusLine() const { return status_; }
    QSpinBox* copiesField() const { return copies_; }
    QLineEdit* pagesField() const { return pages_; }

private:
    std::shared_ptr<printdialog::PDECallback> host_;
    std::string file_;
    Store store_;
    Send send_;
    PDEPanels panels_;
    DiskPrintingPanelView* discView_ = nullptr;
    TypeAndQualityPanelView* mediaView_ = nullptr;
    QLabel* summary_;
    QLabel* status_;
    QSpinBox* copies_;
    QLineEdit* pages_;
};

}  // namespace discsettings

#endif
