// Two threads on one print channel: each read and write call takes the
// channel's lock, so their transfers take turns packet by packet and every
// packet arrives whole.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "TestDevices.h"
#include "UtilityClassic/KLDTransport.h"

namespace kldclassic {
namespace {

// A long write of "A" packets; once it has begun, another thread writes one
// "B" packet and reads: both go between A's packets. A busy machine can
// start the second thread only after A's last packet, which proves nothing:
// a round counts when A still had packets to write as B's call began, and
// the rounds go on (each on a printer of its own) until one counts.
TEST(PrintChannelThreadsTest, ReadsAndWritesOfTwoThreadsTakeTurnsPacketByPacket)
{
    constexpr int kRounds = 5;
    constexpr std::size_t kPackets = 5000;
    constexpr std::size_t kStillToCome = 100;  // A's packets after B's call began
    std::string reads;
    for (int i = 0; i < 20; ++i)
        reads += "<dict><key>Data</key><data>cnJycnJycnJycnJycnJycnJycnJycnJycnJycnJycnJy</data></dict>";
    std::string printers;
    for (int round = 0; round < kRounds; ++round) {
        std::string const serial = "T" + std::to_string(round);
        printers += test::Jet5(serial, 16, 64,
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
        bool wroteA = false, wroteB = false, read = false;
        std::size_t writtenBeforeB = 0;
        std::vector<std::uint8_t> got;
        std::thread a([&] { wroteA = channel->writeData(std::vector<std::uint8_t>(64 * kPackets, 'A')); });
        while (test::FileBytes(recordPath).empty())
            std::this_thread::yield();
        std::thread b([&] {
            writtenBeforeB = test::FileBytes(recordPath).size();
            wroteB = channel->writeData(std::vector<std::uint8_t>(64, 'B'));
            read = channel->readData(got, 20000);
        });
        a.join();
        b.join();
        EXPECT_TRUE(wroteA);
        EXPECT_TRUE(wroteB);
        EXPECT_TRUE(read);
        EXPECT_EQ(got, std::vector<std::uint8_t>(20 * 33, 'r'));
        const std::string record = test::FileBytes(recordPath);
        ASSERT_EQ(record.size(), 64 * (kPackets + 1));
        std::size_t mismatched = 0;
        for (std::size_t at = 0; at < record.size(); at += 64)
            mismatched += record.substr(at, 64) != std::string(64, record[at]);
        EXPECT_EQ(mismatched, 0u);  // every packet whole
        if (writtenBeforeB + 64 * kStillToCome > 64 * kPackets)
            continue;  // A had (nearly) ended before B began
        ++counted;
        const std::size_t firstB = record.find('B');
        EXPECT_LT(firstB, record.size() - 64);  // not kept waiting for A's end
    }
    EXPECT_EQ(counted, 1) << "B's call never began while A still wrote";
    test::RemoveScenarioFolder();
}

}  // namespace
}  // namespace kldclassic
