// The add-device sheet offscreen: the found lists of its panels, the
// indicator, Add and Launch Utility, and the manual IP address dialog.
#include <SelectorWindow/AddDeviceSheet.h>
#include <SelectorWindow/FindIPDialog.h>
#include <SelectorWindow/MainWindow.h>

#include <Tolvast/TCPIPPrinterAddress.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFRunLoop.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "../../tests/Fakes.h"
#include "../../tests/TextDictionaries.h"
#include "WindowFixture.h"

namespace sheet_test {

using selector::test::Printer;

// The serial number travels in the URI, so two reports with the same model and serial stand for
// the same printer, while "A1" and "B2" are two printers of one model.
selector::PrinterDict Usb(const std::string& model, const std::string& serial)
{
    return Printer({{"ConnectionType", "USB"}, {"DeviceURI", "usb://Maker/" + model + "?serial=" + serial}});
}

// Has an IP address but no DeviceURI. Its model, "Disc 1", comes from the MDL field of the device
// ID.
selector::PrinterDict Swept(const std::string& ip)
{
    return Printer({{"ConnectionType", "Wendrel"}, {"IPAddress", ip}, {"DeviceID", "MFG:Maker;MDL:Disc 1;"}});
}

// A Bonjour printer as the printer browser reports it.
selector::PrinterDict Bonjour(const std::string& service)
{
    // The service name goes into the URI as given, so callers escape spaces themselves:
    // "Disc%20One" is later resolved as "Disc One".
    return Printer({{"ConnectionType", "Rendezvous"},
                    {"DeviceURI", "mdns://" + service + "._pdl-datastream._tcp.local./"},
                    {"Model", "Disc 1"}});
}

// Resolutions the test answers; one dropped by the panel answers nothing.
struct Resolutions {
    // Its destructor clears a flag shared with the Asked entry. That is how a test sees that the
    // panel has let go of a resolution.
    struct Pending : selector::PendingResolution {
        explicit Pending(std::shared_ptr<bool> alive) : alive(std::move(alive)) {}
        ~Pending() override { *alive = false; }
        std::shared_ptr<bool> alive;
    };
    // The record of one request. It stays in the list after the panel drops the resolution, so
    // asked[0] remains the first request made and just its flag changes.
    struct Asked {
        std::string name;
        selector::WindowServices::ResolutionDone done;
        std::shared_ptr<bool> alive;
    };
    std::vector<Asked> asked;
    // Stands in for ResolveServiceLater. Nothing is answered until the test calls Answer, so the
    // waiting state can be looked at in between.
    std::unique_ptr<selector::PendingResolution> Start(const std::string& name,
                                                       selector::WindowServices::ResolutionDone done)
    {
        auto alive = std::make_shared<bool>(true);
        asked.push_back({name, std::move(done), alive});
        return std::make_unique<Pending>(alive);
    }
    // Answers every live resolution of the name.
    void Answer(const std::string& name, const selector::BonjourResolution& found)
    {
        // Works on a copy, because a callback may start another resolution and make the vector
        // move its elements. The flags are shared with the originals, so an entry dropped by an
        // earlier callback is still skipped.
        const std::vector<Asked> now = asked;
        for (const Asked& a : now) {
            if (a.name == name && *a.alive)
                a.done(name, found);
        }
    }
    // Counts the resolutions still held by the panel, whether answered or not.
    int Live() const
    {
        return static_cast<int>(std::count_if(asked.begin(), asked.end(), [](const Asked& a) { return *a.alive; }));
    }
};

// Builds the saved text of a network printer, so tests can fill the store and compare its entries
// as plain strings.
std::string NetworkPrinter(const std::string& name, const std::string& ip)
{
    tolvast::TCPIPPrinterAddress address;
    address.SetPrinterInfo(name, "Disc 1", ip);
    return address.GetPrinterAddressAsString();
}

// Replaces resolution and the device ID query with answers held in memory, so the tests built on
// it need no printers. Tests fill the store and the answers, call Open, and then work through the
// sheet.
class SheetTest : public selector::test::WindowFixture {
protected:
    SheetTest() : WindowFixture("selectorsheet-") {}
    void SetUp() override
    {
        // Runs before the two replacements below, so that the base set-up can't overwrite them.
        // They in turn have to be in place before Open makes the window.
        WindowFixture::SetUp();
        services.resolveLater = [this](const std::string& name, float, selector::WindowServices::ResolutionDone done) {
            return resolutions.Start(name, std::move(done));
        };
        services.askDeviceID = [this](const std::string& ip) {
            // An address missing from the map behaves like a device that does not answer. The map
            // is looked up at the time of the query, so a test can make a device answer halfway
            // through.
            const auto it = answering.find(ip);
            return it == answering.end() ? std::optional<std::string>() : std::optional<std::string>(it->second);
        };
    }
    // The main window with its lists in and the sheet open.
    selector::AddDeviceSheet& Open(const std::vector<selector::PrinterDict>& found)
    {
        // The printers are in the model before the window and the sheet exist, so the sheet starts
        // with them. Later finds and losses go through PrinterReport.
        MakeModel();
        model->Found().Found(found);
        MakeWindow().show();
        // The lists are delivered by hand, first a null one and then an empty array, so the main
        // table holds no queues beside the saved printers.
        window->QueueListArrived(nullptr);
        window->QueueListArrived(
            TRVCFOwner<CFArrayRef>(CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks)).get());
        window->AddPressed();
        return *window->Sheet();
    }
    // Asks for the current panel on each call, because SelectKind can change which panel the sheet
    // shows.
    QString Cell(int row, int column)
    {
        QAbstractItemModel* rows = window->Sheet()->Panel()->Table()->model();
        return rows->data(rows->index(row, column)).toString();
    }
    bool Enabled(const char* button)
    {
        // Buttons are found by object name, so these strings have to follow the names set in the
        // sheet.
        return window->Sheet()->findChild<QPushButton*>(QString::fromLatin1(button))->isEnabled();
    }

    Resolutions resolutions;
    std::map<std::string, std::string> answering;  // IP address to device ID
};

TEST_F(SheetTest, USBPanelKeepsOneRowPerPrinter)
{
    selector::AddDeviceSheet& sheet =
        Open({Usb("Disc 1", "A1"), Usb("Unknown", "X9"), Swept("10.0.0.5"), Usb("Disc 1", "A1")});
    EXPECT_EQ(sheet.CurrentKind(), selector::AddDeviceSheet::kUSB);
    // Only USB printers of a known model, each once.
    ASSERT_EQ(sheet.Panel()->RowCount(), 1);
    EXPECT_EQ(Cell(0, 2), QStringLiteral("A1"));

    // A1 is listed already and adds nothing; B2 and C3 add a row each, which makes three.
    window->PrinterReport(true, Usb("Disc 1", "A1"));
    window->PrinterReport(true, Usb("Disc 1", "B2"));
    window->PrinterReport(true, Usb("Disc 1", "C3"));
    ASSERT_EQ(sheet.Panel()->RowCount(), 3);

    // A loss removes exactly that printer; another kind's loss nothing.
    window->PrinterReport(false, Usb("Disc 1", "B2"));
    window->PrinterReport(false, Swept("10.0.0.5"));
    ASSERT_EQ(sheet.Panel()->RowCount(), 2);
    // The remaining rows keep their order, and C3 moves up from row 2 to row 1.
    EXPECT_EQ(Cell(0, 2), QStringLiteral("A1"));
    EXPECT_EQ(Cell(1, 2), QStringLiteral("C3"));

    // Selecting a row turns Add and Launch Utility on; none, both off.
    EXPECT_FALSE(Enabled("addButton"));
    sheet.Panel()->Table()->selectRow(1);
    EXPECT_TRUE(Enabled("addButton"));
    EXPECT_TRUE(Enabled("launchUtilityButton"));
    sheet.Panel()->Table()->clearSelection();
    EXPECT_FALSE(Enabled("addButton"));
    EXPECT_FALSE(Enabled("launchUtilityButton"));
}

TEST_F(SheetTest, BonjourPrintersShowOnceResolved)
{
    selector::AddDeviceSheet& sheet = Open({Bonjour("Disc%20One"), Bonjour("Disc%20One"), Bonjour("Six")});
    sheet.SelectKind(selector::AddDeviceSheet::kTCPIP);
    // Unlisted while their services resolve.
    EXPECT_EQ(sheet.Panel()->RowCount(), 0);
    // Both reports of "Disc One" start a resolution of their own, so there are three and not two.
    ASSERT_EQ(resolutions.Live(), 3);
    // The escaped space of the URI must be decoded before the name is resolved.
    EXPECT_EQ(resolutions.asked[0].name, "Disc One");

    // One answer moves both waiting entries of the name: one row.
    resolutions.Answer("Disc One", {{"10.0.0.9", "10.0.0.10"}, {"fe80::9"}});
    ASSERT_EQ(sheet.Panel()->RowCount(), 1);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("Disc One"));
    // Of several addresses the first is shown, and IPv4 takes precedence over IPv6.
    EXPECT_EQ(Cell(0, 2), QStringLiteral("10.0.0.9"));
    // Only IPv6: its IPv6 text.
    resolutions.Answer("Six", {{}, {"fe80::6", "fe80::7"}});
    ASSERT_EQ(sheet.Panel()->RowCount(), 2);
    EXPECT_EQ(Cell(1, 2), QStringLiteral("fe80::6"));

    // Lost but answering SNMP on its address: a TCP/IP row there instead.
    answering["10.0.0.9"] = "MFG:Maker;MDL:Disc 1;";
    window->PrinterReport(false, Bonjour("Disc%20One"));
    ASSERT_EQ(sheet.Panel()->RowCount(), 2);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("Six"));
    sheet.Panel()->Table()->selectRow(1);
    ASSERT_NE(sheet.Panel()->SelectedAddress(), nullptr);
    // The cell text alone would look the same for the old row; the address type shows that it was
    // really replaced.
    EXPECT_EQ(sheet.Panel()->SelectedAddress()->GetPrinterAddressType(), tolvast::kTCPIPAddressType);
    EXPECT_EQ(Cell(1, 2), QStringLiteral("10.0.0.9"));
    // Lost and silent: gone; here reported in the scheduler's dnssd:// spelling.
    window->PrinterReport(false,
                          Printer({{"ConnectionType", "Rendezvous"},
                                   {"DeviceURI", "dnssd://Six._ipp._tcp.local/?uuid=1"},
                                   {"Model", "Disc 1"}}));
    EXPECT_EQ(sheet.Panel()->RowCount(), 1);

    // Closing with a resolution running drops them all (kept until then)
    // and stops the indicator.
    window->PrinterReport(true, Bonjour("Late"));
    // The three answered resolutions are still held, so the new one makes four.
    EXPECT_EQ(resolutions.Live(), 4);
    EXPECT_TRUE(sheet.Animating());
    sheet.CancelPressed();
    EXPECT_EQ(resolutions.Live(), 0);
    EXPECT_FALSE(sheet.Animating());
}

// Against the private mDNS daemon of the Bonjour test script, which
// announces BONJOUR_SERVICE at BONJOUR_ADDRESS.
TEST_F(SheetTest, BonjourPrinterResolvedByTheDaemon)
{
    const char* service = std::getenv("BONJOUR_SERVICE");
    const char* address = std::getenv("BONJOUR_ADDRESS");
    if (!service || !address)
        GTEST_SKIP() << "runs with a private mDNS daemon (bonjour.sh)";
    // Takes the place of the fake from SetUp. It must be set before Open, which makes the window.
    services.resolveLater = selector::ResolveServiceLater;
    std::string escaped;
    // Escapes spaces as Bonjour expects of its callers, so "Disc One" becomes "Disc%20One".
    for (const char c : std::string(service))
        escaped += c == ' ' ? std::string("%20") : std::string(1, c);
    selector::AddDeviceSheet& sheet = Open({Bonjour(escaped)});
    sheet.SelectKind(selector::AddDeviceSheet::kTCPIP);
    EXPECT_EQ(sheet.Panel()->RowCount(), 0);
    // Waits in at most 50 rounds of up to 0.1 seconds, about five seconds in total. The Core
    // Foundation run loop brings the resolver's answer and Qt's event loop is served beside it, as
    // this test does not run the application's main loop.
    for (int i = 0; i < 50 && sheet.Panel()->RowCount() == 0; ++i) {
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.1, false);
        QApplication::processEvents();
    }
    ASSERT_EQ(sheet.Panel()->RowCount(), 1);
    EXPECT_EQ(Cell(0, 1), QString::fromUtf8(service));
    EXPECT_EQ(Cell(0, 2), QString::fromLatin1(address));
}

TEST_F(SheetTest, OneEndStopsTheIndicator)
{
    selector::AddDeviceSheet& sheet = Open({});
    EXPECT_FALSE(sheet.Animating());
    // Two begins and a single end leave the indicator stopped, so the sheet must not count the
    // threads.
    sheet.ThreadBegan();
    sheet.ThreadBegan();
    EXPECT_TRUE(sheet.Animating());
    sheet.ThreadEnded();
    EXPECT_FALSE(sheet.Animating());

    // The TCP/IP panel runs it while it shows.
    sheet.SelectKind(selector::AddDeviceSheet::kTCPIP);
    // No thread has begun since the last end, so here the choice of panel alone runs the
    // indicator.
    EXPECT_TRUE(sheet.Animating());
    EXPECT_TRUE(Enabled("findButton"));
    sheet.SelectKind(selector::AddDeviceSheet::kUSB);
    EXPECT_FALSE(sheet.Animating());
    EXPECT_FALSE(Enabled("findButton"));
}

TEST_F(SheetTest, AddSavesOnceAndUpdatesTheSavedPrinter)
{
    // The first entry has the address of a printer that will also be found, but another name. The
    // match therefore has to go by address and not by name.
    store.entries = {NetworkPrinter("Old name", "10.0.0.5"), NetworkPrinter("Other", "10.0.0.7")};
    selector::AddDeviceSheet& sheet = Open({Swept("10.0.0.5"), Swept("10.0.0.6")});
    sheet.SelectKind(selector::AddDeviceSheet::kTCPIP);
    ASSERT_EQ(sheet.Panel()->RowCount(), 2);
    // This is the main window's table, not the sheet's. It is fetched once and stays usable after
    // the sheet closes, because it belongs to the window.
    QAbstractItemModel* table = window->findChild<QTableView*>(QStringLiteral("printerTable"))->model();
    ASSERT_EQ(table->rowCount(), 2);

    // The printer saved already: no new entry; its entry and row take the
    // new name (the model, as no name was answered).
    sheet.Panel()->Table()->selectRow(0);
    sheet.AddPressed();
    // Add closes the sheet, so the reference taken from Open must not be used from here on.
    EXPECT_EQ(window->Sheet(), nullptr);
    ASSERT_EQ(store.entries.size(), 2u);
    // The entry is rewritten in its old place, so the order of the saved printers does not change.
    EXPECT_EQ(store.entries[0], NetworkPrinter("Disc 1", "10.0.0.5"));
    EXPECT_EQ(store.entries[1], NetworkPrinter("Other", "10.0.0.7"));
    EXPECT_EQ(table->data(table->index(0, 2)).toString(), QStringLiteral("Disc 1"));

    // A new one is appended and listed.
    window->AddPressed();
    window->Sheet()->SelectKind(selector::AddDeviceSheet::kTCPIP);
    window->Sheet()->Panel()->Table()->selectRow(1);
    window->Sheet()->AddPressed();
    ASSERT_EQ(store.entries.size(), 3u);
    EXPECT_EQ(store.entries[2], NetworkPrinter("Disc 1", "10.0.0.6"));
    EXPECT_EQ(table->rowCount(), 3);
    // Adding a printer leaves the application running, unlike Launch Utility.
    EXPECT_EQ(terminations, 0);
}

TEST_F(SheetTest, LaunchUtilityQuitsWithoutSaving)
{
    selector::AddDeviceSheet& sheet = Open({Usb("Disc 1", "A1")});
    sheet.Panel()->Table()->selectRow(0);
    ASSERT_TRUE(Enabled("launchUtilityButton"));
    sheet.LaunchUtilityPressed();
    // The fixture counts requests to quit instead of ending the process, so the test can go on to
    // look at the store.
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(store.entries.empty());
}

TEST_F(SheetTest, ManualPrinterAlreadyListedIsChosen)
{
    selector::AddDeviceSheet& sheet = Open({Swept("10.0.0.5"), Swept("10.0.0.6")});
    sheet.SelectKind(selector::AddDeviceSheet::kTCPIP);
    sheet.ManualPrinterFound(std::make_unique<tolvast::TCPIPPrinterAddress>("10.0.0.6", "MDL:Disc 1;"));
    EXPECT_EQ(sheet.Panel()->RowCount(), 2);
    ASSERT_NE(sheet.Panel()->SelectedAddress(), nullptr);
    // The texts are compared because the manual address was handed over and the selected one may
    // be another object.
    EXPECT_EQ(sheet.Panel()->SelectedAddress()->GetPrinterAddressAsString(),
              tolvast::TCPIPPrinterAddress("10.0.0.6", "MDL:Disc 1;").GetPrinterAddressAsString());
    sheet.ManualPrinterFound(std::make_unique<tolvast::TCPIPPrinterAddress>("10.0.0.8", "MDL:Disc 1;"));
    EXPECT_EQ(sheet.Panel()->RowCount(), 3);
}

TEST(FindIPDialogTest, RefusedAddressesKeepTheDialogOpen)
{
    // Qt needs an application object before the first widget, and these tests have no fixture to
    // provide one.
    TestApplication();
    struct Case {
        const char* octets[4];
        const char* status;
    };
    const Case cases[] = {
        {{"0", "0", "0", "0"}, "eillegalIPAddressAllZeroes"},
        {{"255", "255", "255", "255"}, "eillegalIPAddressAll255"},
        {{"127", "0", "0", "1"}, "eillegalIPAddressLoopback"},
        {{"0", "1", "2", "3"}, "eillegalIPAddressFirstOctet"},
        {{"224", "0", "0", "1"}, "eillegalIPAddressFirstOctet"},
        {{"256", "1", "1", "1"}, "eillegalIPAddressOneOrMoreOctetsGreaterThan255"},
        {{"10", "0", "0", "1"}, "einvalidIPAddressNoPrinterFound"},
    };
    for (const Case& c : cases) {
        // The lookup records the address and answers nothing, so even a well-formed address leads
        // to no printer.
        std::vector<std::string> asked;
        int found = 0;
        selector::FindIPDialog dialog(
            [&asked](const std::string& ip) {
                asked.push_back(ip);
                return std::optional<std::string>();
            },
            [&found](std::unique_ptr<tolvast::TCPIPPrinterAddress>) { ++found; });
        dialog.show();
        auto* save = dialog.findChild<QPushButton*>(QStringLiteral("save"));
        for (int i = 0; i < 4; ++i) {
            // Checked before each octet is filled in: Save must stay off until the fourth one has
            // its text.
            EXPECT_FALSE(save->isEnabled());
            // The formatter refuses "256" only as a fourth digit: set it.
            dialog.Octet(i)->setText(QString::fromLatin1(c.octets[i]));
        }
        EXPECT_TRUE(save->isEnabled());
        dialog.SavePressed();
        SCOPED_TRACE(c.status);
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("status"))->text(), QString::fromLatin1(c.status));
        EXPECT_TRUE(dialog.isVisible());
        // QDialog::Rejected is 0 as well, so it takes the visibility check above to show that the
        // dialog was not closed.
        EXPECT_EQ(dialog.result(), 0);
        EXPECT_EQ(found, 0);
        EXPECT_EQ(asked.size(), std::string(c.status) == "einvalidIPAddressNoPrinterFound" ? 1u : 0u);
    }
}

TEST(FindIPDialogTest, TypingAndAFoundPrinter)
{
    TestApplication();
    std::unique_ptr<tolvast::TCPIPPrinterAddress> found;
    selector::FindIPDialog dialog(
        [](const std::string& ip) { return std::optional<std::string>(ip == "192.168.1.20" ? "MDL:Disc 1;" : ""); },
        [&found](std::unique_ptr<tolvast::TCPIPPrinterAddress> a) { found = std::move(a); });
    dialog.show();
    // Keyboard focus is given to an active window, and the focus check on the second octet depends
    // on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.Octet(0)->setFocus();
    // "." moves on; a fourth digit and letters are refused.
    QTest::keyClicks(dialog.Octet(0), QStringLiteral("192."));
    EXPECT_EQ(dialog.Octet(0)->text(), QStringLiteral("192"));
    // The full stop is not entered as text; it moves the focus to the next octet.
    EXPECT_TRUE(dialog.Octet(1)->hasFocus());
    QTest::keyClicks(dialog.Octet(1), QStringLiteral("1688"));
    // Three digits fill an octet, so the last 8 of "1688" is dropped.
    EXPECT_EQ(dialog.Octet(1)->text(), QStringLiteral("168"));
    QTest::keyClicks(dialog.Octet(2), QStringLiteral("1x"));
    EXPECT_EQ(dialog.Octet(2)->text(), QStringLiteral("1"));
    // A letter or ":" (a host name, a port) is refused, and the dialog says why.
    auto* status = dialog.findChild<QLabel*>(QStringLiteral("status"));
    // The message comes from the "x" typed just before, while the "1" ahead of it was accepted.
    EXPECT_EQ(status->text(), QStringLiteral("eIPAddressNumbersOnly"));
    QTest::keyClicks(dialog.Octet(3), QStringLiteral("20:9100"));
    // 2 and 0 are taken, ":" is refused and 9 becomes the third digit; 1, 0 and 0 would each be a
    // fourth and are dropped.
    EXPECT_EQ(dialog.Octet(3)->text(), QStringLiteral("209"));  // the port's digits would make a third one
    // Puts the octet right, so that the address becomes the one the fake lookup knows.
    dialog.Octet(3)->setText(QStringLiteral("20"));
    dialog.SavePressed();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetPrinterIPString(), std::optional<std::string>("192.168.1.20"));
    // Unlike the refused addresses, a found printer closes the dialog with Accepted.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace sheet_test
