#include <io/ABasicIOImpl.h>
#include <trvutils/ABucket.h>
#include <io/IOErrors.h>
#include <io/IOKeys.h>

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include "support/IOTestSupport.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) == 0) {
            read = ends[0];
            write = ends[1];
        }
    }
    ~Pipe()
    {
        if (read != -1)
            ::close(read);
        if (write != -1)
            ::close(write);
    }
    std::string Drain(std::size_t want)
    {
        std::string got;
        char buffer[65536];
        while (got.size() < want) {
            ssize_t const n = ::read(read, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }
};

ABucket Parameters(int fd, EIOTypeValue type, int tee = -1)
{
    ABucket parameters;
    parameters.Set(kIODeviceURIKey, trvutils::AQVString("usb://Varnholt/DP-1"));
    parameters.Set(kIOStdOutFdKey, fd);
    parameters.Set(kIOTypeKey, type);
    parameters.Set(kIOTeeOutFdKey, tee);
    return parameters;
}

TEST(DataChannels, ABidirectionalRequestWithoutBidiFallsBackToTheOutput)
{
    Pipe out;
    Pipe tee;
    ABasicIOImpl io{trvutils::ABundle()};
    ABucket parameters = Parameters(out.write, kIOTypeBiDi, tee.write);
    io.Open(parameters);
    EXPECT_EQ(parameters.Find<EIOTypeValue>(kIOTypeKey), kIOTypeUniCUPS);
    EXPECT_TRUE(io.IsOpened());
    io.WriteToDevice("hello", 5);
    EXPECT_EQ(out.Drain(5), "hello");
    EXPECT_EQ(tee.Drain(5), "hello");
    std::size_t length = 8;
    char buffer[8];
    io.ReadFromDevice(buffer, &length);
    EXPECT_EQ(length, 0u);
    io.Close();
    EXPECT_FALSE(io.IsOpened());
}

TEST(DataChannels, DeviceIDAndAttributeErrors)
{
    Pipe out;
    ABasicIOImpl io{trvutils::ABundle()};
    trvutils::AQVString value;
    try {
        io.GetStatus(value);
        ADD_FAILURE();
    } catch (trvutils::AQVException const& e) {
        EXPECT_EQ(e.GetCode(), io::kIONoDeviceIDErr);
        EXPECT_EQ(MessageOf(e), "No DeviceIDService was created for this connection type");
    }
    ABucket parameters = Parameters(out.write, kIOTypeUniCUPS);
    io.Open(parameters);
    // Without the plug-in the service cannot answer.
    EXPECT_EQ(CodeOf([&] { io.GetAttribute(trvutils::AQVString("USBIOMGetDeviceID"), value); }), io::kIONoDeviceIDErr);
    try {
        io.GetAttribute(trvutils::AQVString("DeviceID"), value);
        ADD_FAILURE();
    } catch (trvutils::AQVInternalException const& e) {
        EXPECT_EQ(MessageOf(e), "Invalid name passed to ABasicIOImpl::GetAttribute method.");
    }
    EXPECT_THROW(ABasicIOImpl(trvutils::ABundle()).WriteToDevice("x", 1), trvutils::AQVInternalException);
}

TEST(DataChannels, AStalledReaderLosesNothingAndCloseEndsAWaitingWrite)
{
    Pipe out;
    ABasicIOImpl io{trvutils::ABundle()};
    ABucket parameters = Parameters(out.write, kIOTypeUniCUPS);
    io.Open(parameters);
    std::string const data(1 << 20, 'x');

    // The reader stalls, then resumes: the write waits and goes on.
    std::string got;
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        got = out.Drain(data.size());
    });
    io.WriteToDevice(data.data(), data.size());
    reader.join();
    EXPECT_EQ(got, data);

    // Nobody reads: Close from another thread ends the write at once.
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        io.Close();
    });
    auto const start = std::chrono::steady_clock::now();
    EXPECT_EQ(CodeOf([&] { io.WriteToDevice(data.data(), data.size()); }), io::kIONotOpenErr);
    closer.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(DataChannels, AReaderGoneIsAWriteErrorNotASignal)
{
    Pipe out;
    ABasicIOImpl io{trvutils::ABundle()};
    ABucket parameters = Parameters(out.write, kIOTypeUniCUPS);
    io.Open(parameters);
    ::close(out.read);
    out.read = -1;
    EXPECT_EQ(CodeOf([&] { io.WriteToDevice("abc", 3); }), io::kIOWriteErr);
}

}  // namespace
