/*
 * Follows launches in both directions. For incoming ones, an event is read into a request, the
 * action is cut out of a filter text, and a queue identifier is matched to a table row. For
 * outgoing ones, an address and an optional action become an event, and the launcher finds the
 * utility's bundle, starts it and delivers that event. The last test runs a real child process in
 * a temporary folder and judges it by the log it writes.
 */
#include <PrinterSelector/LaunchRequests.h>
#include <PrinterSelector/UtilityLauncher.h>

#include <Tolvast/RendezvousPrinterAddress.h>
#include <Tolvast/USBPrinterAddress.h>

#include <LaunchEvent/EventSocket.h>

#include <gtest/gtest.h>
#include <testsupport/TreePaths.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The marker is found in either case and its value runs to the next semicolon. "a;action:" gives
// empty text, not nullopt, so an empty action stays distinct from a missing one.
TEST(LaunchFilter, ActionOfTheFilterText)
{
    const struct {
        std::optional<std::string> filter;
        std::optional<std::string> action;
    } cases[] = {
        {std::nullopt, std::nullopt}, {"no marker", std::nullopt}, {"x;Action:clean;more", "clean"},
        {"ACTION:align", "align"},    {"a;action:", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(selector::ActionOfFilter(c.filter), c.action) << c.filter.value_or("(none)");
}

TEST(LaunchFilter, RequestsTheSelectorTakes)
{
    const auto event = [](const char* id, std::vector<std::pair<const char*, const char*>> texts) {
        launchevent::Event e{"aevt", id, {}};
        for (const auto& [key, text] : texts)
            e.AddText(key, text);
        return e;
    };
    using R = selector::LaunchRequest;
    // The event ID decides between kQueueLater and kQueueNow for the same "prdt" text. An empty
    // "prdt" is not treated as absent: it makes the event ignored, while an "oapp" with no
    // parameters asks for the window.
    const struct {
        launchevent::Event event;
        R::Kind kind;
        std::string text;
    } cases[] = {
        {event("oapp", {{"prdt", "disc_1"}}), R::kQueueLater, "disc_1"},
        {event("rapp", {{"prdt", "disc_1"}}), R::kQueueNow, "disc_1"},
        {event("oapp", {{"----", "filter"}, {"prdt", "q"}}), R::kQueueLater, "q"},  // "prdt" wins
        {event("oapp", {{"----", "action:x"}}), R::kFilter, "action:x"},
        {event("oapp", {}), R::kShowWindow, ""},
        {event("odoc", {{"prdt", "q"}}), R::kIgnore, ""},
        {event("oapp", {{"prdt", ""}}), R::kIgnore, ""},
    };
    for (const auto& c : cases) {
        const R r = selector::ReadIncomingRequest(c.event);
        EXPECT_EQ(r.kind, c.kind) << c.event.eventID << " " << c.text;
        EXPECT_EQ(r.text, c.text);
    }
}

TEST(LaunchFilter, QueueNamesMatchWithBracketsAndUnderscoresAsBlanks)
{
    // Only the queue name is set, so a match can rest on nothing else in the row.
    auto row = [](std::optional<std::string> queue) {
        auto r = std::make_shared<selector::PrinterRow>();
        r->queueName = std::move(queue);
        return r;
    };
    const std::vector<selector::RowRef> table{row(std::nullopt), row("Disc_Printer_[2]"), row("Disc Printer (2)")};
    const std::vector<selector::PrintSystemPrinter> printers{{"Disc Printer  2 ", "ID-2"}, {"Other", "ID-9"}};
    // The part before the slash, "ID-2", selects the printer named "Disc Printer  2 ". Row 1,
    // "Disc_Printer_[2]", becomes the same text once each underscore and bracket turns into one
    // blank, and runs of blanks are not merged. Row 0 has no queue name and is passed over.
    EXPECT_EQ(selector::RowForQueue(table, printers, "ID-2/queue"), 1u);
    EXPECT_EQ(selector::RowForQueue(table, printers, "ID-3"), std::nullopt);
    EXPECT_EQ(selector::NormalizeQueueName("a_[b]"), "a  b ");
}

TEST(LaunchEvent, UsbAndBonjourPrinters)
{
    tolvast::USBPrinterAddress usb("U", "V", "Disc 1", "S1");
    auto event = selector::LaunchEventFor(&usb, std::string("clean"));
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->eventID, "oapp");
    // Asserted, not just expected, because the next line dereferences the result.
    ASSERT_NE(event->Find("----"), nullptr);
    EXPECT_EQ(event->Find("----")->text, usb.GetPrinterAddressAsString());
    EXPECT_EQ(event->Find("odoc")->text, "clean");
    EXPECT_EQ(event->Find("pURI"), nullptr);

    tolvast::RendezvousPrinterAddress bonjour;
    bonjour.SetPrinterInfo("B", "Disc 1", "10.0.0.8", "Desk", "local.", "mdns://Desk._pdl-datastream._tcp.local./");
    event = selector::LaunchEventFor(&bonjour, std::nullopt);
    ASSERT_TRUE(event.has_value());
    // Without an action the parameter is left out, not sent as empty text.
    EXPECT_EQ(event->Find("odoc"), nullptr);
    ASSERT_NE(event->Find("pURI"), nullptr);
    EXPECT_EQ(event->Find("pURI")->text, "mdns://Desk._pdl-datastream._tcp.local./");
}

// A file that does not exist yet reads as empty text, which lets the wait loop below call this
// before the utility has written its log.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stub utility installed as the model's utility in a folder of
// applications; the selector's own bundle stands elsewhere.
TEST(UtilityLauncher, AStoppedUtilityIsStartedAndSentOneEvent)
{
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char folder[] = "/tmp/trv-selector-launch-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const fs::path root = folder;
    // The process number keeps the bundle identifier of one test run apart from that of another
    // running at the same time.
    const std::string identifier = "com.example.selector-test-" + std::to_string(getpid());
    const fs::path utility = root / "Apps/Disc Utility.app";
    fs::create_directories(utility / "Contents/MacOS");
    // The plist written below names no executable; the binary carries the bundle's own name, "Disc
    // Utility".
    fs::copy_file(testsupport::BuildPath(TRV_STUB_UTILITY), utility / "Contents/MacOS/Disc Utility");
    std::ofstream(utility / "Contents/Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>"
        << identifier << "</string></dict></plist>\n";
    fs::create_directories(root / "runtime");
    // The variables have to be in place before the launch, since a child process receives its
    // environment when it starts.
    setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    setenv("TRV_STUB_LOG", (root / "stub.log").c_str(), 1);
    setenv("TRV_APPLICATIONS_DIR", (root / "Apps").c_str(), 1);

    tolvast::USBPrinterAddress usb("U", "V", "Disc 1", "S1");
    selector::UtilityLauncher launcher(
        [](tolvast::PrinterAddress*) { return std::optional<std::string>("Disc Utility"); },
        (root / "Elsewhere/Selector.app").string(), launchevent::LaunchWait{100, std::chrono::milliseconds(20)});
    launcher.Prepare(&usb);
    EXPECT_TRUE(launcher.found());
    EXPECT_EQ(launcher.utilityPath(), utility.string());
    // A whole filter text goes in; the log check below expects only its action, "clean", to reach
    // the utility.
    EXPECT_TRUE(launcher.Launch(&usb, std::string("x;action:clean")));

    std::string log;
    // The log is written by another process, so it is polled: up to 250 rounds of 20 ms, about 5
    // seconds, ending early once an event shows.
    for (int i = 0; i < 250 && log.find("aevt") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        log = ReadFile(root / "stub.log");
    }
    // Position 0 means the start was logged ahead of everything else, the event included.
    EXPECT_EQ(log.find("started"), 0u) << log;
    EXPECT_NE(log.find("aevt oapp"), std::string::npos) << log;
    // The first "aevt oapp" is also the last "aevt" of any kind, so exactly one event was logged.
    EXPECT_EQ(log.find("aevt oapp"), log.rfind("aevt"));
    EXPECT_NE(log.find("odoc TEXT clean"), std::string::npos) << log;

    // A name no bundle has: nothing found, nothing sent.
    selector::UtilityLauncher missing([](tolvast::PrinterAddress*) { return std::optional<std::string>("Nothing"); },
                                      "/x/Selector.app");
    // Launch is called without Prepare here, and still has to report that there is no utility.
    EXPECT_FALSE(missing.Launch(&usb, std::nullopt));
    EXPECT_FALSE(missing.found());
    // Later tests in this process must not search the folder removed on the next line.
    unsetenv("TRV_APPLICATIONS_DIR");
    fs::remove_all(root);
}

}  // namespace
