// The transport and its print channel over the device-access library on
// the simulated bus, and the transport's own parts (device-ID fields,
// connection settings, device-ID repair, queue look-ups) over a stand-in.
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

#include "KLDCommonLib/KLDQueues.h"
#include "PlistDictionary.h"
#include "StandInPrinter.h"
#include "TestDevices.h"
#include "UtilityClassic/KLDAttachedPrinters.h"
#include "UtilityClassic/KLDCIATransport.h"
#include "UtilityClassic/KLDTransport.h"

namespace kldclassic {
namespace {

using test::FileBytes;
using test::Jet5;
using test::ScenarioFolder;

// A device with this key logs the bytes it takes. The folder has no name yet when the scenario is
// put together, so "@FOLDER@" stands in until UseSimulatedPrinters replaces it.
std::string Record(const std::string& name)
{
    return "<key>WriteRecord</key><string>@FOLDER@/" + name + "</string>";
}

// One step of a device's "Writes" script: this write takes at most n bytes. The steps are used up
// in order, one per write.
std::string Accept(int n)
{
    return "<dict><key>Accept</key><integer>" + std::to_string(n) + "</integer></dict>";
}

// Without a serial number: the devices that share this ID are told apart by the SerialNumber Jet5
// gives them.
const char* const kID = "MFG:Acme;MDL:Jet 5;";

// Sets the scenario up once for the whole program, before the first test, and removes its folder
// after the last. The tests use up their devices' scripts, so a new test needs a device of its own
// here, and the expected list in the discovery test must then grow with it.
class Printers : public ::testing::Environment {
public:
    void SetUp() override
    {
        const std::string reads512 = "<dict><key>Data</key><data>" + std::string(Base64R512()) + "</data></dict>";
        test::UseSimulatedPrinters(
            // A device ID that changes: the first is read when the device is made.
            Jet5("F1", 64, 64,
                 "<key>DeviceIDs</key><array><string>MFG:Acme;MDL:Jet 5;SN:F1;</string>"
                 "<string>MFG:Acme;MDL:Jet 5;DES:Jet 5 Disc;MDL:Other;SN:F1;CMD:PCL,PJL;S:0312ab;</string>"
                 "<string>MFG:Acme;MDL:Jet 5;DES:Changed;SN:F1;S:0499;</string></array>") +
            // A short write of 100 bytes first; 4096-byte packets.
            Jet5("W1", 64, 4096,
                 std::string("<key>DeviceID</key><string>") + kID + "</string>" + Record("w1") +
                     "<key>Writes</key><array>" + Accept(100) + "</array>") +
            // Three writes of at most 4096 bytes, then a stall.
            Jet5("W2", 64, 4096,
                 std::string("<key>DeviceID</key><string>") + kID + "</string>" + Record("w2") +
                     "<key>Writes</key><array>" + Accept(4096) + Accept(4096) + Accept(4096) +
                     "<dict><key>Stall</key><true/></dict></array>") +
            // A write that takes nothing.
            Jet5("W0", 64, 512,
                 std::string("<key>DeviceID</key><string>") + kID + "</string><key>Writes</key><array>" + Accept(0) +
                     "</array>") +
            // 512 bytes then an I/O error; an I/O error first; a time-out first.
            Jet5("R1", 512, 64,
                 std::string("<key>DeviceID</key><string>") + kID + "</string><key>Reads</key><array>" + reads512 +
                     "<dict><key>Stall</key><true/></dict><dict><key>Stall</key><true/></dict>"
                     "<dict><key>Timeout</key><true/></dict></array>") +
            // The init command's device.
            Jet5("B1", 64, 64, std::string("<key>DeviceID</key><string>") + kID + "</string>" + Record("b1")) +
            // Attached while its file exists.
            Jet5("P1", 64, 64,
                 std::string("<key>DeviceID</key><string>") + kID +
                     "SN:P1;</string><key>PresentWhile</key><string>@FOLDER@/p1</string>"));
    }

    void TearDown() override { test::RemoveScenarioFolder(); }

    static const char* Base64R512()
    {
        // The string is static because the caller gets a pointer into it.
        static std::string text;
        if (text.empty()) {
            // 512 bytes of "r": 170 groups of "rrr" and the last two bytes.
            for (int i = 0; i < 170; ++i)
                text += "cnJy";
            text += "cnI=";
        }
        return text.c_str();
    }
};

// Registration has to happen before the tests run, which the initialisation of a namespace-scope
// constant ensures. GoogleTest takes over the object and deletes it; the comma expression merely
// gives the constant a value.
const bool kPrintersRegistered = (::testing::AddGlobalTestEnvironment(new Printers), true);

std::string Version(int version)
{
    return "<key>statusFieldVersion</key><integer>" + std::to_string(version) + "</integer>";
}

// The transport's own parts, over a device ID and connection type of the test's choice.
class StandIn final : public test::StandInPrinter {
public:
    StandIn(std::optional<std::string> id, int type) : StandInPrinter(std::move(id), std::nullopt, type) {}
    // Counts the reads, so that a test can tell fields kept from an earlier read from fields read
    // again.
    std::optional<std::string> deviceIDString() override
    {
        ++reads;
        return StandInPrinter::deviceIDString();
    }
    int reads = 0;
};

TEST(TransportTest, DeviceIDFieldsAreReadOnceAndTheFirstOccurrenceWins)
{
    // One ID holds the edge cases: a repeated MDL, a DES without a value, a second colon in SN and
    // a comma at the end of CMD, which gives a last, empty language. The display name falls back
    // to the model name when there is no DES.
    StandIn t("MFG:Acme;MDL:Jet 5;MDL:Other;DES;SN:A:B;CMD:PCL,PJL,;", kConnectionUSB);
    EXPECT_EQ(t.modelName(), "Jet 5");
    EXPECT_EQ(t.printerName(), "Jet 5");
    EXPECT_EQ(t.modelDisplayName(), "Jet 5");  // "DES" without ":" is no field
    EXPECT_EQ(t.serialNumber(), "A");          // a value ends at a further ":"
    EXPECT_EQ(t.languages(), (std::vector<std::string>{"PCL", "PJL", ""}));
    EXPECT_EQ(t.reads, 1);

    // Without a device ID the fields are absent, not empty strings.
    StandIn none(std::nullopt, kConnectionUSB);
    EXPECT_EQ(none.modelName(), std::nullopt);
    EXPECT_EQ(none.languages(), std::nullopt);
    EXPECT_EQ(none.modelDisplayName(), std::nullopt);
}

TEST(TransportTest, SettingsOfTheConnectionTypeRewriteTheStatusFieldVersion)
{
    // The version replaces the first two digits after the first ";S:" in hexadecimal: 10 becomes
    // "0a", and 300 (0x12c) keeps its low byte, "2c". Type 1 takes USBConfig, while types 0, 2 and
    // 4 take DefaultConfig even with a USBConfig beside it. Where one digit is left, as in "S:3",
    // just the "0" of "0a" is written, so the length never changes. A version given as a string is
    // ignored.
    const struct {
        int type;
        const char* settings;
        const char* id;
        const char* fixed;
    } cases[] = {
        {1, "<key>USBConfig</key><dict>" /* 10 */ "@10</dict>", "MDL:X;S:0312ab;", "MDL:X;S:0a12ab;"},
        {1, "<key>USBConfig</key><dict>@300</dict>", "MDL:X;S:0312ab;S:03", "MDL:X;S:2c12ab;S:03"},
        {2, "<key>USBConfig</key><dict>@10</dict><key>DefaultConfig</key><dict>@4</dict>", "A;S:0312", "A;S:0412"},
        {0, "<key>USBConfig</key><dict>@10</dict><key>DefaultConfig</key><dict>@4</dict>", "A;S:0312", "A;S:0412"},
        {4, "<key>DefaultConfig</key><dict>@5</dict>", "A;S:0312", "A;S:0512"},
        {1, "<key>NetworkConfig</key><dict>@10</dict>", "A;S:0312", "A;S:0312"},  // nothing chosen
        {1, "<key>USBConfig</key><dict>@10</dict>", "MDL:X;", "MDL:X;"},          // no ";S:"
        {1, "<key>USBConfig</key><dict>@10</dict>", "MDL:X;S:3", "MDL:X;S:0"},    // never past the end
        {1, "<key>USBConfig</key><dict>@10</dict>", "MDL:X;S:", "MDL:X;S:"},
        {1, "<key>USBConfig</key><dict><key>statusFieldVersion</key><string>10</string></dict>", "A;S:03", "A;S:03"},
    };
    for (const auto& c : cases) {
        std::string body = c.settings;
        // Expands marks such as "@10" into the version key. A body may hold two different marks,
        // so each value is tried; no mark is the beginning of another, so the order doesn't
        // matter.
        for (int v : {300, 10, 4, 5}) {
            const std::string mark = "@" + std::to_string(v);
            const std::size_t at = body.find(mark);
            if (at != std::string::npos)
                body.replace(at, mark.size(), Version(v));
        }
        StandIn t(c.id, c.type);
        TRVCFOwner<CFDictionaryRef> settings(test::PlistDictionary(body));
        ASSERT_TRUE(settings) << body;
        t.setConnectionSettings(settings);
        EXPECT_EQ(t.fixDeviceIDString(c.id), c.fixed) << c.type << " " << body;
    }
}

TEST(TransportTest, QueueLookUpsGoThroughTheSystemsLookUps)
{
    int uriLookUps = 0;
    // The look-up is shared by all transports and not held by one of them. This one refers to a
    // local counter, so it must be replaced before the test returns, and the last line puts the
    // system's back for the tests that follow.
    kld::KLDQueueLookup lookup;
    lookup.systemURIWithQueueID = [&](const std::string& queue) -> std::optional<std::string> {
        ++uriLookUps;
        if (queue == "nulldisc")
            return "socket://192.0.2.99";  // what a dev/null queue's "Printer URI" names
        return std::nullopt;
    };
    lookup.queueIDsForSystemURI = [](const std::string& uri) {
        return uri == "socket://192.0.2.7" ? std::vector<std::string>{"disc2", "disc"} : std::vector<std::string>{};
    };
    KLDTransport::setQueueLookup(lookup);
    StandIn t("MDL:X;", kConnectionUSB);
    // Without a queue ID there is nothing to look up. The count of one further down covers this
    // call too: it must not reach the look-up.
    EXPECT_EQ(t.systemDeviceURI(), std::nullopt);
    t.setPrintQueueID("nulldisc");
    EXPECT_EQ(t.systemDeviceURI(), "socket://192.0.2.99");
    EXPECT_EQ(t.systemDeviceURI(), "socket://192.0.2.99");
    EXPECT_EQ(uriLookUps, 1);  // derived once, then kept
    EXPECT_EQ(KLDTransport::queueIDsForSystemURI("socket://192.0.2.7"), (std::vector<std::string>{"disc2", "disc"}));
    // A look-up with no functions set must give an empty list instead of calling an empty
    // function.
    KLDTransport::setQueueLookup(kld::KLDQueueLookup{});
    EXPECT_TRUE(KLDTransport::queueIDsForSystemURI("socket://192.0.2.7").empty());
    KLDTransport::setQueueLookup(kld::KLDSystemQueueLookup());
}

TEST(TransportTest, DeviceIDsAreRepairedAndFieldsKeepTheFirstOne)
{
    // F1 answers a different ID at each read, so the order of the calls below matters. The second
    // ID is read for the first field, and deviceIDString() then reads the third.
    auto t = KLDTransport::transportWithDeviceURI("usb://Acme/Jet 5?serial=F1");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->connectionType(), kConnectionUSB);
    TRVCFOwner<CFDictionaryRef> settings(test::PlistDictionary("<key>USBConfig</key><dict>" + Version(10) + "</dict>"));
    t->setConnectionSettings(settings);
    // The fields come from the device ID read at their first use, and stay.
    EXPECT_EQ(t->modelDisplayName(), "Jet 5 Disc");
    EXPECT_EQ(t->modelName(), "Jet 5");
    // The ID is read afresh and repaired, "S:0499" becoming "S:0a99" by version 10, yet the fields
    // stay those of the earlier read: the display name does not turn into "Changed".
    EXPECT_EQ(t->deviceIDString(), "MFG:Acme;MDL:Jet 5;DES:Changed;SN:F1;S:0a99;");
    EXPECT_EQ(t->modelDisplayName(), "Jet 5 Disc");
    EXPECT_EQ(t->serialNumber(), "F1");
    EXPECT_EQ(t->deviceAddress(), "usb://Acme/Jet 5?serial=F1");
    EXPECT_FALSE(KLDTransport::transportWithDeviceURI("usb://Acme/Jet 5?serial=NONE"));
}

// Uses EXPECT because GoogleTest's ASSERT macros need a function returning void. The result may
// therefore be null, and callers assert it themselves.
KLDPrintChannelProtocol* OpenChannel(KLDTransport& t)
{
    KLDPrintChannelProtocol* channel = t.printChannel();
    EXPECT_TRUE(channel);
    EXPECT_TRUE(channel && channel->open());
    return channel;
}

// The added i / 256 shifts each block of 256 bytes by one, since i * 7 alone repeats after 256.
// Byte 0 is 0, byte 256 is 1 and byte 4096 is 16, so a packet lost, doubled or swapped shows up in
// the comparison.
std::vector<std::uint8_t> Pattern(std::size_t n)
{
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    return bytes;
}

TEST(TransportTest, WritesGoInPacketsAndAShortWriteResumesAtTheReportedCount)
{
    // With 4096-byte packets, 10000 bytes take exactly the three writes W2 accepts: 4096 + 4096 +
    // 1808. Smaller packets, or one write too many, would run into its stall. On W1 the data must
    // go on from byte 100, not from the next packet.
    const std::vector<std::uint8_t> data = Pattern(10000);
    for (const char* serial : {"W1", "W2"}) {
        auto t = KLDTransport::transportWithDeviceURI(std::string("usb://Acme/Jet 5?serial=") + serial);
        ASSERT_TRUE(t);
        KLDPrintChannelProtocol* channel = OpenChannel(*t);
        ASSERT_TRUE(channel);
        // W1 takes 100 bytes of the first packet; W2 takes 4096, 4096, 1808 and stalls after.
        EXPECT_TRUE(channel->writeData(data)) << serial;
        const std::string record = FileBytes(ScenarioFolder() + "/" + (serial[1] == '1' ? "w1" : "w2"));
        // Compared as a plain truth value so that a failure prints the record's size and not
        // thousands of bytes.
        EXPECT_TRUE(record == std::string(data.begin(), data.end())) << serial << ": " << record.size() << " bytes";
    }
    auto zero = KLDTransport::transportWithDeviceURI("usb://Acme/Jet 5?serial=W0");
    ASSERT_TRUE(zero);
    KLDPrintChannelProtocol* channel = OpenChannel(*zero);
    ASSERT_TRUE(channel);
    // A count of zero has to end the write: trying again from the same place could go on for ever.
    EXPECT_FALSE(channel->writeData(data));  // a write that takes nothing fails
    channel->close();
    EXPECT_FALSE(channel->isOpen());
    EXPECT_FALSE(channel->writeData(data));
}

TEST(TransportTest, ReadsEndAtATimeOutOrAnIOError)
{
    auto t = KLDTransport::transportWithDeviceURI("usb://Acme/Jet 5?serial=R1");
    ASSERT_TRUE(t);
    KLDPrintChannelProtocol* channel = t->printChannel();
    ASSERT_TRUE(channel);
    // The byte already in the buffer shows that readData appends. The call on the closed channel
    // must fail without using up a step of the script.
    std::vector<std::uint8_t> data{'x'};
    EXPECT_FALSE(channel->readData(data, 100000));  // not open
    ASSERT_TRUE(channel->open());
    // Bytes that arrived before the error still make the read a success. Each call takes up the
    // script where the last one stopped: this one uses the data and the first stall, the next the
    // second stall, and the third the time-out, which is a success without data.
    EXPECT_TRUE(channel->readData(data, 100000));  // 512 bytes, then an I/O error
    std::vector<std::uint8_t> expected(513, 'r');
    expected[0] = 'x';
    EXPECT_EQ(data, expected);
    data.clear();
    EXPECT_FALSE(channel->readData(data, 100000));  // an I/O error first
    EXPECT_TRUE(channel->readData(data, 100000));   // a time-out first
    EXPECT_TRUE(data.empty());
}

TEST(TransportTest, TheInitCommandGoesOnceAfterEachOpen)
{
    auto t = KLDTransport::transportWithDeviceURI("usb://Acme/Jet 5?serial=B1");
    ASSERT_TRUE(t);
    TRVCFOwner<CFDictionaryRef> settings(test::PlistDictionary(
        "<key>DefaultConfig</key><dict><key>printChannelBumper</key><data>G0UbJQ==</data></dict>"));
    // open() sends the command, so the settings must be there before the channel is first opened.
    t->setConnectionSettings(settings);
    KLDPrintChannelProtocol* channel = OpenChannel(*t);
    ASSERT_TRUE(channel);
    EXPECT_TRUE(channel->open());  // already open: no second init command
    const std::string record = ScenarioFolder() + "/b1";
    // The literals are split because "E" is a hexadecimal digit and would otherwise be read as
    // part of the \x1b escape.
    EXPECT_EQ(FileBytes(record),
              "\x1b"
              "E\x1b%");
    // Closing makes the next open send the command again, and the record grows, so it then holds
    // the command twice.
    channel->close();
    EXPECT_TRUE(channel->open());
    EXPECT_EQ(FileBytes(record),
              "\x1b"
              "E\x1b%\x1b"
              "E\x1b%");
}

TEST(TransportTest, AReconnectionFindsTheDeviceBackAndGivesTheChannelANewConnection)
{
    const std::string present = ScenarioFolder() + "/p1";
    // Creating the empty file plugs the printer in and deleting it unplugs it. The test has to end
    // with the file gone, as the discovery test after it expects a list without P1.
    std::fclose(std::fopen(present.c_str(), "w"));
    auto t = KLDTransport::transportWithDeviceURI("usb://Acme/Jet 5?serial=P1");
    ASSERT_TRUE(t);
    KLDPrintChannelProtocol* channel = OpenChannel(*t);
    ASSERT_TRUE(channel);
    ::unlink(present.c_str());
    EXPECT_EQ(t->deviceIDString(), std::nullopt);
    // With the printer away, reconnect() fails but leaves the transport usable, so a later attempt
    // can succeed.
    EXPECT_FALSE(t->reconnect());
    std::fclose(std::fopen(present.c_str(), "w"));
    EXPECT_TRUE(t->reconnect());
    // A caller may keep its channel pointer across a reconnection. It does have to open the
    // channel again before writing.
    EXPECT_EQ(t->printChannel(), channel);
    EXPECT_FALSE(channel->isOpen());  // closed until the next open
    EXPECT_TRUE(channel->open());
    EXPECT_TRUE(channel->writeData(std::vector<std::uint8_t>{1, 2, 3}));
    ::unlink(present.c_str());
}

// The printers the library's discovery finds on the bus: those attached
// at the start at once, in the bus's order, one plugged in later when it
// comes, and gone again once it is unplugged.
TEST(TransportTest, AttachedPrintersComeAndGoWithTheBus)
{
    KLDAttachedPrinters printers;
    ASSERT_TRUE(printers.start());
    const auto listed = [&printers](const std::string& serial) {
        const std::vector<std::string> addresses = printers.addresses();
        return std::find(addresses.begin(), addresses.end(), "usb://Acme/Jet 5?serial=" + serial) != addresses.end();
    };
    // Discovery reports in its own time, so the condition is tried every 10 ms for up to 20
    // seconds. It is evaluated once more at the end, and that result is the one returned.
    const auto waitFor = [](const std::function<bool()>& condition) {
        const auto start = std::chrono::steady_clock::now();
        while (!condition() && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return condition();
    };
    // B1 is the last of the printers attached from the start; once it is listed, those before it
    // on the bus are expected too, and the whole list can be compared. P1 is missing because its
    // file does not exist yet.
    ASSERT_TRUE(waitFor([&] { return listed("B1"); })) << ::testing::PrintToString(printers.addresses());
    std::vector<std::string> expected;
    for (const char* serial : {"F1", "W1", "W2", "W0", "R1", "B1"})
        expected.push_back(std::string("usb://Acme/Jet 5?serial=") + serial);
    EXPECT_EQ(printers.addresses(), expected);

    const std::string present = ScenarioFolder() + "/p1";
    std::fclose(std::fopen(present.c_str(), "w"));
    EXPECT_TRUE(waitFor([&] { return listed("P1"); }));
    ::unlink(present.c_str());
    EXPECT_TRUE(waitFor([&] { return !listed("P1"); }));
    // The others must keep their places after P1 has come and gone.
    EXPECT_EQ(printers.addresses(), expected);
}

}  // namespace
}  // namespace kldclassic
