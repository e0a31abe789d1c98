// trv-io-test-backend: a CUPS backend for tests on a private scheduler, in
// place of file:. It records the print data in the file that its device URI
// names ("trvtest:/path") and answers the side channel: the device ID
// "MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;", bidi, online, drain output. The job
// option "trv-backend=stall" makes it stop reading after 4096 bytes, a
// printer that stops taking data, until the job is cancelled.
#include <cups/backend.h>
#include <cups/cups.h>
#include <cups/sidechannel.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Sent by its strlen, so the reply carries no terminating zero.
constexpr char kDeviceID[] = "MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;";
// Compared after each whole read, so the recorded amount can pass it: reads of 1000 and 4096 bytes
// stop at 5096.
constexpr long long kStallAfter = 4096;

// Answers one side-channel request; false when the channel is gone.
bool AnswerSideChannel()
{
    cups_sc_command_t command;
    cups_sc_status_t status;
    char data[2048];
    // In and out: the buffer's capacity going in, the length of the request's data coming back.
    int length = sizeof data;
    // The one-second limits here and on the replies keep a silent peer from holding up the print
    // data for long.
    if (cupsSideChannelRead(&command, &status, data, &length, 1.0) != 0)
        return false;
    std::fprintf(stderr, "DEBUG: trv-io-test-backend side-channel command %d\n", static_cast<int>(command));
    switch (command) {
    case CUPS_SC_CMD_GET_DEVICE_ID:
        cupsSideChannelWrite(command, CUPS_SC_STATUS_OK, kDeviceID, static_cast<int>(std::strlen(kDeviceID)), 1.0);
        break;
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
        break;
    default:
        // Unknown commands are answered too, so the asking filter gets a status instead of waiting
        // for its timeout.
        cupsSideChannelWrite(command, CUPS_SC_STATUS_NOT_IMPLEMENTED, nullptr, 0, 1.0);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // CUPS runs a backend without arguments to list its devices; the line gives class, URI scheme,
    // make and model, and description.
    if (argc == 1) {
        std::puts("direct trvtest \"Unknown\" \"TRV test backend\"");
        return CUPS_BACKEND_OK;
    }
    if (argc < 6 || argc > 7) {
        std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n", argv[0]);
        return CUPS_BACKEND_FAILED;
    }
    char const* uri = std::getenv("DEVICE_URI");
    std::string path = uri != nullptr && std::strncmp(uri, "trvtest:", 8) == 0 ? uri + 8 : "";
    while (path.rfind("//", 0) == 0)
        path.erase(0, 1);
    // An empty path skips the open and shares the error exit below. O_TRUNC makes each job replace
    // the previous record.
    int const record = path.empty() ? -1 : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (record < 0) {
        std::fprintf(stderr, "ERROR: trv-io-test-backend cannot record to \"%s\"\n", path.c_str());
        return CUPS_BACKEND_FAILED;
    }
    cups_option_t* options = nullptr;
    int const count = cupsParseOptions(argv[5], 0, &options);
    char const* mode = cupsGetOption("trv-backend", count, options);
    bool const stall = mode != nullptr && std::strcmp(mode, "stall") == 0;
    int const in = argc == 7 ? ::open(argv[6], O_RDONLY | O_CLOEXEC) : 0;

    long long total = 0;
    bool reading = true;
    bool side = true;
    // A stalled job stays in the loop with reading off, until the side channel goes; other jobs
    // leave at the end of the data.
    while (reading || (stall && side)) {
        // poll ignores an entry whose descriptor is negative and reports no events for it, which
        // is how a finished source is switched off.
        pollfd fds[2] = {{reading ? in : -1, POLLIN, 0}, {side ? CUPS_SC_FD : -1, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents != 0)
            side = AnswerSideChannel();
        // The wake-up may have been for the side channel alone; a read now could block and leave
        // later requests unanswered.
        if (fds[0].revents == 0)
            continue;
        char buffer[4096];
        ssize_t const n = ::read(in, buffer, sizeof buffer);
        // The break also applies in stall mode, so a job that ends before 4096 bytes finishes
        // normally.
        if (n <= 0) {
            reading = false;
            break;
        }
        // A short write counts as a failure, since the record must hold the exact bytes.
        if (::write(record, buffer, static_cast<std::size_t>(n)) != n) {
            std::fprintf(stderr, "ERROR: trv-io-test-backend cannot write \"%s\"\n", path.c_str());
            return CUPS_BACKEND_FAILED;
        }
        total += n;
        // The input stays open but unread, so a pipe fills up and the writing filter blocks.
        if (stall && total >= kStallAfter && reading) {
            std::fprintf(stderr, "DEBUG: trv-io-test-backend stops reading after %lld bytes\n", total);
            reading = false;
        }
    }
    cupsFreeOptions(count, options);
    ::close(record);
    std::fprintf(stderr, "DEBUG: trv-io-test-backend recorded %lld bytes\n", total);
    return CUPS_BACKEND_OK;
}
