// trv-io-test-backend: a CUPS backend for tests on a private scheduler, in
// place of file: or a real disc printer. It records the print data in the
// file that its device URI names and answers the side channel as a backend
// of a disc printer does: the device ID "MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;
// SERN:<serial>;", bidi, online, drain output. Like a real backend printing
// from a driver, it does not end at SIGTERM, so that the driver can send the
// end of a cancelled job. Installed as the backend of the scheme "trvtest"
// or of "riousbprint" (the command filter's queues), it takes either.
//
//   trvtest:/path/of/record[?option=value[&option=value...]]
//   riousbprint:///path/of/record[?option=value[&option=value...]]
//     serial=TEXT     the serial number in the device ID (default Drell0001)
//     cmd=LIST        the device ID's command languages (default PCL,PJL)
//     rate=N          a slow printer: reads at most N bytes a second through
//                     a pipe of one page, so the driver waits for it; after a
//                     cancel (SIGTERM) the rest goes at once, to keep tests short
//     hold=N          a printer that takes N bytes, then no more until the job
//                     is cancelled (SIGTERM); then the rest goes at once
//     die-after=N     dies (crashes on SIGABRT, no core file) once it has
//                     recorded N bytes
//     device-ids=PATH a file of device IDs, one a line: each device-ID
//                     request of the side channel takes the next, the last
//                     repeats (at most 64 lines of at most 1023 bytes)
//     drained=TEXT    each drain-output request of the side channel also
//                     writes TEXT on the back channel, as a printer's status
//
// The job option "trv-backend=stall" makes it stop reading after 4096
// bytes, a printer that stops taking data, until the job is cancelled.
//
// When the cancel comes it logs "trv-io-test-backend cancelled after N
// bytes": what the printer had taken at that moment, so that a test knows
// where in the stream its cancel landed.
#include <cups/backend.h>
#include <cups/cups.h>
#include <cups/sidechannel.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr long long kStallAfter = 4096;
constexpr std::size_t kChunk = 4096;

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t cancelled = 0;

void Cancel(int)
{
    cancelled = 1;
}

struct Device {
    std::string record;
    std::string serial = "Drell0001";
    std::string languages = "PCL,PJL";
    long long rate = 0;       // bytes a second; 0: as fast as they come
    long long hold = -1;      // bytes taken before the cancel; -1: all
    long long dieAfter = -1;  // bytes; -1: never
    std::string deviceIDs;    // file of device IDs; empty: the fixed one
    std::string drained;      // written on the back channel at drain output
};

constexpr std::size_t kMaxDeviceIDs = 64;
constexpr std::size_t kMaxDeviceIDLength = 1023;

// The device IDs of the file, in order; none when it cannot be read, is
// empty or holds more or longer lines than the side channel takes.
std::optional<std::vector<std::string>> ReadDeviceIDs(std::string const& path, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the device IDs \"" + path + "\"";
        return std::nullopt;
    }
    std::vector<std::string> ids;
    std::string line;
    // Lines are read up to one byte past the longest allowed, so a long line
    // costs no more than that.
    while (ids.size() <= kMaxDeviceIDs) {
        line.clear();
        char c = 0;
        while (line.size() <= kMaxDeviceIDLength && in.get(c) && c != '\n')
            line.push_back(c);
        if (line.empty() && !in)
            break;
        if (line.size() > kMaxDeviceIDLength) {
            error = "a device ID of \"" + path + "\" is too long";
            return std::nullopt;
        }
        ids.push_back(line);
        if (!in)
            break;
    }
    if (ids.empty() || ids.size() > kMaxDeviceIDs) {
        error = "\"" + path + "\" holds no device IDs or too many";
        return std::nullopt;
    }
    return ids;
}

// A whole decimal number in 1 .. 10^12, or nothing.
std::optional<long long> Number(std::string const& text)
{
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    long long const n = std::stoll(text);
    return n > 0 ? std::optional<long long>(n) : std::nullopt;
}

// The device URI "trvtest:/path?options" or "riousbprint:///path?options";
// nothing when it is neither.
std::optional<Device> ParseDeviceURI(char const* uri, std::string& error)
{
    std::size_t scheme = 0;
    for (char const* known : {"trvtest:", "riousbprint:"})
        if (uri != nullptr && std::strncmp(uri, known, std::strlen(known)) == 0)
            scheme = std::strlen(known);
    if (scheme == 0) {
        error = "not a trvtest: or riousbprint: device URI";
        return std::nullopt;
    }
    std::string const rest = uri + scheme;
    Device device;
    device.record = rest.substr(0, rest.find('?'));
    while (device.record.rfind("//", 0) == 0)
        device.record.erase(0, 1);
    if (device.record.empty()) {
        error = "no file to record to";
        return std::nullopt;
    }
    std::string query = rest.find('?') == std::string::npos ? "" : rest.substr(rest.find('?') + 1);
    while (!query.empty()) {
        std::string const option = query.substr(0, query.find('&'));
        query = query.find('&') == std::string::npos ? "" : query.substr(query.find('&') + 1);
        std::string const name = option.substr(0, option.find('='));
        std::string const value = option.find('=') == std::string::npos ? "" : option.substr(option.find('=') + 1);
        if (name == "serial" && !value.empty() && value.find(';') == std::string::npos) {
            device.serial = value;
        } else if (name == "cmd" && value.find(';') == std::string::npos) {
            device.languages = value;
        } else if (name == "rate" && Number(value)) {
            device.rate = *Number(value);
        } else if (name == "hold" && Number(value)) {
            device.hold = *Number(value);
        } else if (name == "die-after" && Number(value)) {
            device.dieAfter = *Number(value);
        } else if (name == "device-ids" && !value.empty()) {
            device.deviceIDs = value;
        } else if (name == "drained" && !value.empty()) {
            device.drained = value;
        } else {
            error = "bad option \"" + option + "\"";
            return std::nullopt;
        }
    }
    return device;
}

// Answers one side-channel request; false when the channel is gone. Each
// device-ID request takes the next of the IDs; the last repeats.
bool AnswerSideChannel(Device const& device, std::vector<std::string> const& deviceIDs, std::size_t& next)
{
    cups_sc_command_t command;
    cups_sc_status_t status;
    char data[2048];
    int length = sizeof data;
    if (cupsSideChannelRead(&command, &status, data, &length, 1.0) != 0)
        return false;
    std::fprintf(stderr, "DEBUG: trv-io-test-backend side-channel command %d\n", static_cast<int>(command));
    switch (command) {
    case CUPS_SC_CMD_GET_DEVICE_ID: {
        std::string const& deviceID = deviceIDs[std::min(next, deviceIDs.size() - 1)];
        if (next < deviceIDs.size())
            ++next;
        cupsSideChannelWrite(command, CUPS_SC_STATUS_OK, deviceID.data(), static_cast<int>(deviceID.size()), 1.0);
        break;
    }
    case CUPS_SC_CMD_GET_BIDI:
        data[0] = CUPS_SC_BIDI_SUPPORTED;
        cupsSideChannelWrite(command, CUPS_SC_STATUS_OK, data, 1, 1.0);
        break;
    case CUPS_SC_CMD_GET_STATE:
        data[0] = CUPS_SC_STATE_ONLINE;
        cupsSideChannelWrite(command, CUPS_SC_STATUS_OK, data, 1, 1.0);
        break;
    case CUPS_SC_CMD_DRAIN_OUTPUT:
        cupsSideChannelWrite(command, CUPS_SC_STATUS_OK, nullptr, 0, 1.0);
        if (!device.drained.empty())
            cupsBackChannelWrite(device.drained.data(), device.drained.size(), 1.0);
        break;
    default:
        cupsSideChannelWrite(command, CUPS_SC_STATUS_NOT_IMPLEMENTED, nullptr, 0, 1.0);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 1) {
        std::puts("direct trvtest \"Unknown\" \"TRV test backend\"");
        return CUPS_BACKEND_OK;
    }
    if (argc < 6 || argc > 7) {
        std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n", argv[0]);
        return CUPS_BACKEND_FAILED;
    }
    std::string error;
    std::optional<Device> const device = ParseDeviceURI(std::getenv("DEVICE_URI"), error);
    if (!device) {
        std::fprintf(stderr, "ERROR: trv-io-test-backend: %s\n", error.c_str());
        return CUPS_BACKEND_FAILED;
    }
    int const record = ::open(device->record.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (record < 0) {
        std::fprintf(stderr, "ERROR: trv-io-test-backend cannot record to \"%s\"\n", device->record.c_str());
        return CUPS_BACKEND_FAILED;
    }
    std::vector<std::string> deviceIDs{"MFG:Varnholt;MDL:Quenby;CMD:" + device->languages + ";SERN:" + device->serial +
                                       ";"};
    if (!device->deviceIDs.empty()) {
        std::optional<std::vector<std::string>> ids = ReadDeviceIDs(device->deviceIDs, error);
        if (!ids) {
            std::fprintf(stderr, "ERROR: trv-io-test-backend: %s\n", error.c_str());
            ::close(record);
            return CUPS_BACKEND_FAILED;
        }
        deviceIDs = std::move(*ids);
    }
    std::size_t nextDeviceID = 0;
    cups_option_t* options = nullptr;
    int const count = cupsParseOptions(argv[5], 0, &options);
    char const* mode = cupsGetOption("trv-backend", count, options);
    bool const stall = mode != nullptr && std::strcmp(mode, "stall") == 0;
    int const in = argc == 7 ? ::open(argv[6], O_RDONLY | O_CLOEXEC) : 0;
    // A cancel lets the driver end the job on standard input (a stalled
    // printer takes nothing more, so there the cancel ends the backend).
    if (argc == 6 && !stall) {
        struct sigaction action {};
        action.sa_handler = Cancel;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGTERM, &action, nullptr);
    }
    if (device->rate > 0 || device->hold >= 0)
        ::fcntl(in, F_SETPIPE_SZ, static_cast<int>(kChunk));

    long long total = 0;
    bool reading = true;
    bool side = true;
    // At the rate asked for, each read's bytes have their time after it: a
    // driver slow to send its first bytes earns no burst later.
    Clock::time_point due = Clock::now();
    bool cancelTold = false;
    auto const tellCancel = [&] {
        if (cancelled && !cancelTold) {
            std::fprintf(stderr, "DEBUG: trv-io-test-backend cancelled after %lld bytes\n", total);
            std::fflush(stderr);
            cancelTold = true;
        }
    };
    while (reading || (stall && side)) {
        tellCancel();
        int wait = -1;
        if (reading && device->rate > 0 && !cancelled) {
            auto const now = Clock::now();
            if (due > now)
                wait = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(due - now).count());
        }
        // Held, it looks for the cancel now and then (a signal just before
        // the poll would not wake it).
        bool const held = device->hold >= 0 && total >= device->hold && !cancelled;
        if (reading && held)
            wait = 100;
        bool const readNow = reading && wait < 0;
        pollfd fds[2] = {{readNow ? in : -1, POLLIN, 0}, {side ? CUPS_SC_FD : -1, POLLIN, 0}};
        if (::poll(fds, 2, wait) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents != 0)
            side = AnswerSideChannel(*device, deviceIDs, nextDeviceID);
        if (fds[0].revents == 0)
            continue;
        char buffer[kChunk];
        std::size_t want = sizeof buffer;
        if (device->dieAfter >= 0)
            want =
                static_cast<std::size_t>(std::min<long long>(static_cast<long long>(want), device->dieAfter - total));
        if (device->hold >= 0 && !cancelled)
            want = static_cast<std::size_t>(std::min<long long>(static_cast<long long>(want), device->hold - total));
        ssize_t const n = ::read(in, buffer, want);
        if (n <= 0) {
            reading = false;
            break;
        }
        if (device->rate > 0)
            due = std::max(due, Clock::now()) + std::chrono::microseconds(n * 1000000 / device->rate);
        if (::write(record, buffer, static_cast<std::size_t>(n)) != n) {
            std::fprintf(stderr, "ERROR: trv-io-test-backend cannot write \"%s\"\n", device->record.c_str());
            return CUPS_BACKEND_FAILED;
        }
        total += n;
        if (total == device->dieAfter) {
            std::fprintf(stderr, "DEBUG: trv-io-test-backend dies after %lld bytes\n", total);
            std::fflush(stderr);
            // A crash: cupsd takes a backend killed by SIGKILL for one it
            // ended itself.
            rlimit const noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            std::signal(SIGABRT, SIG_DFL);
            ::raise(SIGABRT);
        }
        if (stall && total >= kStallAfter && reading) {
            std::fprintf(stderr, "DEBUG: trv-io-test-backend stops reading after %lld bytes\n", total);
            reading = false;
        }
    }
    tellCancel();
    cupsFreeOptions(count, options);
    ::close(record);
    std::fprintf(stderr, "DEBUG: trv-io-test-backend recorded %lld bytes\n", total);
    return CUPS_BACKEND_OK;
}
