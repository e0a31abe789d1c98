/*
 * Tests how printers are discovered and how their presence is checked. The sweep tests run a
 * NetworkSweep against an in-memory network that counts questions and delays answers, and record
 * what the found list announces. The availability tests replace the device-ID and Bluetooth
 * questions with lambdas, and the Bluetooth backend tests run small shell scripts as the backend.
 * Several checks depend on real elapsed time, so their delays and bounds belong together.
 */
#include <PrinterSelector/Availability.h>
#include <PrinterSelector/BluetoothCheck.h>
#include <PrinterSelector/DiscoveryThreads.h>
#include <PrinterSelector/NetworkSweep.h>

#include <Tolvast/ATPrinterAddress.h>
#include <Tolvast/BluetoothAddress.h>
#include <Tolvast/RendezvousPrinterAddress.h>
#include <Tolvast/TCPIPPrinterAddress.h>
#include <Tolvast/USBPrinterAddress.h>

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Announcements {
    std::vector<std::string> log;
    // The returned function writes to this object's log, so the object must outlive the list that
    // holds it. The log has no lock; the sweep tests, whose questions run in parallel, use a
    // guarded lambda instead.
    selector::FoundPrinterList::Announce Sink()
    {
        return [this](bool found, const selector::PrinterDict& printer) {
            // A missing text leaves its place empty, which is why lines without an address read
            // "found  u1" with two spaces.
            log.push_back(std::string(found ? "found " : "lost ") + printer.Text("IPAddress").value_or("") + " " +
                          printer.Text("DeviceURI").value_or(""));
        };
    }
};

selector::PrinterDict Entry(std::initializer_list<std::pair<const char*, std::string>> texts)
{
    return *selector::PrinterDict::FromTexts(texts);
}

TEST(FoundPrinters, ARemovalDropsEveryEntryOfItsURI)
{
    Announcements said;
    selector::FoundPrinterList found(said.Sink());
    found.Found({Entry({{"DeviceURI", "u1"}}), Entry({{"DeviceURI", "u2"}}), Entry({{"DeviceURI", "u1"}}), Entry({})});
    found.Removed({Entry({{"DeviceURI", "u1"}}), Entry({})});
    EXPECT_EQ(said.log,
              (std::vector<std::string>{"found  u1", "found  u2", "found  u1", "found  ", "lost  u1", "lost  u1"}));
    // The entries may be read only while this lock is held. Of the four added, u2 and the one
    // without a URI are left: a removal without a URI matches nothing.
    auto hold = found.Lock();
    EXPECT_EQ(found.Entries().size(), 2u);
}

// Hosts of 10.1.2.x that answer, by their last number, after a delay of
// their own; a try waits for its time-out (hundredths), and the query tries
// twice, as the selection framework's does. Asked from several threads.
struct FakeNetwork {
    std::map<int, std::string> answers;
    std::map<int, std::chrono::milliseconds> delays;
    std::mutex lock;
    std::map<std::string, int> asked;
    std::vector<int> timeouts;
    selector::DeviceIDQuery Query()
    {
        return [this](const std::string& host, int timeout) -> std::optional<std::string> {
            const int last = std::stoi(host.substr(host.rfind('.') + 1));
            std::optional<std::string> answer;
            std::chrono::milliseconds delay{0};
            {
                // The lock covers the bookkeeping but not the sleep below, so questions from
                // several threads really overlap.
                std::lock_guard<std::mutex> hold(lock);
                ++asked[host];
                timeouts.push_back(timeout);
                const auto it = answers.find(last);
                if (it != answers.end())
                    answer = it->second;
                const auto late = delays.find(last);
                if (late != delays.end())
                    delay = late->second;
            }
            // Two tries of `timeout` hundredths at 10 ms each: a timeout of 5 waits 100 ms in
            // total, so a delay of 80 ms is answered and one of 130 ms is not.
            const std::chrono::milliseconds wait(2 * 10 * timeout);
            std::this_thread::sleep_for(std::min(delay, wait));
            return delay <= wait ? answer : std::nullopt;
        };
    }
    int Asked(const std::string& host)
    {
        std::lock_guard<std::mutex> hold(lock);
        // A host never asked gets a fresh entry of 0, so the tests can compare it without a lookup
        // first.
        return asked[host];
    }
    void Forget()
    {
        std::lock_guard<std::mutex> hold(lock);
        asked.clear();
    }
};

std::vector<std::string> Hosts(int first, int last)
{
    std::vector<std::string> hosts;
    for (int i = first; i <= last; ++i)
        hosts.push_back("10.1.2." + std::to_string(i));
    return hosts;
}

selector::SweepPace FastPace()
{
    selector::SweepPace pace;
    // At this rate questions may start 10 microseconds apart, so the pace adds no noticeable time
    // to the tests that aren't about it.
    pace.hostsPerSecond = 100000;
    pace.questionsAtOnce = 4;
    return pace;
}

std::vector<std::string> Sorted(std::vector<std::string> lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(NetworkSweep, EveryAddressIsAPrinterUntilItIsReallyGone)
{
    Announcements said;
    std::mutex saying;
    selector::FoundPrinterList found([&](bool isFound, const selector::PrinterDict& printer) {
        // Announcements can come from the threads that ask, so the log needs its own lock.
        std::lock_guard<std::mutex> hold(saying);
        said.log.push_back(std::string(isFound ? "found " : "lost ") + printer.Text("IPAddress").value_or("") + " " +
                           printer.Text("DeviceID").value_or(""));
    });
    FakeNetwork net;
    // Three printers of one device ID are three printers. A Latin-1 text is
    // read as the printer browser reads it (Mac OS Roman); a padded one up
    // to its padding. Answers that are empty or too long are no printer.
    net.answers = {{3, "MDL:Disc 1;"},
                   {4, "MDL:Disc 1;"},
                   {5, "MDL:Disc 1;"},
                   {9, "MDL:Other;"},
                   {10, ""},
                   {11, "MDL:Disc 2;DES:Imprimante \xe9;"},
                   {12, std::string(selector::kMaxDeviceIDBytes + 1, 'x')},
                   {13, std::string("MDL:Padded;\0\0\0", 14)}};
    // Host 13's text is given a length of 14, 11 characters and three zero bytes, because a plain
    // literal would stop at the first zero. Of the 20 hosts, six are printers: 10 answers with
    // nothing and 12 is one byte over the limit.
    selector::NetworkSweep sweep(Hosts(1, 20), found, net.Query(), FastPace());
    sweep.Sweep();
    // The byte E9 would be é in Latin-1 but is È in Mac OS Roman, hence C3 88 in UTF-8.
    EXPECT_EQ(Sorted(said.log),
              (std::vector<std::string>{
                  "found 10.1.2.11 MDL:Disc 2;DES:Imprimante \xc3\x88;",
                  "found 10.1.2.13 MDL:Padded;",
                  "found 10.1.2.3 MDL:Disc 1;",
                  "found 10.1.2.4 MDL:Disc 1;",
                  "found 10.1.2.5 MDL:Disc 1;",
                  "found 10.1.2.9 MDL:Other;",
              }));
    for (const std::string& host : Hosts(1, 20))
        EXPECT_EQ(net.Asked(host), 1) << host;
    {
        // The inner block gives the lock back before the re-checks below, which work on the same
        // list.
        auto hold = found.Lock();
        std::set<std::string> uris;
        for (const selector::PrinterDict& entry : found.Entries())
            uris.insert(entry.Text("DeviceURI").value_or(""));
        EXPECT_EQ(uris.size(), 6u);  // one key per printer
    }

    // A printer that does not answer stays listed for two re-checks and is
    // lost at the third; the re-checks ask the printers found only.
    said.log.clear();
    net.Forget();
    // Host 9 falls silent. The first two misses announce nothing; the third, below, loses it.
    net.answers.erase(9);
    sweep.Recheck();
    sweep.Recheck();
    EXPECT_TRUE(said.log.empty());
    EXPECT_EQ(net.Asked("10.1.2.10"), 0);
    // One question for each of the two re-checks since Forget, while host 10, never found, got
    // none.
    EXPECT_EQ(net.Asked("10.1.2.3"), 2);
    sweep.Recheck();
    EXPECT_EQ(said.log, (std::vector<std::string>{"lost 10.1.2.9 MDL:Other;"}));
    // Six printers were found and host 9 was lost.
    EXPECT_EQ(sweep.KnownCount(), 5u);

    // One missed answer in between loses nothing.
    said.log.clear();
    // Host 3 misses one re-check and answers the next three, so it never reaches the three misses
    // that lose a printer.
    net.answers.erase(3);
    sweep.Recheck();
    net.answers[3] = "MDL:Disc 1;";
    sweep.Recheck();
    sweep.Recheck();
    sweep.Recheck();
    EXPECT_TRUE(said.log.empty());

    // The next sweep asks the others again and finds the printer back.
    net.answers[9] = "MDL:Other;";
    net.Forget();
    sweep.Sweep();
    EXPECT_EQ(said.log, (std::vector<std::string>{"found 10.1.2.9 MDL:Other;"}));
    // Host 10 gave no usable answer before, so a sweep still asks it.
    EXPECT_EQ(net.Asked("10.1.2.10"), 1);
    EXPECT_EQ(net.Asked("10.1.2.3"), 0);  // found already: left to the re-checks
}

// A printer slower than the first wait is still found (the query tries
// twice), and the wait grows to three times the slowest answer, so that
// one whose answers come somewhat later still is not lost.
TEST(NetworkSweep, WaitsAsLongAsThePrintersAnswer)
{
    Announcements said;
    std::mutex saying;
    selector::FoundPrinterList found([&](bool isFound, const selector::PrinterDict& printer) {
        std::lock_guard<std::mutex> hold(saying);
        said.log.push_back(std::string(isFound ? "found " : "lost ") + printer.Text("IPAddress").value_or(""));
    });
    FakeNetwork net;
    net.answers = {{2, "MDL:Quick;"}, {7, "MDL:Slow;"}};
    net.delays = {{2, std::chrono::milliseconds(30)}, {7, std::chrono::milliseconds(80)}};
    selector::SweepPace pace = FastPace();
    // Host 7 answers after 80 ms, too late for one try of 50 ms but within the 100 ms of two.
    pace.firstTimeout = 5;  // 50 ms a try
    selector::NetworkSweep sweep(Hosts(1, 8), found, net.Query(), pace);
    sweep.Sweep();
    EXPECT_EQ(Sorted(said.log), (std::vector<std::string>{"found 10.1.2.2", "found 10.1.2.7"}));
    // Three times the slowest answer of 80 ms is 240 ms, or 24 hundredths. The measured time can
    // be somewhat longer, so this is a lower bound.
    EXPECT_GE(sweep.Timeout(), 24);
    EXPECT_LE(sweep.Timeout(), pace.longestTimeout);
    // Answers 50 ms later than before: still within the wait.
    net.delays[7] = std::chrono::milliseconds(130);
    // Four re-checks are one more than it takes to lose a silent printer, so a wait that had not
    // grown would show up as a lost line.
    for (int i = 0; i < 4; ++i)
        sweep.Recheck();
    EXPECT_EQ(said.log.size(), 2u);
}

TEST(NetworkSweep, SweepsTheNetworkOfTheInterfaceWithinItsBound)
{
    // `count` leaves out the interface's own address, and the network and broadcast addresses
    // where they fall in the swept range. A /24 has 254 hosts, less its own is 253; a /22 gives
    // 1024 - 3 = 1021. The block cut from the /16 starts at 200 because 201 with its low two bits
    // cleared is 200, and it contains neither end of the /16, so 1023 remain.
    struct Row {
        const char *address, *mask;
        std::size_t count;
        const char *first, *last, *within;
    } rows[] = {
        {"192.168.1.20", "255.255.255.0", 253, "192.168.1.1", "192.168.1.254", "192.168.1.21"},
        {"10.92.0.1", "255.255.252.0", 1021, "10.92.0.2", "10.92.3.254", "10.92.1.30"},
        // Of a /16, the /22 block that holds the address.
        {"172.16.201.7", "255.255.0.0", 1023, "172.16.200.0", "172.16.203.255", "172.16.202.9"},
        {"10.0.0.5", "255.255.255.252", 1, "10.0.0.6", "10.0.0.6", "10.0.0.6"},
        {"10.0.0.5", "255.255.255.254", 0, nullptr, nullptr, nullptr},
    };
    const auto parse = [](const char* text) {
        in_addr address{};
        inet_pton(AF_INET, text, &address);
        // Host byte order, so that masks and steps from one address to the next work as plain
        // arithmetic.
        return ntohl(address.s_addr);
    };
    for (const Row& row : rows) {
        const std::vector<std::string> hosts = selector::SweptHosts({parse(row.address), parse(row.mask)});
        ASSERT_EQ(hosts.size(), row.count) << row.address << "/" << row.mask;
        // The empty case has null texts in its row, and front() on an empty vector is undefined.
        if (row.count == 0)
            continue;
        EXPECT_EQ(hosts.front(), row.first);
        EXPECT_EQ(hosts.back(), row.last);
        EXPECT_NE(std::find(hosts.begin(), hosts.end(), row.within), hosts.end());
        EXPECT_EQ(std::find(hosts.begin(), hosts.end(), row.address), hosts.end());
    }
}

// The sweep keeps its pace: new questions start no faster than it allows.
TEST(NetworkSweep, AsksAtItsPace)
{
    selector::FoundPrinterList found([](bool, const selector::PrinterDict&) {});
    FakeNetwork net;
    selector::SweepPace pace;
    pace.hostsPerSecond = 100;
    pace.questionsAtOnce = 8;
    selector::NetworkSweep sweep(Hosts(1, 21), found, net.Query(), pace);
    const auto start = std::chrono::steady_clock::now();
    sweep.Sweep();
    // 21 hosts at 100 a second start 10 ms apart, which makes 20 gaps or 200 ms. The fake hosts
    // answer at once, so the time comes from the pace.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
}

struct AvailabilityCase {
    const char* what;
    std::vector<selector::PrinterDict> entries;
    std::shared_ptr<tolvast::PrinterAddress> address;
    bool expected;
    int questions;  // device-ID questions asked
};

TEST(Availability, OnDemandCheckByKind)
{
    auto usb = std::make_shared<tolvast::USBPrinterAddress>("U", "V", "Disc 1", "S1");
    auto tcp = std::make_shared<tolvast::TCPIPPrinterAddress>();
    tcp->SetPrinterInfo("T", "Disc 1", "10.0.0.5");
    auto silent = std::make_shared<tolvast::TCPIPPrinterAddress>();
    silent->SetPrinterInfo("T", "Disc 1", "10.0.0.6");
    auto at = std::make_shared<tolvast::ATPrinterAddress>("Lab P:LaserWriter@Lab", "Disc 1");
    auto bt = std::make_shared<tolvast::BluetoothAddress>("B", "V", "Disc 1", "00:11:22:33:44:55");
    // An entry that matches none of the addresses below. It keeps the list from being empty, which
    // by itself would answer false.
    const auto any = Entry({{"DeviceURI", "usb://V/D?serial=other"}, {"Model", "Disc 9"}});
    const std::vector<AvailabilityCase> cases{
        {"empty list: no question", {}, tcp, false, 0},
        {"USB by the text after serial=", {any, Entry({{"DeviceURI", "usb://V/D?x=1&serial=S1"}})}, usb, true, 0},
        {"USB without its serial", {any}, usb, false, 0},
        {"TCP/IP asks the printer", {any}, tcp, true, 1},
        {"TCP/IP that does not answer", {any}, silent, false, 1},
        {"AppleTalk by name", {any, Entry({{"UserFriendlyName", "Lab P"}})}, at, true, 0},
        {"Bluetooth by the backend's model", {any}, bt, true, 0},
    };
    for (const AvailabilityCase& c : cases) {
        // A fresh list and question counter per case, so no case sees the entries of another.
        selector::FoundPrinterList found([](bool, const selector::PrinterDict&) {});
        found.Found(c.entries);
        int questions = 0;
        selector::AvailabilityProbes probes;
        probes.deviceID = [&](const std::string& host, int timeout) -> std::optional<std::string> {
            ++questions;
            EXPECT_EQ(timeout, 100);
            return host == "10.0.0.5" ? std::optional<std::string>("MDL:Disc 1;") : std::nullopt;
        };
        probes.bluetoothModel = [](const std::string& address) -> std::optional<std::string> {
            // The list holds no Bluetooth printer in that case: the answer comes from this model
            // being equal to the address's own.
            return address == "00:11:22:33:44:55" ? std::optional<std::string>("Disc 1") : std::nullopt;
        };
        EXPECT_EQ(selector::CheckAvailability(c.address.get(), found, probes), c.expected) << c.what;
        EXPECT_EQ(questions, c.questions) << c.what;
    }
    // A busy list answers false without a question.
    selector::FoundPrinterList found([](bool, const selector::PrinterDict&) {});
    found.Found({any});
    selector::AvailabilityProbes probes;
    probes.deviceID = [](const std::string&, int) -> std::optional<std::string> {
        ADD_FAILURE() << "asked while the list was busy";
        return "x";
    };
    // `held` tells the test that the other thread has the lock, and `done` keeps it locked until
    // the check has returned. Without the first, the check could run before the list is busy.
    std::promise<void> held, done;
    std::thread holder([&] {
        auto hold = found.Lock();
        held.set_value();
        done.get_future().wait();
    });
    held.get_future().wait();
    EXPECT_FALSE(selector::CheckAvailability(tcp.get(), found, probes));
    // Has to come before the join, since the holder waits for it and the join would never return.
    done.set_value();
    holder.join();
}

class BluetoothBackend : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp puts the real folder name in place of the X's.
        char folder[] = "/tmp/trv-bt-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Script(const std::string& name, const std::string& body)
    {
        const std::string path = dir_ + "/" + name;
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before it is made executable and run.
        std::ofstream(path) << "#!/bin/sh\n" << body;
        chmod(path.c_str(), 0755);
        return path;
    }
    std::string dir_;
};

TEST_F(BluetoothBackend, ReadsTheModelFromTheDeviceID)
{
    // The script fails unless it is called with -idof and the address. It then writes 100000 bytes
    // to its error output, more than a pipe usually holds, before the device ID: a caller that
    // left that output unread in a pipe would block here.
    const std::string backend = Script("bt",
                                       "[ \"$1\" = -idof ] && [ \"$2\" = 00:11 ] || exit 1\n"
                                       "head -c 100000 /dev/zero | tr '\\0' e >&2\nprintf 'MFG:V;MDL:Disc 1;CMD:x;'\n");
    EXPECT_EQ(selector::BluetoothModel({backend}, "00:11"), "Disc 1");
    // The model has to end with a semicolon; without one the text may be cut short and is not
    // taken.
    EXPECT_EQ(selector::BluetoothModel({Script("nosemi", "printf 'MDL:Disc 1'\n")}, "00:11"), std::nullopt);
    EXPECT_EQ(selector::BluetoothModel({dir_ + "/missing"}, "00:11"), std::nullopt);
}

TEST_F(BluetoothBackend, AProgramThatFloodsAndNeverEndsIsGivenUp)
{
    // The script prints a complete model first, so the empty result shows that a program which
    // doesn't end in time is given up whatever it said. With exec, `yes` takes the shell's place,
    // so no shell is left between it and the caller.
    const std::string backend = Script("flood", "printf 'MDL:Disc 1;'\nexec yes flooding >&2\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(selector::BluetoothModel({backend, std::chrono::milliseconds(300)}, "00:11"), std::nullopt);
    // Far above the limit of 300 ms, to leave room for a slow machine while still catching a call
    // that hangs.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
