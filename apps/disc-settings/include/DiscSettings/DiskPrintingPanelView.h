// The disc panel's view: the inner and outer diameter fields (digits
// only, at most four), the ring preview and the defaults button, bound to
// the panel's values. An edited value goes through the panel's check: one
// out of range is refused with the panel's error, one out of order is
// moved next to the other.
#ifndef TRV_DISCSETTINGS_DISKPRINTINGPANELVIEW_H
#define TRV_DISCSETTINGS_DISKPRINTINGPANELVIEW_H

#include <QWidget>

#include <functional>
#include <memory>

#include "DiscSettings/TRVDiskPrintingPDE.h"

class QLineEdit;
class QPushButton;

namespace discsettings {

class KLDNumberFormatter;

class DiskPrintingPanelView : public QWidget {
public:
    using AlertPresenter = TRVDiskPrintingPDE::AlertPresenter;
    // The panel must outlive the view.
    explicit DiskPrintingPanelView(TRVDiskPrintingPDE* panel, AlertPresenter alert = {}, QWidget* parent = nullptr);
    ~DiskPrintingPanelView() override;

    QLineEdit* innerField() const { return inner_; }
    QLineEdit* outerField() const { return outer_; }
    QPushButton* defaultsButton() const { return defaults_; }
    // The fields show the panel's values.
    void refresh();
    // Takes what a field holds (as at the end of its editing); the field
    // then shows the value taken. False, with the panel's alert and the
    // field showing the value it had, when the value is refused. The other
    // field is left as it is.
    bool commitField(QLineEdit* field);
    // Takes what both fields hold, in the order that keeps an inner value
    // typed together with a larger outer one; false when one is refused.
    bool commitFields();

private:
    void showValue(QLineEdit* field);

    TRVDiskPrintingPDE* panel_;
    AlertPresenter alert_;
    std::unique_ptr<KLDNumberFormatter> formatter_;
    QLineEdit* inner_;
    QLineEdit* outer_;
    QPushButton* defaults_;
};

}  // namespace discsettings

#endif
