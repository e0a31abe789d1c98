// The window over the model, offscreen: the overlay, the details pane's
// shortened texts, Delete's selection, the Launch and Settings buttons.
#include <SelectorWindow/LoadingOverlay.h>
#include <SelectorWindow/MainWindow.h>

#include <Tolvast/RendezvousPrinterAddress.h>
#include <Tolvast/TCPIPPrinterAddress.h>
#include <Tolvast/USBPrinterAddress.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <gtest/gtest.h>

#include <AppKit/Geometry.h>
#include <AppKit/Menu.h>
#include <AppKit/NSUserDefaults.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../../tests/Fakes.h"
#include "../../tests/TextDictionaries.h"
#include "WindowFixture.h"

namespace mainwindow_test {

namespace fs = std::filesystem;

using selector::test::Queues;

// Fills an address object and returns its own string form, so that a saved entry in the store has
// the format the address class writes. The model defaults to "Disc 1"; a test passes another where
// the model matters.
std::string NetworkPrinter(const std::string& name, const std::string& ip, const std::string& model = "Disc 1")
{
    tolvast::TCPIPPrinterAddress address;
    address.SetPrinterInfo(name, model, ip);
    return address.GetPrinterAddressAsString();
}

std::string BonjourPrinter(const std::string& service)
{
    tolvast::RendezvousPrinterAddress address;
    // The service's name goes in three times: as the printer's name, as the service and,
    // unescaped, in the dnssd URI.
    address.SetPrinterInfo(service, "Disc 1", std::nullopt, service, "local.", "dnssd://" + service);
    return address.GetPrinterAddressAsString();
}

// Fixture of the window tests. A test fills the store, the catalog and the services first, calls
// Open(), then hands the window a queue list; the saved entries show as rows after that list, not
// before it.
class WindowTest : public selector::test::WindowFixture {
protected:
    WindowTest() : WindowFixture("selectorwindow-") {}
    void SetUp() override
    {
        WindowFixture::SetUp();
        // By default no web port answers, which keeps the tests off the network. A test that needs
        // Settings enabled puts another function here before Open().
        services.webPortAnswers = [](const std::string&) { return false; };
    }
    // Makes the model first, as the window is built over it, then shows the window at a fixed size
    // so that the room for the pane's texts does not vary between tests.
    selector::MainWindow& Open()
    {
        MakeModel();
        MakeWindow();
        window->resize(800, 400);
        window->show();
        return *window;
    }
    // Finds a child by type and object name. The result is null when no child has both, and Text()
    // and Enabled() use it unchecked, so a renamed widget crashes those tests instead of failing
    // an expectation.
    template <typename T>
    T* Child(const char* name)
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    QString Text(const char* name) { return Child<QLabel>(name)->text(); }
    bool Enabled(const char* name) { return Child<QPushButton>(name)->isEnabled(); }
};

TEST_F(WindowTest, FirstQueueListRemovesTheOverlayOnce)
{
    // Saved before the window opens, so the row counts below show when the window begins to list
    // saved entries.
    store.entries = {NetworkPrinter("Saved", "10.0.0.9")};
    selector::MainWindow& w = Open();
    EXPECT_TRUE(w.Loading());
    EXPECT_NE(w.findChild<QWidget*>(QStringLiteral("ProgressView")), nullptr);

    // A first notice without a list: the overlay goes, no row shows.
    w.QueueListArrived(nullptr);
    // A null list still counts as the first notice: it ends the loading state and the discovery
    // threads are started, yet the saved entry stays out of the table.
    EXPECT_FALSE(w.Loading());
    EXPECT_EQ(w.findChild<QWidget*>(QStringLiteral("ProgressView")), nullptr);
    EXPECT_TRUE(model->Threads().Started());
    EXPECT_EQ(Child<QTableView>("printerTable")->model()->rowCount(), 0);

    // A later list fills the table and nothing else comes back.
    w.QueueListArrived(
        Queues({{{"protocol", "socket"}, {"name", "q"}, {"model_name", "Disc 1"}, {"address", "10.0.0.5"}}}).get());
    EXPECT_EQ(w.findChild<QWidget*>(QStringLiteral("ProgressView")), nullptr);
    EXPECT_EQ(Child<QTableView>("printerTable")->model()->rowCount(), 2);
}

TEST_F(WindowTest, LongNameIsShortenedWithItsToolTip)
{
    // 120 wide letters, so that the name cannot fit the field in a window 800 wide.
    const std::string longName(120, 'W');
    store.entries = {NetworkPrinter(longName, "10.0.0.9"), NetworkPrinter("Short", "10.0.0.8")};
    selector::MainWindow& w = Open();
    // An empty list, unlike a null one, lets the saved entries show. They keep the store's order:
    // row 0 is the long name, row 1 is "Short".
    w.QueueListArrived(Queues({}).get());

    w.SelectRow(0);
    QLabel* name = Child<QLabel>("nameField");
    EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
    EXPECT_LT(name->text().size(), 120);
    // The cut is judged by measured width, not by a count of characters: the text with its
    // ellipsis must fit inside the label.
    EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->contentsRect().width());
    EXPECT_EQ(name->toolTip(), QString::fromStdString(longName));

    w.SelectRow(1);
    EXPECT_EQ(name->text(), QStringLiteral("Short"));
    // The tool tip belongs to a shortened name. It has to be cleared here, or the long name of row
    // 0 would still pop up over "Short".
    EXPECT_TRUE(name->toolTip().isEmpty());
    // Every title shows whole, the address row's longest included.
    QApplication::processEvents();
    for (const char* title : {"nameTitle", "kindTitle", "addressTitle", "utilityTitle", "availableTitle"}) {
        QLabel* label = Child<QLabel>(title);
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width()) << title;
    }

    // No selection blanks the pane; choosing a row brings its titles back.
    const QString title = Text("nameTitle");
    w.SelectRow(std::nullopt);
    EXPECT_TRUE(Text("nameField").isEmpty());
    EXPECT_TRUE(Text("nameTitle").isEmpty());
    w.SelectRow(1);
    EXPECT_EQ(Text("nameTitle"), title);
}

TEST_F(WindowTest, DeleteKeepsTheQueueRowAndSelectsTheNext)
{
    // Same name, model and address as the queue below. The two are not merged: row 0 is the queue,
    // row 1 this entry and row 2 "Other", hence the three rows.
    const std::string both = NetworkPrinter("q", "10.0.0.5");
    store.entries = {both, NetworkPrinter("Other", "10.0.0.6")};
    selector::MainWindow& w = Open();
    w.QueueListArrived(
        Queues({{{"protocol", "socket"}, {"name", "q"}, {"model_name", "Disc 1"}, {"address", "10.0.0.5"}}}).get());
    QAbstractItemModel* rows = Child<QTableView>("printerTable")->model();
    ASSERT_EQ(rows->rowCount(), 3);

    // The queue row cannot be deleted.
    w.SelectRow(0);
    EXPECT_FALSE(Enabled("deleteButton"));
    EXPECT_EQ(Text("messageField"), QStringLiteral("ePrinterInPrinterSetupUtility"));

    // The saved row of the same printer goes, with its entry; the next row
    // takes the selection.
    w.SelectRow(1);
    EXPECT_TRUE(Enabled("deleteButton"));
    w.DeletePressed();
    ASSERT_EQ(rows->rowCount(), 2);
    // Column 2 holds the name. Finding "q" in row 0 shows that the queue's row outlived the
    // deletion of the saved entry with the same address.
    EXPECT_EQ(rows->data(rows->index(0, 2)).toString(), QStringLiteral("q"));
    EXPECT_EQ(store.entries.size(), 1u);
    // "Other" moves up from row 2 to row 1, so the selected index stays 1 while the printer behind
    // it changes; the pane must be filled again for it.
    ASSERT_EQ(w.SelectedRow(), std::optional<std::size_t>(1));
    EXPECT_EQ(Text("nameField"), QStringLiteral("Other"));

    // Deleting the last row leaves none selected and the pane blank.
    w.DeletePressed();
    // This second press acts on the selection the first one left. With row 1 gone nothing follows
    // it, and the selection is dropped rather than moved back to the queue in row 0.
    EXPECT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(w.SelectedRow(), std::nullopt);
    EXPECT_TRUE(Text("nameField").isEmpty());
    EXPECT_FALSE(Enabled("launchButton"));
}

// Each kind's address in the pane: a saved AppleTalk row shows its zone,
// never what the row before it showed.
TEST_F(WindowTest, TheAddressValueIsTheChosenRowsOwn)
{
    // Four entries in the order of the expected pairs below, which are looked up by row number.
    // The second AppleTalk entry has no Zone field.
    store.entries = {tolvast::USBPrinterAddress("Usb", "Maker", "Disc 1", "SN0042").GetPrinterAddressAsString(),
                     "ATK;Name:Lab;Type:LaserWriter;Zone:Second Floor;MDL:Disc 1;",
                     "ATK;Name:Hall;Type:LaserWriter;MDL:Disc 1;", NetworkPrinter("Net", "10.0.0.9")};
    selector::MainWindow& w = Open();
    w.QueueListArrived(Queues({}).get());
    const std::pair<const char*, const char*> shown[] = {{"eSerialNumberPrompt", "SN0042"},
                                                         {"eZonePrompt", "Second Floor"},
                                                         {"eZonePrompt", ""},  // none saved
                                                         {"eIPAddressPrompt", "10.0.0.9"}};
    // The ascending order matters: row 2, without a zone, is chosen right after row 1, so a field
    // left untouched for a missing value would still read "Second Floor".
    for (std::size_t row = 0; row < 4; ++row) {
        w.SelectRow(row);
        EXPECT_EQ(Text("addressTitle").toStdString(), shown[row].first) << row;
        EXPECT_EQ(Text("addressField").toStdString(), shown[row].second) << row;
    }
}

// A report that refreshes the pane turns Settings off for a model of the
// family 4; another model keeps what the full fill gave.
TEST_F(WindowTest, ARefreshTurnsSettingsOffForFamilyFour)
{
    catalog.models["Other"] = selector::test::Facts(2, true, false, false);
    services.webPortAnswers = [](const std::string&) { return true; };
    for (const char* modelName : {"Disc 1", "Other"}) {
        store.entries = {NetworkPrinter("Web", "10.0.0.9", modelName)};
        selector::MainWindow& w = Open();
        w.QueueListArrived(Queues({}).get());
        // Set by hand before the row is chosen, so that the result does not wait for a discovery
        // thread to report the printer.
        model->List().Table()[0]->availability = true;
        w.SelectRow(0);
        EXPECT_TRUE(Enabled("settingsButton")) << modelName;
        // The report carries the row's IP address and names "Disc 1" in both rounds. The outcome
        // still follows the model of the saved row: Settings goes off for "Disc 1" and stays on
        // for "Other".
        w.PrinterReport(true,
                        *selector::PrinterDict::FromTexts(
                            {{"ConnectionType", "Wendrel"}, {"IPAddress", "10.0.0.9"}, {"DeviceURI", "MDL:Disc 1;"}}));
        EXPECT_EQ(Enabled("settingsButton"), std::string(modelName) != "Disc 1") << modelName;
        EXPECT_EQ(Text("availableField"), QStringLiteral("eYes"));
        // The window was built over the current model, so it is destroyed before the next round's
        // Open() makes another one.
        window.reset();
    }
}

TEST_F(WindowTest, BonjourPrinterOnlyOnIPv6)
{
    // One outcome of resolving the service: the addresses found, whether the model can use IPv6
    // (empty when that is unknown), then the expected Launch state and whether the pane explains
    // why Launch is off.
    struct Case {
        std::vector<std::string> ipv4, ipv6;
        std::optional<bool> supportsIPv6;
        bool launch;
        bool cannotLaunchMessage;
    };
    // Launch needs an IPv4 address, or an IPv6 one that the model is not known to refuse. The
    // message belongs to the refusal alone: the last case has Launch off too, but shows no message
    // because nothing was resolved.
    const Case cases[] = {
        {{}, {"fe80::1"}, false, false, true},         // the model cannot use IPv6
        {{}, {"fe80::1"}, true, true, false},          // ... and one that can
        {{}, {"fe80::1"}, std::nullopt, true, false},  // no model: nothing forbids it
        {{"10.0.0.7"}, {"fe80::1"}, false, true, false},
        {{}, {}, true, false, false},  // not resolved: not available
    };
    for (const Case& c : cases) {
        store.entries = {BonjourPrinter("Disc Printer")};
        // Also checks that the resolver is asked for the bare service name, without type or
        // domain. The case is captured by reference, which holds because the array outlives the
        // loop.
        services.resolve = [&c](const std::string& name, float) {
            EXPECT_EQ(name, "Disc Printer");
            return selector::BonjourResolution{c.ipv4, c.ipv6};
        };
        services.supportsIPv6 = [&c](tolvast::PrinterAddress*) { return c.supportsIPv6; };
        // Always true, so an "eNo" below can come only from a service without addresses.
        services.available = [](tolvast::PrinterAddress*) { return true; };
        selector::MainWindow& w = Open();
        w.QueueListArrived(Queues({}).get());
        w.SelectRow(0);
        // Marks a failure with ten per IPv4 address plus one per IPv6 address: 1 is IPv6 only, 11
        // is both, 0 is unresolved. The first three cases share the 1.
        SCOPED_TRACE(c.ipv4.size() * 10 + c.ipv6.size());
        EXPECT_EQ(Enabled("launchButton"), c.launch);
        EXPECT_EQ(Text("messageField") == QStringLiteral("Utility cannot be launched via current connection type"),
                  c.cannotLaunchMessage);
        // Availability follows the resolution, not the Launch button: the first case shows "eYes"
        // although its printer cannot be launched.
        EXPECT_EQ(Text("availableField"), c.ipv4.empty() && c.ipv6.empty() ? "eNo" : "eYes");
        window.reset();
    }
}

// Bonjour queues as the scheduler names them (dnssd://, the service's name
// percent-escaped) whose names hold spaces, brackets and letters beyond
// ASCII: each resolves through the mDNS daemon, is available and can be
// launched (bonjour.sh).
TEST_F(WindowTest, BonjourQueuesResolvedByTheDaemon)
{
    // BONJOUR_MORE lists the published service names separated by "|"; BONJOUR_ADDRESS is the IP
    // address they must all resolve to.
    const char* more = std::getenv("BONJOUR_MORE");
    const char* address = std::getenv("BONJOUR_ADDRESS");
    if (!more || !address)
        GTEST_SKIP() << "runs with a private mDNS daemon (bonjour.sh)";
    services.resolve = selector::ApplicationServices(*std::make_unique<selector::SelectorModel>(
                                                         catalog, store, selector::DiscoveryThreads::Options{}),
                                                     catalog, "", {})
                           .resolve;
    services.available = [](tolvast::PrinterAddress*) { return true; };
    std::string names = more;
    std::vector<std::string> published;
    // Splits at the bars. For "a|b" the first pass takes "a" and sets start to 2; the second finds
    // no bar, takes "b" up to the size 3 and sets start to 4, which ends the loop.
    for (std::size_t start = 0; start <= names.size();) {
        const std::size_t bar = std::min(names.find('|', start), names.size());
        published.push_back(names.substr(start, bar - start));
        start = bar + 1;
    }
    for (const std::string& name : published) {
        std::string escaped;
        // The bytes must be unsigned: isalnum() is undefined for negative values, and a negative
        // char would print as FFFFFFC3 instead of C3.
        for (unsigned char c : name) {
            if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
                escaped += static_cast<char>(c);
            } else {
                char hex[4];
                // Room for the percent sign, two hex digits and the terminator. A space becomes
                // %20, and a UTF-8 letter of two bytes, such as C3 A9, becomes %C3%A9.
                std::snprintf(hex, sizeof hex, "%%%02X", c);
                escaped += hex;
            }
        }
        selector::MainWindow& w = Open();
        w.QueueListArrived(Queues({{{"protocol", "mdns"},
                                    {"name", name},
                                    {"model_name", "Disc 1"},
                                    {"address", escaped + "._pdl-datastream._tcp.local"},
                                    {"uri", "dnssd://" + escaped + "._pdl-datastream._tcp.local/?uuid=1"},
                                    {"QID", "q"}}})
                               .get());
        w.SelectRow(0);
        EXPECT_EQ(Text("availableField"), QStringLiteral("eYes")) << name;
        EXPECT_TRUE(Enabled("launchButton")) << name;
        EXPECT_NE(Text("messageField"), QStringLiteral("Utility cannot be launched via current connection type"));
        // The cast is unchecked and relies on row 0 being the mdns queue just handed in, whose
        // address is a Bonjour one. Choosing the row has stored the resolved IP in it.
        auto* bonjour = static_cast<tolvast::RendezvousPrinterAddress*>(model->List().Table()[0]->address.get());
        EXPECT_EQ(bonjour->GetPrinterIPString(), address) << name;
        window.reset();
    }
}

// A listener on port 80 of the loopback address, while it lives.
class WebPort {
public:
    // Nothing accepts connections here. The kernel completes the handshake for a listening socket
    // by itself, so a client's connect succeeds all the same.
    WebPort()
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        // Lets the port be bound again while connections from an earlier run still linger in
        // TIME_WAIT.
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(80);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Each step runs only if the one before it succeeded. Any failure, such as lacking the
        // right to bind a port below 1024, leaves listening_ false, and the test is skipped.
        listening_ =
            fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd_, 4) == 0;
    }
    ~WebPort()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool listening() const { return listening_; }

private:
    int fd_ = -1;
    bool listening_ = false;
};

TEST_F(WindowTest, SettingsOnlyWhileTheWebPortAnswers)
{
    // The real probe of the application.
    selector::WindowServices real = selector::ApplicationServices(
        *std::make_unique<selector::SelectorModel>(catalog, store, selector::DiscoveryThreads::Options{}), catalog, "",
        {});
    services.webPortAnswers = real.webPortAnswers;
    const fs::path opened = folder / "opened";
    const fs::path opener = folder / "opener";
    {
        // The enclosing block closes the stream, so the script is fully written, and no longer
        // open for writing, before it is run.
        std::ofstream script(opener);
        // Written aside, then renamed: the file appears whole or not at all.
        script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened.string() << ".part' && mv '" << opened.string()
               << ".part' '" << opened.string() << "'\n";
    }
    fs::permissions(opener, fs::perms::owner_all);
    setenv("TRV_URL_OPENER", opener.c_str(), 1);

    store.entries = {NetworkPrinter("Web", "127.0.0.1")};
    selector::MainWindow& w = Open();
    w.QueueListArrived(Queues({}).get());
    model->List().Table()[0]->availability = true;

    w.SelectRow(0);
    // Nothing listens on port 80 yet. Settings is off while Launch is on, so the web port's answer
    // does not affect Launch.
    EXPECT_FALSE(Enabled("settingsButton"));
    EXPECT_TRUE(Enabled("launchButton"));
    {
        // The listener lives to the end of this block, past SettingsPressed(); its closing is what
        // makes the printer unreachable for the last check.
        WebPort port;
        if (!port.listening())
            GTEST_SKIP() << "port 80 cannot be opened here";
        // The row is dropped and chosen again so that the pane is filled anew and the port, now
        // open, is probed.
        w.SelectRow(std::nullopt);
        w.SelectRow(0);
        EXPECT_TRUE(Enabled("settingsButton"));
        w.SettingsPressed();
    }
    // The opener runs as a process of its own: on a loaded machine it may
    // take a while to start.
    for (int i = 0; i < 500 && !fs::exists(opened); ++i)
        usleep(20000);
    // The wait above ends after at most 500 times 20 ms, about ten seconds. If the opener never
    // ran, the text stays empty and the comparison fails instead of hanging.
    std::ifstream url(opened);
    std::string text;
    std::getline(url, text);
    EXPECT_EQ(text, "http://127.0.0.1/");
    unsetenv("TRV_URL_OPENER");

    // A printer no longer reachable turns Settings off again.
    w.SelectRow(std::nullopt);
    w.SelectRow(0);
    EXPECT_FALSE(Enabled("settingsButton"));
}

}  // namespace mainwindow_test

namespace mainwindow_test {

// The window's frame comes back in the next window; the application's
// menu carries the application's name.
TEST_F(WindowTest, FrameIsKeptAndTheMenuNamesTheApplication)
{
    // The process ID gives the run its own defaults domain, apart from parallel runs and from the
    // user's real settings.
    const std::string id = "com.example.selector-frame-" + std::to_string(getpid());
    TRVCFOwner<CFStringRef> application(CFStringCreateWithCString(nullptr, id.c_str(), kCFStringEncodingUTF8));
    appkit::NSUserDefaults defaults(application.get());
    services.frameDefaults = &defaults;
    Open();
    const QRect frame(60, 70, 700, 380);
    window->setGeometry(frame);
    QApplication::processEvents();
    // Read back once the events are handled, because the platform may not give exactly the
    // geometry asked for; the next window is compared with what this one really had.
    const appkit::Rect kept = appkit::Frame(window.get());
    window.reset();

    // Built directly instead of through Open(), whose resize to 800 by 400 would overwrite the
    // frame that the new window restores.
    window = std::make_unique<selector::MainWindow>(*model, store, services);
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(appkit::StringFromRect(appkit::Frame(window.get())).toStdString(),
              appkit::StringFromRect(kept).toStdString());

    ASSERT_EQ(window->MainMenu()->actions().size(), 1);
    QAction* menu = window->MainMenu()->actions().first();
    EXPECT_EQ(appkit::Tag(menu), 100);
    const QString name = menu->text();
    EXPECT_FALSE(name.isEmpty());
    // "%@" is the placeholder for the application's name; finding it would mean the text was never
    // filled in.
    EXPECT_FALSE(name.contains(QStringLiteral("%@")));
    for (int tag : {110, 120, 130}) {
        QAction* item = appkit::ItemWithTag(menu->menu(), tag);
        ASSERT_NE(item, nullptr) << tag;
        EXPECT_TRUE(item->text().contains(name)) << item->text().toStdString();
        EXPECT_FALSE(item->text().contains(QStringLiteral("%@")));
    }
    window.reset();  // before the defaults it keeps its frame in
    defaults.setObject(nullptr, CFSTR("NSWindow Frame SelectPrinterMainFrame"));
}

}  // namespace mainwindow_test

namespace mainwindow_test {

// The overlay's status line stays centred on whole points through resizes
// and longer texts.
TEST(LoadingOverlayTest, StatusLineStaysCentred)
{
    TestApplication();
    selector::LoadingOverlay overlay;
    overlay.show();
    auto* line = overlay.findChild<QLabel*>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(overlay.property("tag").toInt(), 99999);
    // Repeats the expected placing with floor() rather than a bare cast, which differs once the
    // line is wider than the overlay: 77 / 2.0 - 120 / 2.0 is -21.5, which floors to -22 but casts
    // to -21.
    const auto centred = [&] {
        const QRect r = line->geometry();
        return r.x() == static_cast<int>(std::floor(overlay.width() / 2.0 - r.width() / 2.0)) &&
            r.y() == static_cast<int>(std::floor(overlay.height() / 2.0 - r.height() / 2.0));
    };
    for (const QSize size : {QSize(301, 199), QSize(640, 480), QSize(77, 33)}) {
        overlay.resize(size);
        QApplication::processEvents();
        EXPECT_TRUE(centred()) << size.width() << "x" << size.height();
    }
    overlay.resize(500, 300);
    QApplication::processEvents();
    const int before = line->width();
    // No events are processed after this call, so the line has to grow and be centred again within
    // setStatusText() itself, not at the next resize.
    overlay.setStatusText(QStringLiteral("Loading printers of a much longer list..."));
    EXPECT_EQ(overlay.statusText(), QStringLiteral("Loading printers of a much longer list..."));
    EXPECT_GT(line->width(), before);
    EXPECT_TRUE(centred());
}

}  // namespace mainwindow_test

namespace mainwindow_test {

// A print-queue request waiting for the list launches once it is in; one
// that matches no queue leaves the window open.
TEST_F(WindowTest, QueueRequestLaunchesOnceTheListArrives)
{
    // Pairs each queue's name with its ID. A request carries the ID; the row is found by the name,
    // so "ID-1" leads to the queue "disc_one".
    services.printSystemPrinters = [] {
        return std::vector<selector::PrintSystemPrinter>{{"disc_one", "ID-1"}, {"other", "ID-2"}};
    };
    Open();
    EXPECT_FALSE(window->LaunchForQueue("ID-1"));  // no rows yet
    // The request waits in the model, with a part after the slash that does not hinder the match
    // with "ID-1". No launch happens until a list arrives.
    model->SetPendingQueueLaunch("ID-1/x");
    EXPECT_EQ(terminations, 0);
    const auto queues =
        Queues({{{"protocol", "socket"}, {"name", "disc_one"}, {"model_name", "Disc 1"}, {"address", "10.0.0.5"}}});
    window->QueueListArrived(queues.get());
    EXPECT_EQ(terminations, 1);
    window->QueueListArrived(queues.get());
    // The waiting request was used up by the first list; otherwise each later list would launch
    // the printer again.
    EXPECT_EQ(terminations, 1);
    // Two ways to miss: the print system knows "ID-2" but its queue has no row, and "ID-9" is
    // unknown to it. Neither ends the application.
    EXPECT_FALSE(window->LaunchForQueue("ID-2"));
    EXPECT_FALSE(window->LaunchForQueue("ID-9"));
    EXPECT_EQ(terminations, 1);
    // A direct request still works after the waiting one is spent, and its launch adds the second
    // termination.
    EXPECT_TRUE(window->LaunchForQueue("ID-1"));
    EXPECT_EQ(terminations, 2);
}

}  // namespace mainwindow_test
