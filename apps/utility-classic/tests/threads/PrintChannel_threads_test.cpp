// Two threads on one print channel: each read and write call takes the
// channel's lock, so their transfers take turns packet by packet and every
// packet arrives whole.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "TestDevices.h"
#include "UtilityClassic/KLDTransport.h"

namespace kldclassic {
namespace {

// Long writes of "A" packets (and "C" packets: each call of the first thread
// writes the other letter), one call after the other until another thread
// has written one "B" packet and read. A fair lock gives B's packet its
// place between two packets of one call (so B is not kept waiting for the
// call's end); one that each call held whole would put it between two
// calls. B's call may begin just as a call ends (on a busy machine, any
// time): its packet may land between two calls by chance. Such a round
// proves nothing and another round goes, each on a printer of its own, up
// to five; a machine where every round lands so fails the test. Nothing is
// waited for by time: the first thread writes until B is done.
TEST(PrintChannelThreadsTest, ReadsAndWritesOfTwoThreadsTakeTurnsPacketByPacket)
{
    constexpr int kRounds = 5;
    constexpr std::size_t kPackets = 5000;
    constexpr std::size_t kPacket = 64;
    std::string reads;
    for (int i = 0; i < 20; ++i)
        reads += "<dict><key>Data</key><data>cnJycnJycnJycnJycnJycnJycnJycnJycnJycnJycnJy</data></dict>";
    std::string printers;
    for (int round = 0; round < kRounds; ++round) {
        std::string const serial = "T" + std::to_string(round);
        printers += test::Jet5(serial, 16, kPacket,
                               "<key>DeviceID</key><string>MFG:Acme;MDL:Jet 5;</string>"
                               "<key>WriteRecord</key><string>@FOLDER@/" +
                                   serial + "</string><key>Reads</key><array>" + reads + "</array>");
    }
    test::UseSimulatedPrinters(printers);

    int counted = 0;
    for (int round = 0; round < kRounds && counted == 0; ++round) {
        std::string const serial = "T" + std::to_string(round);
        auto t = KLDTransport::transportWithDeviceURI("usb://Acme/Jet 5?serial=" + serial);
        ASSERT_TRUE(t);
        KLDPrintChannelProtocol* channel = t->printChannel();
        ASSERT_TRUE(channel && channel->open());
        const std::string recordPath = test::ScenarioFolder() + "/" + serial;
        bool wroteA = true, wroteB = false, read = false;
        std::atomic<bool> doneB{false};
        std::size_t calls = 0;
        std::vector<std::uint8_t> got;
        std::thread a([&] {
            for (; !doneB && wroteA; ++calls)
                wroteA = channel->writeData(std::vector<std::uint8_t>(kPacket * kPackets, calls % 2 ? 'C' : 'A'));
        });
        while (test::FileBytes(recordPath).empty())
            std::this_thread::yield();
        std::thread b([&] {
            wroteB = channel->writeData(std::vector<std::uint8_t>(kPacket, 'B'));
            read = channel->readData(got, 20000);
            doneB = true;
        });
        a.join();
        b.join();
        EXPECT_TRUE(wroteA);
        EXPECT_TRUE(wroteB);
        EXPECT_TRUE(read);
        EXPECT_EQ(got, std::vector<std::uint8_t>(20 * 33, 'r'));
        const std::string record = test::FileBytes(recordPath);
        ASSERT_EQ(record.size(), kPacket * (kPackets * calls + 1));
        std::size_t mismatched = 0;
        for (std::size_t at = 0; at < record.size(); at += kPacket)
            mismatched += record.substr(at, kPacket) != std::string(kPacket, record[at]);
        EXPECT_EQ(mismatched, 0u);  // every packet whole
        const std::size_t firstB = record.find('B');
        ASSERT_EQ(firstB % kPacket, 0u);
        // Between two packets of one call: the same letter on both sides.
        if (firstB > 0 && firstB + kPacket < record.size() && record[firstB - 1] == record[firstB + kPacket])
            ++counted;
    }
    EXPECT_EQ(counted, 1) << "B's packet never went between two packets of one call";
    test::RemoveScenarioFolder();
}

}  // namespace
}  // namespace kldclassic
