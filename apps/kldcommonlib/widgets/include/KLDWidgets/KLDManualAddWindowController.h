// The manual-add window of the device list: a device URI typed in joins
// the list. The URI must be one the device model makes a
// service of, and at most kMaximumURILength bytes; anything else keeps the
// window open with an error under the field.
#ifndef TRV_KLDWIDGETS_KLDMANUALADDWINDOWCONTROLLER_H
#define TRV_KLDWIDGETS_KLDMANUALADDWINDOWCONTROLLER_H

#include <KLDWidgets/KLDDeviceListAccess.h>

#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kld {

class KLDManualAddWindowController {
public:
    static constexpr std::size_t kMaximumURILength = 1024;

    explicit KLDManualAddWindowController(KLDDeviceListAccess list);
    ~KLDManualAddWindowController();
    KLDManualAddWindowController(const KLDManualAddWindowController&) = delete;
    KLDManualAddWindowController& operator=(const KLDManualAddWindowController&) = delete;

    // The typed URI trimmed, or the error text to show.
    static std::optional<std::string> checkedURI(const QString& typed, QString* error);

    void showWindow(QWidget* parent = nullptr);
    void closeWindow();
    // Add: adds the typed device and closes, or shows the error; false on
    // an error.
    bool add();

    QDialog* window() const { return window_.get(); }
    QLineEdit* uriField() const { return field_; }
    QLabel* errorLabel() const { return error_; }
    QPushButton* addButton() const { return addButton_; }

private:
    KLDDeviceListAccess list_;
    std::unique_ptr<QDialog> window_;
    QLineEdit* field_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* addButton_ = nullptr;
};

}  // namespace kld

#endif
