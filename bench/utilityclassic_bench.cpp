// The utility's print channel writing 10 MB onto the simulated bus (the
// bytes are dropped there), beside the device-access library's own writes
// of the same bytes in packets of the same size. The channel should keep at
// least 0.8 times the library's throughput.
#include <TRVServicesInterface/TRVServicesInterface.h>
#include <benchmark/benchmark.h>
#include <testsupport/TreePaths.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "UtilityClassic/KLDTransport.h"

namespace {

// Both benchmarks send this same payload in each iteration and report it as bytes processed, so
// their throughputs compare directly for a given packet size. The size is not a multiple of the
// larger packets: with 4096, 2441 full packets leave a last one of 1664 bytes.
constexpr std::size_t kBytes = 10 * 1000 * 1000;
const int kPackets[] = {64, 512, 4096};

// Three printers on the simulated bus, one per write packet size (serial
// number "P" and the size), set up before the library's first use.
void UseScenario()
{
    // The initializer of a function-local static runs once, so whichever benchmark comes first
    // writes the scenario and later calls change nothing.
    static const bool done = [] {
        setenv("TRV_SERVICES_ROOT", testsupport::BuildPath("usbaccess/tests/root").c_str(), 1);
        // mkdtemp replaces the X's in place, which is why the template is a writable array and not
        // a string literal.
        char folder[] = "/tmp/utilityclassic-bench-XXXXXX";
        const std::string made = mkdtemp(folder) ? folder : "/tmp";
        const std::string path = made + "/scenario.plist";
        std::ofstream out(path);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Devices</key><array>";
        // Each pass adds one device that differs from the others only in its serial number and in
        // the packet size of endpoint 1, the output one; address 129 is 0x81, whose high bit marks
        // an input endpoint.
        for (int packet : kPackets) {
            out << "<dict><key>VendorID</key><integer>1234</integer><key>ProductID</key><integer>5</integer>"
                   "<key>Manufacturer</key><string>Acme</string><key>Product</key><string>Jet 5</string>"
                   "<key>SerialNumber</key><string>P"
                << packet
                << "</string><key>DeviceID</key><string>MFG:Acme;MDL:Jet 5;</string>"
                   "<key>Interfaces</key><array><dict><key>Number</key><integer>0</integer>"
                   "<key>Class</key><integer>7</integer><key>Subclass</key><integer>1</integer>"
                   "<key>Protocol</key><integer>2</integer><key>Endpoints</key><array>"
                   "<dict><key>Address</key><integer>129</integer></dict>"
                   "<dict><key>Address</key><integer>1</integer><key>MaxPacketSize</key><integer>"
                << packet << "</integer></dict></array></dict></array></dict>";
        }
        out << "</array></dict></plist>\n";
        // Closing flushes the buffered text, so the file is complete before its path is published
        // in the environment.
        out.close();
        setenv("TRV_USB_SCENARIO", path.c_str(), 1);
        return true;
    }();
    (void)done;
}

std::string Address(int packet)
{
    return "usb://Acme/Jet 5?serial=P" + std::to_string(packet);
}

void BM_ChannelWriteData(benchmark::State& state)
{
    UseScenario();
    const int packet = static_cast<int>(state.range(0));
    auto transport = kldclassic::KLDTransport::transportWithDeviceURI(Address(packet));
    kldclassic::KLDPrintChannelProtocol* channel = transport ? transport->printChannel() : nullptr;
    if (!channel || !channel->open()) {
        state.SkipWithError("no print channel");
        return;
    }
    const std::vector<std::uint8_t> data(kBytes, 0x5a);
    for (auto _ : state) {
        if (!channel->writeData(data))
            state.SkipWithError("the write failed");
    }
    // The product is taken in 64 bits because 215 iterations already exceed a signed 32-bit count.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBytes));
}
// Each argument must also stand in kPackets, or no simulated device carries the serial number
// asked for.
BENCHMARK(BM_ChannelWriteData)->Arg(64)->Arg(512)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_LibraryConnectionWrite(benchmark::State& state)
{
    UseScenario();
    const int packet = static_cast<int>(state.range(0));
    SIDeviceRef device = nullptr;
    SIConnectionRef connection = nullptr;
    // The order matters: each call uses the handle filled in by the one before, and the first
    // failure stops the chain.
    if (SIDeviceCreateWithAddress(Address(packet).c_str(), &device) != 0 ||
        SIConnectionCreate(device, "Print", &connection) != 0 || SIConnectionOpen(connection) != 0) {
        state.SkipWithError("no connection");
        SIConnectionRelease(connection);
        SIDeviceRelease(device);
        return;
    }
    const std::vector<std::uint8_t> data(kBytes, 0x5a);
    for (auto _ : state) {
        for (std::size_t at = 0; at < data.size();) {
            // The count goes in as the bytes offered, at most one packet, and is read back as the
            // bytes taken, so a short write resumes where it stopped.
            std::uint32_t count = static_cast<std::uint32_t>(std::min<std::size_t>(packet, data.size() - at));
            // A count of zero must end the loop, since the position would otherwise never advance.
            if (SIConnectionWrite(connection, data.data() + at, &count) != 0 || count == 0) {
                state.SkipWithError("the write failed");
                break;
            }
            at += count;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBytes));
    SIConnectionRelease(connection);
    SIDeviceRelease(device);
}
BENCHMARK(BM_LibraryConnectionWrite)->Arg(64)->Arg(512)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace
