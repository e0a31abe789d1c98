// The details pane of the chosen printer: its picture, name, kind,
// address, utility and availability, and which buttons apply to it.
#include "SelectorWindow/MainWindow.h"

#include "SelectorWindow/Pictures.h"

#include <PrinterSelector/Truncation.h>

#include <Tolvast/ATPrinterAddress.h>
#include <Tolvast/RendezvousPrinterAddress.h>
#include <Tolvast/TCPIPPrinterAddress.h>
#include <Tolvast/USBPrinterAddress.h>

#include <AppKit/BundleResources.h>

#include <QFontMetricsF>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <optional>
#include <string>

namespace selector {

namespace {

QString DetailsText(const char* key)
{
    return appkit::LocalizedString(QString::fromUtf8(key));
}

}  // namespace

// The four fixed titles are swapped in and out through titles_, which holds them in the order of
// the array below. Blank(false) therefore needs an earlier Blank(true), which the constructor
// provides. Either way Delete, Launch and Settings are turned off, and Fill enables those that
// apply.
void MainWindow::Blank(bool blank)
{
    addButton_->setEnabled(true);
    deleteButton_->setEnabled(false);
    launchButton_->setEnabled(false);
    settingsButton_->setEnabled(false);
    QLabel* titles[] = {utilityTitle_, nameTitle_, kindTitle_, availableTitle_};
    if (blank) {
        for (int i = 0; i < 4; ++i) {
            // Titles that are already empty are not stored, so blanking twice in a row does not
            // lose the saved texts.
            if (!titles[i]->text().isEmpty())
                titles_[i] = titles[i]->text();
            titles[i]->clear();
        }
        // Not saved, because Fill sets this title anew for each kind of address.
        addressTitle_->clear();
        for (QLabel* value : {addressField_, kindField_, nameField_, utilityField_, availableField_, messageField_}) {
            value->clear();
            value->setToolTip(QString());
        }
    } else {
        for (int i = 0; i < 4; ++i)
            titles[i]->setText(titles_[i]);
    }
}

// The text, shortened with "…" when wider than the field, the full text
// then its tool tip.
void MainWindow::ShowText(QLabel* field, const std::string& text)
{
    const QFontMetricsF metrics(field->font());
    const auto measure = [&metrics](const std::string& t) {
        return metrics.horizontalAdvance(QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())));
    };
    const double width = field->contentsRect().width();
    const QString full = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (measure(text) > width) {
        field->setToolTip(full);
        // Cut to slightly less than the field's width: with 240 points of room, a text 239 wide is
        // shown whole, while one 241 wide is shortened to fit 236.
        const std::string shown = TruncateToWidth(text, width - 4.0, measure);
        field->setText(QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size())));
    } else {
        field->setToolTip(QString());
        field->setText(full);
    }
}

void MainWindow::ShowPicture(tolvast::PrinterAddress* address)
{
    QImage image = services_.picture ? services_.picture(address) : QImage();
    if (image.isNull())
        image = GenericPrinterPicture();
    const QSize room = picture_->contentsRect().size();
    // Pictures are only ever shrunk, in proportion: in a 72 by 72 label a 128 by 64 picture
    // becomes 72 by 36, and a 32 by 32 one stays as it is.
    if (image.width() > room.width() || image.height() > room.height())
        image = image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    picture_->setPixmap(QPixmap::fromImage(image));
}

// A full fill sets up the pane for a newly chosen row; otherwise only the picture, reachability
// and button states are refreshed, and the name, utility and queue texts stay. Both may wait on
// the network, since resolving and availability are asked for directly.
void MainWindow::Fill(bool full)
{
    const std::optional<std::size_t> selected = SelectedRow();
    if (!selected) {
        // A refresh with no row selected has nothing to update and leaves the blank pane alone.
        if (full) {
            Blank(true);
            ShowPicture(nullptr);
        }
        return;
    }
    if (full)
        Blank(false);
    addButton_->setEnabled(true);
    // Off until the printer's web port is known to answer further down.
    settingsButton_->setEnabled(false);
    const RowRef row = model_.List().Table()[*selected];
    tolvast::PrinterAddress* address = row->address.get();
    if (!address)
        return;
    ShowPicture(address);
    if (full) {
        ShowText(nameField_, address->GetPrinterNameDisplayString().value_or(std::string()));
        ShowText(kindField_, address->GetPrinterModelDisplayString().value_or(std::string()));
    }

    const int kind = address->GetPrinterAddressType();
    bool resolved = !full;
    bool launchable = true;
    auto* network = dynamic_cast<tolvast::TCPIPPrinterAddress*>(address);
    switch (kind) {
    case tolvast::kUSBAddressType:
        if (full) {
            addressTitle_->setText(DetailsText("eSerialNumberPrompt"));
            const auto* usb = static_cast<tolvast::USBPrinterAddress*>(address);
            addressField_->setText(QString::fromStdString(usb->GetPrinterSerialNumber().value_or(std::string())));
        }
        break;
    case tolvast::kTCPIPAddressType:
        if (full) {
            addressTitle_->setText(DetailsText("eIPAddressPrompt"));
            addressField_->setText(QString::fromStdString(network->GetPrinterIPString().value_or(std::string())));
        }
        break;
    case tolvast::kATAddressType:
        // AppleTalk addresses show no kind, so the text set above is removed again.
        kindField_->clear();
        if (full) {
            addressTitle_->setText(DetailsText("eZonePrompt"));
            const auto* at = static_cast<tolvast::ATPrinterAddress*>(address);
            addressField_->setText(QString::fromStdString(at->GetATZone()));
        }
        break;
    case tolvast::kRendezvousAddressType: {
        auto* bonjour = static_cast<tolvast::RendezvousPrinterAddress*>(address);
        std::optional<std::string> service;
        if (full)
            service = ServiceNameInIPString(bonjour->GetPrinterIPString());
        // The address's own Rendezvous name serves when the IP string holds no service name, and
        // during a refresh it is the one used.
        if (!service)
            service = bonjour->GetPrinterRendezvousNameString();
        // Counts as unreachable until the resolver returns an address; without a name or a
        // resolver it stays that way.
        resolved = false;
        if (service && services_.resolve) {
            const BonjourResolution found = services_.resolve(*service, 1.5f);
            if (!found.ipv4.empty()) {
                resolved = true;
                // Stored in the address object itself, so the result outlasts this call.
                bonjour->SetPrinterAddress(found.ipv4.front());
            } else {
                // Without IPv4, an IPv6 address still makes the printer reachable, but whether the
                // utility can work with it is a separate question.
                resolved = !found.ipv6.empty();
                const std::optional<bool> ipv6 =
                    services_.supportsIPv6 ? services_.supportsIPv6(address) : std::optional<bool>();
                // Only a definite "no" blocks launching; an unknown answer leaves it allowed.
                launchable = !(ipv6.has_value() && !*ipv6);
            }
        }
        addressTitle_->clear();
        addressField_->clear();
        break;
    }
    case tolvast::kBluetoothAddressType:
        addressTitle_->clear();
        addressField_->clear();
        break;
    default:
        break;
    }

    if (full) {
        // Printers that come from a print queue cannot be deleted here, only the others.
        deleteButton_->setEnabled(!row->isQueue);
        messageField_->setText(
            DetailsText(row->isQueue ? "ePrinterInPrinterSetupUtility" : "ePrinterNotInPrinterSetupUtility"));
    }
    UtilityLauncher& launcher = LauncherOf(*row);
    if (full) {
        const std::string name = launcher.utilityName();
        // The utility's name serves as the key of its localized text; an empty name shows the
        // unknown status instead.
        ShowText(utilityField_, DetailsText(name.empty() ? "DeviceStatusUnknown" : name.c_str()).toStdString());
        // Replaces the message about the queue set above, so it has to come after it.
        if (!launcher.found())
            messageField_->setText(DetailsText("eUtilityNotFound"));
    }

    bool available = false;
    // A Rendezvous printer that did not resolve is not asked at all and is shown as unavailable.
    if (kind != tolvast::kRendezvousAddressType || resolved) {
        // An availability already recorded in the row wins, even when it is false; the service is
        // asked only when there is none.
        if (row->availability)
            available = *row->availability;
        else
            available = services_.available && services_.available(address);
    }
    if (available) {
        availableField_->setText(DetailsText("eYes"));
        if (network && services_.webPortAnswers) {
            const std::optional<std::string> ip = network->GetPrinterIPString();
            // The port is tried only when there is an IP string, and Settings is enabled only if
            // it answers.
            settingsButton_->setEnabled(ip && services_.webPortAnswers(*ip));
        }
    } else {
        availableField_->setText(DetailsText("eNo"));
    }

    // Comes last so that its message replaces the earlier ones, and Launch stays off even if the
    // utility was found and the printer is available.
    if (!launchable) {
        messageField_->setText(DetailsText("Utility cannot be launched via current connection type"));
        launchButton_->setEnabled(false);
    } else {
        // Launch needs both the utility on this computer and a printer that is available.
        launchButton_->setEnabled(launcher.found() && available);
    }
    // A refresh keeps Settings off for the family whose printers' settings
    // the utility keeps.
    if (!full && services_.modelFamily && services_.modelFamily(address) == 4)
        settingsButton_->setEnabled(false);
}

}  // namespace selector
