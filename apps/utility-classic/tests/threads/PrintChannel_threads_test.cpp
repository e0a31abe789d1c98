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

TEST(PrintChannelThreadsTest, ReadsAndWritesOfTwoThreadsTakeTurnsPacketByPacket)
{
    std::string reads;
    for (int i = 0; i < 20; ++i)
        reads += "<dict><key>Data</key><data>cnJycnJycnJycnJycnJycnJycnJycnJycnJycnJycnJy</data></dict>";
    test::UseSimulatedPrinters(test::Jet5("T1", 16, 64,
                                          "<key>DeviceID</key><string>MFG:Acme;MDL:Jet 5;</string>"
                                          "<key>WriteRecord</key><string>@FOLDER@/t1</string><key>Reads</key><array>" +
                                              reads + "</array>"));
    auto t = KLDTransport::transportWithDeviceURI("usb://Acme/Jet 5?serial=T1");
    ASSERT_TRUE(t);
    KLDPrintChannelProtocol* channel = t->printChannel();
    ASSERT_TRUE(channel && channel->open());

    // A long write of "A" packets; once it has begun, another thread writes
    // one "B" packet and reads: both go between A's packets.
    constexpr std::size_t kPackets = 5000;
    const std::string recordPath = test::ScenarioFolder() + "/t1";
    bool wroteA = false, wroteB = false, read = false;
    std::vector<std::uint8_t> got;
    std::thread a([&] { wroteA = channel->writeData(std::vector<std::uint8_t>(64 * kPackets, 'A')); });
    while (test::FileBytes(recordPath).empty())
        std::this_thread::yield();
    std::thread b([&] {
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
    const std::size_t firstB = record.find('B');
    EXPECT_LT(firstB, record.size() - 64);  // not kept waiting for A's end
    test::RemoveScenarioFolder();
}

}  // namespace
}  // namespace kldclassic
