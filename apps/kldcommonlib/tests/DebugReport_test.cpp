#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <thread>

#include "KLDCommonLib/KLDDebugReport.h"
#include "KLDCommonLib/KLDRawDeviceIDParser.h"

namespace kld {

namespace {

using namespace std::string_literals;

TEST(DebugReportTest, TheReportHoldsTheDeviceIDAndItsFields)
{
    const struct {
        std::optional<std::string> deviceID;
        const char* report;
    } cases[] = {
        {"MFG:Maker;MDL:Disc 600; CMD:PJL,PCL;SN: 12",
         "Device information:\n\nDevice id:\nMFG:Maker;MDL:Disc 600; CMD:PJL,PCL;SN: 12\n\n"
         "Device id elements:\n\nMFG = Maker\nMDL = Disc 600\nCMD = PJL,PCL\nSN = 12\n"},
        // The printer's controls (ESC, CR, LF, NUL, DEL, a C1 control, the
        // right-to-left override) as visible escapes, a backslash doubled:
        // the report's lines are its own.
        {"MDL:a\x1B[2Jb\r\nSN: 1\0\x7F;CMD:\xC2\x85x\xE2\x80\xAE"
         "fdp.exe\\"s,
         "Device information:\n\nDevice id:\nMDL:a\\x1B[2Jb\\x0D\\x0ASN: 1\\x00\\x7F;CMD:\\x85x\\u202Efdp.exe\\\\\n\n"
         "Device id elements:\n\nMDL = a\\x1B[2Jb\\x0D\\x0ASN: 1\\x00\\x7F\nCMD = \\x85x\\u202Efdp.exe\\\\\n"},
        // Fields without a key or a colon are no elements; an empty value is.
        {"no colon;:v;K:;;", "Device information:\n\nDevice id:\nno colon;:v;K:;;\n\nDevice id elements:\n\nK = \n"},
        {"", "Device information:\n\nDevice id:\n\n\nDevice id elements:\n\n"},
        {"MDL:\xE9t\xC3", "Device information:\n\nDevice id:\nMDL:?t?\n\nDevice id elements:\n\nMDL = ?t?\n"},
        // No device (no active window, or not reachable).
        {std::nullopt, "Device information:\n\nDevice id:\n\n\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KLDDebugReportText(c.deviceID), c.report) << c.deviceID.value_or("(none)");
    // A device ID of the most a device may send still fits one answer.
    std::string longest;
    while (longest.size() < KLDRawDeviceIDParser::kMaxDeviceIDBytes - 2)
        longest += "K:v;";
    // So does one of controls only, each of which the report escapes.
    for (const std::string& id : {longest, std::string(KLDRawDeviceIDParser::kMaxDeviceIDBytes, '\x1B'),
                                  "K:" + std::string(KLDRawDeviceIDParser::kMaxDeviceIDBytes, '\x1B')}) {
        launchevent::Event answer{"KLDd", "drsp", {}};
        answer.AddText("data", KLDDebugReportText(id));
        EXPECT_LE(launchevent::Encode(answer).size(), launchevent::kMaxEventBytes);
    }
}

class DebugUtilityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/trv-debugreport-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
        setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_RUNTIME_DIR");
        std::system(("rm -rf " + folder_).c_str());
    }
    // Asks from another thread while this one, as the application's main
    // thread, services the listener.
    std::optional<std::string> Ask(KLDDebugUtilityListener& listener, const std::string& path)
    {
        std::optional<std::string> report;
        std::thread asker([&] { report = KLDRequestDebugReport(path, 5000); });
        pollfd p{listener.descriptor(), POLLIN, 0};
        EXPECT_EQ(poll(&p, 1, 5000), 1);
        EXPECT_TRUE(listener.serviceSocket());
        asker.join();
        return report;
    }
    std::string folder_;
};

TEST_F(DebugUtilityTest, AnAskerOfTheSameUserGetsTheActiveDevicesReport)
{
    std::optional<std::string> active = "MFG:Maker;MDL:Disc 600;";
    KLDDebugUtilityListener listener([&] { return active; });
    ASSERT_TRUE(listener.startListening("org.example.qvutility"));
    const std::string path = KLDDebugUtilitySocketPath("org.example.qvutility");
    EXPECT_EQ(path, folder_ + "/trv-launch/org.example.qvutility.debug.sock");
    EXPECT_EQ(Ask(listener, path), KLDDebugReportText(active));
    EXPECT_NE(KLDDebugReportText(active).find("MDL = Disc 600\n"), std::string::npos);
    active.reset();
    EXPECT_EQ(Ask(listener, path), "Device information:\n\nDevice id:\n\n\n");

    // Other events at the socket get no answer.
    std::optional<launchevent::Event> answer;
    std::thread other([&] { answer = launchevent::SendRequest(path, launchevent::Event{"aevt", "oapp", {}}, 2000); });
    pollfd p{listener.descriptor(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 5000), 1);
    EXPECT_FALSE(listener.serviceSocket());
    other.join();
    EXPECT_FALSE(answer);

    listener.stopListening();
    EXPECT_FALSE(KLDRequestDebugReport(path, 100));
}

}  // namespace

}  // namespace kld
