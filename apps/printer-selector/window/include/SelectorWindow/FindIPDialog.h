// The dialog of the add-device sheet's Find button: four octet fields of at
// most three digits, the check of the address they make, and the printer
// asked for its device ID there. It stays open until a printer answered or
// the user cancels.
#ifndef SELECTORWINDOW_FINDIPDIALOG_H
#define SELECTORWINDOW_FINDIPDIALOG_H

#include <PrinterSelector/IPAddressEntry.h>

#include <Tolvast/TCPIPPrinterAddress.h>

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace selector {

class OctetFormatter;

class FindIPDialog : public QDialog {
public:
    // The device ID a printer at an IPv4 address answers, or nothing.
    using AskDeviceID = std::function<std::optional<std::string>(const std::string& ipv4)>;
    // Takes the printer found.
    using Found = std::function<void(std::unique_ptr<tolvast::TCPIPPrinterAddress>)>;
    FindIPDialog(AskDeviceID ask, Found found, QWidget* parent = nullptr);
    ~FindIPDialog() override;

    // Save: closes the dialog when the address passes and a printer answered.
    void SavePressed();
    QLineEdit* Octet(int index) const { return octets_[static_cast<std::size_t>(index)]; }

private:
    bool CheckAddress();
    bool FindDevice();
    void TextChanged();
    std::string AddressText() const;

    AskDeviceID ask_;
    Found found_;
    std::array<QLineEdit*, 4> octets_{};
    std::array<std::unique_ptr<OctetFormatter>, 4> formatters_;
    QLabel* status_;
    QProgressBar* progress_;
    QPushButton *save_, *cancel_;
};

}  // namespace selector

#endif
