// The data layer over the device-management plug-in's simulator: the device
// ID until a cancel, the wait for a channel that does not open, and a
// plug-in channel that records, stalls or fails.
#include <io/ABasicIOImpl.h>
#include <io/IIOConnection.h>
#include <io/IIOInterface.h>
#include <io/IOErrors.h>
#include <io/IOKeys.h>
#include <trvutils/ABucket.h>

#include <trvutils/AQVException.h>
#include <trvutils/UTF8Text.h>

#include <gtest/gtest.h>

#include "support/IOTestSupport.h"

#include <testsupport/PlugInScenario.h>

#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::BuiltBundle;
using testsupport::PlugInScenario;

using Clock = std::chrono::steady_clock;
using trvutils::AQVString;

// The write end is the "standard output" of the data layer, which closes it
// when it takes the plug-in's channel (`handedOver`).
struct OutputPipe {
    int read = -1;
    int write = -1;
    bool handedOver;
    explicit OutputPipe(bool handedOver = false) : handedOver(handedOver)
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) == 0) {
            read = ends[0];
            write = ends[1];
        }
    }
    ~OutputPipe()
    {
        ::close(read);
        if (!handedOver)
            ::close(write);
    }
};

ABucket PlugInParameters(int fd, EIOTypeValue type)
{
    ABucket parameters;
    parameters.Set(kIODeviceURIKey, AQVString("usb://Varnholt/Quenby"));
    parameters.Set(kIOStdOutFdKey, fd);
    parameters.Set(kIOTypeKey, type);
    return parameters;
}

TEST(PlugInChannel, TheDeviceIDIsGoneAfterACancelUntilTheNextOpen)
{
    PlugInScenario scenario("<key>device-id</key><string>MFG:Varnholt;MDL:Quenby;</string>");
    OutputPipe out;
    IIOConnection* connection = ACRIOConnection::CreateForPrinter(
        AQVString("Varnholt Quenby"), AQVString("usb://Varnholt/Quenby"), {}, BuiltBundle());
    connection->CreateIOInterface(ABucket(), AQVString("AIOThreadedUSBInterfaceFactory"), nullptr);
    ABucket parameters = PlugInParameters(out.write, kIOTypeUniCUPS);
    connection->Open(parameters);
    IIOInterface* io = connection->GetIOInterface();
    AQVString id;
    io->ReadDeviceStatus(id);
    EXPECT_EQ(UTF8Text(id), "MFG:Varnholt;MDL:Quenby;");

    io->DeliverCancelSignal(true);
    for (int read = 0; read < 2; ++read)
        EXPECT_EQ(CodeOf([&] { io->ReadDeviceStatus(id); }), io::kIONoDeviceIDErr);
    connection->Close();
    ABucket again = PlugInParameters(out.write, kIOTypeUniCUPS);
    connection->Open(again);
    io->ReadDeviceStatus(id);
    EXPECT_EQ(UTF8Text(id), "MFG:Varnholt;MDL:Quenby;");
    connection->Close();
    connection->Release();
}

TEST(PlugInChannel, APrinterWithoutDeviceIDIsAnError)
{
    PlugInScenario scenario("");
    OutputPipe out;
    ABasicIOImpl io{BuiltBundle()};
    ABucket parameters = PlugInParameters(out.write, kIOTypeUniCUPS);
    io.Open(parameters);
    AQVString id;
    try {
        io.GetStatus(id);
        ADD_FAILURE();
    } catch (trvutils::AQVException const& e) {
        EXPECT_EQ(e.GetCode(), io::kIONoDeviceIDErr);
        EXPECT_EQ(MessageOf(e), "Failed to retrieve device ID");
    }
}

// A bidirectional request without bidi takes the plug-in's channel; when it
// never opens, Open waits until "IOTimeout" or a cancel and then says -9781.
TEST(PlugInChannel, TheWaitForAChannelThatNeverOpensEndsAtTheTimeOutOrACancel)
{
    PlugInScenario scenario("<key>data-channel</key><dict><key>refuse-open</key><true/></dict>");
    {
        OutputPipe out(true);
        ABasicIOImpl io{BuiltBundle()};
        ABucket parameters = PlugInParameters(out.write, kIOTypeBiDi);
        parameters.Set<unsigned long long>(kIOTimeoutKey, 300000);
        auto const start = Clock::now();
        EXPECT_EQ(CodeOf([&] { io.Open(parameters); }), io::kIONotOpenErr);
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
        EXPECT_EQ(parameters.Find<EIOTypeValue>(kIOTypeKey), kIOTypeBiDi);  // the plug-in's channel was taken
        EXPECT_EQ(::fcntl(out.write, F_GETFD), -1);                         // ... so standard output was closed
    }
    {
        OutputPipe out(true);
        ABasicIOImpl io{BuiltBundle()};
        ABucket parameters = PlugInParameters(out.write, kIOTypeBiDi);  // no time-out: only the cancel ends it
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            io.DeliverCancelSignal(true);
        });
        auto const start = Clock::now();
        EXPECT_EQ(CodeOf([&] { io.Open(parameters); }), io::kIONotOpenErr);
        canceller.join();
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    }
}

TEST(PlugInChannel, ThePlugInChannelCarriesTheDataOrReportsAShortCount)
{
    std::string data(300000, '\0');
    for (std::size_t k = 0; k < data.size(); ++k)
        data[k] = static_cast<char>(k * 7 + k / 251);
    {
        // Everything written reaches the printer once, in order.
        testsupport::TempFolder folder;
        PlugInScenario scenario("<key>data-channel</key><dict><key>record</key><string>" + (folder / "record") +
                                "</string></dict>");
        OutputPipe out(true);
        ABasicIOImpl io{BuiltBundle()};
        ABucket parameters = PlugInParameters(out.write, kIOTypeBiDi);
        io.Open(parameters);
        for (std::size_t at = 0; at < data.size(); at += 70001)
            io.WriteToDevice(data.data() + at, std::min<std::size_t>(70001, data.size() - at));
        io.Close();
        EXPECT_EQ(testsupport::ReadFile(folder / "record"), data);
    }
    struct Case {
        char const* channel;
        std::chrono::milliseconds closeWaits;  // at least
    } const cases[] = {
        {"<key>fail-after</key><integer>1000</integer>", std::chrono::milliseconds(0)},
        {"<key>stall-after</key><integer>1000</integer><key>write-timeout</key><real>0.3</real>",
         std::chrono::milliseconds(250)},
    };
    for (Case const& c : cases) {
        // The printer takes part of a write: the writer hears -9783, within
        // the plug-in's time-out, and a Close waits for that write.
        char const* channel = c.channel;
        PlugInScenario scenario(std::string("<key>data-channel</key><dict>") + channel + "</dict>");
        OutputPipe out(true);
        ABasicIOImpl io{BuiltBundle()};
        ABucket parameters = PlugInParameters(out.write, kIOTypeBiDi);
        io.Open(parameters);
        std::int32_t code = 0;
        Clock::time_point ended;
        auto const start = Clock::now();
        std::thread writer([&] {
            code = CodeOf([&] { io.WriteToDevice(data.data(), data.size()); });
            ended = Clock::now();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        io.Close();
        auto const closed = Clock::now();
        writer.join();
        EXPECT_EQ(code, io::kIOWriteErr) << channel;
        EXPECT_LT(ended - start, std::chrono::seconds(3)) << channel;
        EXPECT_GE(closed - start, c.closeWaits) << channel;
    }
}

// A printer that stops reading for a while: the plug-in's write waits for it
// and nothing is lost; one that went away is a write error.
TEST(PlugInChannel, AStalledReaderThatResumesLosesNothingAndOneGoneIsAnError)
{
    testsupport::TempFolder folder;
    std::string const fifo = folder / "printer";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int const reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_NE(reader, -1);
    PlugInScenario scenario("<key>data-channel</key><dict><key>record</key><string>" + fifo +
                            "</string><key>write-timeout</key><integer>20</integer></dict>");
    OutputPipe out(true);
    ABasicIOImpl io{BuiltBundle()};
    ABucket parameters = PlugInParameters(out.write, kIOTypeBiDi);
    io.Open(parameters);
    std::string const data(1 << 20, 'q');
    std::string got;
    std::thread printer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::fcntl(reader, F_SETFL, 0);
        char buffer[65536];
        while (got.size() < data.size()) {
            ssize_t const n = ::read(reader, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
    });
    io.WriteToDevice(data.data(), data.size());
    printer.join();
    EXPECT_EQ(got, data);

    // The printer went away: a write error at once, and no SIGPIPE.
    ::close(reader);
    auto const start = Clock::now();
    EXPECT_EQ(CodeOf([&] { io.WriteToDevice("late", 4); }), io::kIOWriteErr);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    io.Close();
}

}  // namespace
