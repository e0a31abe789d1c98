/*
 * Lets the user type an IP address into four octet fields and looks for a printer at that address.
 * Each field has an OctetFormatter that filters typing, and its textChanged signal updates the
 * formatter first and the dialog second; Save is enabled once no field is empty. Pressing Save
 * checks the four numbers, then asks ask_ for a device ID, and a printer that is found goes to
 * found_ as a new TCP/IP address before the dialog accepts. A refusal or a failed lookup leaves
 * the dialog open with the reason in the status label.
 */
#include "SelectorWindow/FindIPDialog.h"

#include <AppKit/BundleResources.h>
#include <AppKit/NSFormatter.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace selector {

// An octet field's formatter: digits only, three at most; a typed "." moves
// the focus to the next field, any other character that is no digit (a host
// name's letter, a port's ":") is refused with the reason. The field
// changes its text before it asks, so the text it had is followed here.
class OctetFormatter : public appkit::NSFormatter {
public:
    OctetFormatter(std::function<void()> next, std::function<void()> notANumber) : rules_(3)
    {
        // A digit that reaches this callback matches neither branch, so nothing is reported for
        // it.
        rules_.SetDelegate({{}, [next, notANumber](char32_t c) {
                                if (c == U'.')
                                    next();
                                else if (c < U'0' || c > U'9')
                                    notANumber();
                            }});
    }
    QString stringForObjectValue(const QVariant& value) const override { return value.toString(); }
    bool getObjectValue(QVariant* value, const QString& text, QString*) const override
    {
        *value = text;
        // Any text is taken as the value, even an empty one; the numbers themselves are checked
        // when Save is pressed.
        return true;
    }
    bool isPartialStringValid(const QString& partial, QString*) const override
    {
        // The proposed text is judged against original_, the text before this edit, so original_
        // must be current whenever the field asks.
        return rules_.IsPartialStringValid(partial.toStdString(), original_);
    }
    void TextChanged(const QString& text) { original_ = text.toStdString(); }

private:
    LimitedNumberFormatter rules_;
    std::string original_;
};

namespace {

QString DialogText(const char* key)
{
    return appkit::LocalizedString(QString::fromUtf8(key));
}

}  // namespace

FindIPDialog::FindIPDialog(AskDeviceID ask, Found found, QWidget* parent)
    : QDialog(parent), ask_(std::move(ask)), found_(std::move(found))
{
    setObjectName(QStringLiteral("FindIPAddress"));
    setWindowTitle(DialogText("eFindIPAddressTitle"));
    auto* fields = new QHBoxLayout;
    for (std::size_t i = 0; i < octets_.size(); ++i) {
        octets_[i] = new QLineEdit;
        octets_[i]->setObjectName(QStringLiteral("octet%1").arg(i + 1));
        octets_[i]->setFixedWidth(48);
        fields->addWidget(octets_[i]);
        if (i + 1 < octets_.size())
            fields->addWidget(new QLabel(QStringLiteral(".")));
    }
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    // A second loop, because each formatter's callback captures a pointer to the field after it,
    // which must already exist.
    for (std::size_t i = 0; i < octets_.size(); ++i) {
        QLineEdit* next = i + 1 < octets_.size() ? octets_[i + 1] : nullptr;
        formatters_[i] = std::make_unique<OctetFormatter>(
            [next] {
                // The last field has no successor, so a "." typed there moves nothing.
                if (next)
                    next->setFocus();
            },
            [this] { status_->setText(DialogText("eIPAddressNumbersOnly")); });
        // The field is given a bare pointer while formatters_ keeps ownership, which is why the
        // destructor detaches the formatters.
        appkit::SetFormatter(octets_[i], formatters_[i].get());
        OctetFormatter* formatter = formatters_[i].get();
        connect(octets_[i], &QLineEdit::textChanged, this, [this, formatter](const QString& text) {
            formatter->TextChanged(text);
            TextChanged();
        });
    }
    progress_ = new QProgressBar;
    // An empty range makes Qt show a busy indicator instead of a percentage, since the length of
    // the lookup is unknown.
    progress_->setRange(0, 0);
    progress_->setMaximumWidth(80);
    progress_->hide();
    save_ = new QPushButton(DialogText("eSaveButton"));
    save_->setObjectName(QStringLiteral("save"));
    cancel_ = new QPushButton(DialogText("eCancelButton"));
    cancel_->setObjectName(QStringLiteral("cancel"));
    save_->setEnabled(false);
    save_->setDefault(true);
    connect(save_, &QPushButton::clicked, this, [this] { SavePressed(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(progress_);
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(DialogText("eIPAddressPrompt")));
    layout->addLayout(fields);
    layout->addWidget(status_);
    layout->addLayout(buttons);
}

FindIPDialog::~FindIPDialog()
{
    // The fields go with the widget's children, after their formatters.
    for (QLineEdit* octet : octets_)
        appkit::SetFormatter(octet, nullptr);
}

// Looks only for empty fields, not at the numbers. Any edit that leaves all four filled also
// enables Save again after CheckAddress has turned it off.
void FindIPDialog::TextChanged()
{
    bool filled = true;
    for (QLineEdit* octet : octets_)
        filled = filled && !octet->text().isEmpty();
    save_->setEnabled(filled);
}

std::string FindIPDialog::AddressText() const
{
    // Going through toInt drops leading zeros, so an octet typed as "007" becomes "7" in the
    // address.
    return std::to_string(octets_[0]->text().toInt()) + "." + std::to_string(octets_[1]->text().toInt()) + "." +
        std::to_string(octets_[2]->text().toInt()) + "." + std::to_string(octets_[3]->text().toInt());
}

void FindIPDialog::SavePressed()
{
    // The && keeps the lookup from running on refused numbers. When either step fails the dialog
    // stays open.
    if (CheckAddress() && FindDevice())
        accept();
}

bool FindIPDialog::CheckAddress()
{
    // The refusal is a key for the localized message, and an empty one means that the numbers are
    // accepted.
    const std::string refusal = IPAddressRefusal(octets_[0]->text().toLong(), octets_[1]->text().toLong(),
                                                 octets_[2]->text().toLong(), octets_[3]->text().toLong());
    if (refusal.empty()) {
        status_->clear();
        return true;
    }
    status_->setText(DialogText(refusal.c_str()));
    // Pressing Save again on the same numbers would only repeat the refusal, so it stays off until
    // a field changes.
    save_->setEnabled(false);
    return false;
}

bool FindIPDialog::FindDevice()
{
    const std::string address = AddressText();
    progress_->show();
    status_->setText(DialogText("eValidatingStrIdx"));
    // ask_ is called directly on this thread, so the message is painted at once rather than left
    // to the event loop, which gets no turn before the call.
    status_->repaint();
    save_->setEnabled(false);
    cancel_->setEnabled(false);
    const std::optional<std::string> deviceID = ask_ ? ask_(address) : std::nullopt;
    // An empty device ID counts as no printer, just like a missing one.
    const bool found = deviceID && !deviceID->empty();
    if (found) {
        // Ownership of the new address passes to the callback.
        if (found_)
            found_(std::make_unique<tolvast::TCPIPPrinterAddress>(address, *deviceID));
    } else {
        status_->setText(DialogText("einvalidIPAddressNoPrinterFound"));
    }
    progress_->hide();
    // Save comes back even after a failure, so the same address can be tried again without editing
    // it, for instance once the printer is switched on.
    save_->setEnabled(true);
    cancel_->setEnabled(true);
    return found;
}

}  // namespace selector
