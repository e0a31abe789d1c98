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
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Announcements {
    std::vector<std::string> log;
    selector::FoundPrinterList::Announce Sink()
    {
        return [this](bool found, const selector::PrinterDict& printer) {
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
    auto hold = found.Lock();
    EXPECT_EQ(found.Entries().size(), 2u);
}

// Hosts of 10.1.2.x that answer, by their last number.
struct FakeNetwork {
    std::map<int, std::string> answers;
    std::vector<std::pair<std::string, int>> asked;
    selector::DeviceIDQuery Query()
    {
        return [this](const std::string& host, int timeout) -> std::optional<std::string> {
            asked.emplace_back(host, timeout);
            const int last = std::stoi(host.substr(host.rfind('.') + 1));
            const auto it = answers.find(last);
            if (it == answers.end())
                return std::nullopt;
            return it->second;
        };
    }
};

TEST(NetworkSweep, FindsLosesAndFindsAgain)
{
    Announcements said;
    selector::FoundPrinterList found(said.Sink());
    FakeNetwork net;
    // Two hosts with one device ID: the first swept is reported. Answers
    // that are empty, not UTF-8 or too long are no printer.
    net.answers = {{3, "MDL:Disc 1;"}, {7, "MDL:Disc 1;"},    {9, "MDL:Other;"},
                   {10, ""},           {11, "MDL:\xff\xfe;"}, {12, std::string(selector::kMaxDeviceIDBytes + 1, 'x')}};
    selector::NetworkSweep sweep("10.1.2", found, net.Query());
    sweep.RunPass();
    EXPECT_EQ(said.log, (std::vector<std::string>{"found 10.1.2.3 MDL:Disc 1;", "found 10.1.2.9 MDL:Other;"}));
    ASSERT_EQ(net.asked.size(), 255u);
    EXPECT_EQ(net.asked.front(), (std::pair<std::string, int>("10.1.2.0", 1)));
    EXPECT_EQ(net.asked.back(), (std::pair<std::string, int>("10.1.2.254", 1)));

    // Silent: lost in the next pass (re-checked at 20 ms first).
    said.log.clear();
    net.asked.clear();
    net.answers.erase(9);
    sweep.RunPass();
    EXPECT_EQ(net.asked[0], (std::pair<std::string, int>("10.1.2.9", 2)));
    EXPECT_EQ(said.log, (std::vector<std::string>{"lost 10.1.2.9 MDL:Other;"}));
    said.log.clear();
    net.answers[9] = "MDL:Other;";
    sweep.RunPass();
    EXPECT_EQ(said.log, (std::vector<std::string>{"found 10.1.2.9 MDL:Other;"}));
    EXPECT_EQ(sweep.KnownCount(), 2u);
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
    std::promise<void> held, done;
    std::thread holder([&] {
        auto hold = found.Lock();
        held.set_value();
        done.get_future().wait();
    });
    held.get_future().wait();
    EXPECT_FALSE(selector::CheckAvailability(tcp.get(), found, probes));
    done.set_value();
    holder.join();
}

class BluetoothBackend : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/trv-bt-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Script(const std::string& name, const std::string& body)
    {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body;
        chmod(path.c_str(), 0755);
        return path;
    }
    std::string dir_;
};

TEST_F(BluetoothBackend, ReadsTheModelFromTheDeviceID)
{
    const std::string backend = Script("bt",
                                       "[ \"$1\" = -idof ] && [ \"$2\" = 00:11 ] || exit 1\n"
                                       "head -c 100000 /dev/zero | tr '\\0' e >&2\nprintf 'MFG:V;MDL:Disc 1;CMD:x;'\n");
    EXPECT_EQ(selector::BluetoothModel({backend}, "00:11"), "Disc 1");
    EXPECT_EQ(selector::BluetoothModel({Script("nosemi", "printf 'MDL:Disc 1'\n")}, "00:11"), std::nullopt);
    EXPECT_EQ(selector::BluetoothModel({dir_ + "/missing"}, "00:11"), std::nullopt);
}

TEST_F(BluetoothBackend, AProgramThatFloodsAndNeverEndsIsGivenUp)
{
    const std::string backend = Script("flood", "printf 'MDL:Disc 1;'\nexec yes flooding >&2\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(selector::BluetoothModel({backend, std::chrono::milliseconds(300)}, "00:11"), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
