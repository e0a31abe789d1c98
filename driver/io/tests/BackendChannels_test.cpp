// The data layer and the plug-in through CUPS's own back and side channel:
// a forked child plays the backend on descriptors 3 and 4, as cupsd sets
// them up for a filter, and answers from a script.
#include <io/ABasicIOImpl.h>
#include <io/IOErrors.h>
#include <io/IOKeys.h>
#include <trvutils/ABucket.h>

#include <dmf/ADMFAccessorBundle.h>

#include <trvutils/AQVException.h>

#include <cups/sidechannel.h>

#include <gtest/gtest.h>

#include "support/IOTestSupport.h"

#include <testsupport/PlugInScenario.h>
#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include <cups/backend.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::BuiltBundle;
using testsupport::PlugInScenario;

using trvutils::AQVString;

// The backend's answers, in the order the requests come.
std::vector<std::string> const kDeviceIDs = {"MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;", std::string(5000, 'A'),
                                             "MFG:Varnholt;MDL:Qu\xff\xfe;"};
unsigned char const kStates[] = {CUPS_SC_STATE_ONLINE | CUPS_SC_STATE_BUSY,
                                 CUPS_SC_STATE_OFFLINE,
                                 CUPS_SC_STATE_ONLINE | CUPS_SC_STATE_MARKER_EMPTY,
                                 CUPS_SC_STATE_ONLINE | CUPS_SC_STATE_MEDIA_EMPTY | CUPS_SC_STATE_MARKER_LOW,
                                 CUPS_SC_STATE_ONLINE | CUPS_SC_STATE_ERROR,
                                 CUPS_SC_STATE_ONLINE};
char const* const kStateNames[] = {"kBusyState",           "kOffState",       "kOutOfInkState",
                                   "kCDMissingErrorState", "kHardErrorState", "kIdleState"};

// The child: answers side-channel requests until the driver's end closes.
// Drain output also sends "drained" on the back channel; a soft reset
// closes the back channel.
[[noreturn]] void Backend(int backChannel)
{
    std::size_t ids = 0, states = 0;
    for (;;) {
        cups_sc_command_t command;
        cups_sc_status_t status;
        char data[2048];
        int length = sizeof data;
        if (cupsSideChannelRead(&command, &status, data, &length, 10.0) != 0)
            _exit(0);
        switch (command) {
        case CUPS_SC_CMD_GET_BIDI:
            data[0] = CUPS_SC_BIDI_SUPPORTED;
            cupsSideChannelWrite(command, CUPS_SC_STATUS_OK, data, 1, 1.0);
            break;
        case CUPS_SC_CMD_DRAIN_OUTPUT:
            cupsSideChannelWrite(command, CUPS_SC_STATUS_OK, nullptr, 0, 1.0);
            cupsBackChannelWrite("drained", 7, 1.0);
            break;
        case CUPS_SC_CMD_GET_STATE:
            data[0] = static_cast<char>(kStates[states++ % std::size(kStates)]);
            cupsSideChannelWrite(command, CUPS_SC_STATUS_OK, data, 1, 1.0);
            break;
        case CUPS_SC_CMD_GET_DEVICE_ID: {
            std::string const& id = kDeviceIDs[ids++ % kDeviceIDs.size()];
            cupsSideChannelWrite(command, CUPS_SC_STATUS_OK, id.data(), static_cast<int>(id.size()), 1.0);
            break;
        }
        case CUPS_SC_CMD_SOFT_RESET:
            ::close(backChannel);
            ::close(3);
            cupsSideChannelWrite(command, CUPS_SC_STATUS_OK, nullptr, 0, 1.0);
            break;
        default:
            cupsSideChannelWrite(command, CUPS_SC_STATUS_NOT_IMPLEMENTED, nullptr, 0, 1.0);
        }
    }
}

// Puts the driver's ends on descriptors 3 and 4 for the test's life and
// starts the backend child with its ends on its own 3 and 4.
class BackendChild {
public:
    BackendChild()
    {
        saved3_ = ::fcntl(3, F_DUPFD_CLOEXEC, 10);
        saved4_ = ::fcntl(4, F_DUPFD_CLOEXEC, 10);
        int side[2], back[2];
        if (::socketpair(AF_LOCAL, SOCK_STREAM | SOCK_CLOEXEC, 0, side) != 0 || ::pipe2(back, O_CLOEXEC) != 0)
            return;
        // Out of the way of 3 and 4 before they are placed there.
        for (int* fd : {&side[0], &side[1], &back[0], &back[1]}) {
            int const moved = ::fcntl(*fd, F_DUPFD_CLOEXEC, 10);
            ::close(*fd);
            *fd = moved;
        }
        child_ = ::fork();
        if (child_ == 0) {
            ::dup2(back[1], 3);
            ::dup2(side[1], CUPS_SC_FD);
            ::close(side[0]);
            ::close(back[0]);
            Backend(back[1]);
        }
        ::dup2(back[0], 3);
        ::dup2(side[0], CUPS_SC_FD);
        // cupsd makes the back channel non-blocking.
        ::fcntl(3, F_SETFL, ::fcntl(3, F_GETFL) | O_NONBLOCK);
        for (int fd : {side[0], side[1], back[0], back[1]})
            ::close(fd);
    }
    ~BackendChild()
    {
        // The side channel's end lets the child go; then 3 and 4 come back.
        ::close(CUPS_SC_FD);
        ::close(3);
        int status = 0;
        if (child_ > 0)
            ::waitpid(child_, &status, 0);
        for (auto [saved, fd] : {std::pair{saved3_, 3}, std::pair{saved4_, 4}}) {
            if (saved != -1) {
                ::dup2(saved, fd);
                ::close(saved);
            }
        }
    }
    bool Started() const { return child_ > 0; }

private:
    pid_t child_ = -1;
    int saved3_ = -1;
    int saved4_ = -1;
};

TEST(BackendChannels, TheDriverAsksTheBackendThroughThePlugIn)
{
    ::unsetenv("TRV_DMF_SCENARIO");
    BackendChild backend;
    ASSERT_TRUE(backend.Started());
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);

    // GET_BIDI: the backend says yes, so CUPS's two-way channel is taken.
    ABasicIOImpl io{BuiltBundle()};
    ABucket parameters;
    parameters.Set(kIODeviceURIKey, AQVString("usb://Varnholt/Quenby"));
    parameters.Set(kIOStdOutFdKey, out[1]);
    parameters.Set(kIOTypeKey, kIOTypeBiDi);
    io.Open(parameters);
    EXPECT_EQ(parameters.Find<EIOTypeValue>(kIOTypeKey), kIOTypeBiDi);
    io.WriteToDevice("PCL", 3);
    char written[3];
    ASSERT_EQ(::read(out[0], written, 3), 3);

    // An empty back channel reads nothing without error; DRAIN_OUTPUT makes
    // the backend answer on it.
    char buffer[64];
    std::size_t length = sizeof buffer;
    io.ReadFromDevice(buffer, &length);
    EXPECT_EQ(length, 0u);
    io.Flush();
    length = sizeof buffer;
    io.ReadFromDevice(buffer, &length);
    EXPECT_EQ(std::string(buffer, length), "drained");

    // The device ID; one longer than the plug-in takes and one that is not
    // UTF-8 are no device ID.
    AQVString id;
    io.GetStatus(id);
    EXPECT_EQ(id.GetCString(kCFStringEncodingUTF8), kDeviceIDs[0]);
    for (int bad = 0; bad < 2; ++bad) {
        try {
            io.GetStatus(id);
            ADD_FAILURE() << bad;
        } catch (trvutils::AQVException const& e) {
            EXPECT_EQ(e.GetCode(), io::kIONoDeviceIDErr);
            EXPECT_EQ(MessageOf(e), "Failed to retrieve device ID");
        }
    }

    // GET_STATE: the plug-in's status engine answers the bits as printer
    // states and checks them with its own sequence.
    ADMFAccessorBundle dmf(BuiltBundle());
    EXPECT_TRUE(dmf.DMIsSideChannelSupported());
    DMObjectRef status = dmf.DMCreateStatusEngine(CFSTR("usb://Varnholt/Quenby"), nullptr, nullptr, nullptr);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(dmf.DMStatusEngineCopyValue(status, CFSTR("printer-state")), nullptr);  // not asked yet
    for (char const* name : kStateNames) {
        dmf.DMStatusEngineUpdate(status);
        CFTypeRef state = dmf.DMStatusEngineCopyValue(status, CFSTR("printer-state"));
        ASSERT_NE(state, nullptr) << name;
        EXPECT_EQ(AQVString(static_cast<CFStringRef>(state)).GetCString(kCFStringEncodingUTF8), std::string(name));
        CFRelease(state);
    }
    CFTypeRef sequence = dmf.DMStatusEngineCopyValue(status, CFSTR("check-sequence"));
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(CFArrayGetCount(static_cast<CFArrayRef>(sequence)), 1);
    CFRelease(sequence);
    dmf.DMEngineRelease(status);

    // A back channel that ended reads 0 bytes: a failed read.
    char none = 0;
    int32_t noLength = 0;
    EXPECT_EQ(dmf.DMSideChannelDoRequest(CUPS_SC_CMD_SOFT_RESET, &none, &noLength, 1.0), CUPS_SC_STATUS_OK);
    length = sizeof buffer;
    EXPECT_EQ(CodeOf([&] { io.ReadFromDevice(buffer, &length); }), io::kIOReadErr);
    io.Close();
    ::close(out[0]);
    ::close(out[1]);
}

// Without CUPS's descriptors the plug-in has no side channel and leaves
// descriptors 3 and 4 alone, whatever they are.
TEST(BackendChannels, WithoutCUPSDescriptorsThePlugInLeavesThemAlone)
{
    ::unsetenv("TRV_DMF_SCENARIO");
    testsupport::TempFolder folder;
    int const saved3 = ::fcntl(3, F_DUPFD_CLOEXEC, 10);
    int const saved4 = ::fcntl(4, F_DUPFD_CLOEXEC, 10);
    int const file = ::open((folder / "plain").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ::dup2(file, 3);
    ::dup2(file, 4);
    {
        ADMFAccessorBundle dmf(BuiltBundle());
        EXPECT_FALSE(dmf.DMIsSideChannelSupported());
        char byte = 0;
        int32_t length = 1;
        EXPECT_EQ(dmf.DMSideChannelDoRequest(CUPS_SC_CMD_GET_BIDI, &byte, &length, 1.0),
                  CUPS_SC_STATUS_NOT_IMPLEMENTED);
        DMObjectRef status = dmf.DMCreateStatusEngine(CFSTR("usb://x"), nullptr, nullptr, nullptr);
        dmf.DMStatusEngineUpdate(status);
        EXPECT_EQ(dmf.DMStatusEngineCopyValue(status, CFSTR("printer-state")), nullptr);
        dmf.DMEngineRelease(status);
        DMObjectRef service = dmf.DMCreateServiceInfo(CFSTR("usb://x"));
        DMObjectRef deviceID = dmf.DMCreateDeviceIDEngine(service);
        EXPECT_EQ(dmf.DMCreateDeviceIDString(deviceID, kCFAllocatorDefault), nullptr);
        dmf.DMEngineRelease(deviceID);
        dmf.DMEngineRelease(service);
    }
    EXPECT_EQ(testsupport::ReadFile(folder / "plain"), "");
    ::close(file);
    for (auto [saved, fd] : {std::pair{saved3, 3}, std::pair{saved4, 4}}) {
        if (saved != -1) {
            ::dup2(saved, fd);
            ::close(saved);
        } else {
            ::close(fd);
        }
    }
}

// The test backend answers device-ID requests from a file of IDs, one a
// line, the last repeating; a file it cannot take ends it before it prints.
TEST(BackendChannels, TestBackendAnswersDeviceIDsFromAFile)
{
    testsupport::TempFolder folder;
    std::string const ids = folder / "ids", longLine = folder / "long";
    {
        std::ofstream(ids) << "MFG:Varnholt;MDL:Quenby;S:idle;\nMFG:Varnholt;MDL:Quenby;S:lid;\n";
        std::ofstream(longLine) << std::string(1024, 'A') << "\n";
    }
    struct Case {
        std::string file;
        int exitCode;
        std::vector<std::string> answers;
    } const cases[] = {
        {ids,
         0,
         {"MFG:Varnholt;MDL:Quenby;S:idle;", "MFG:Varnholt;MDL:Quenby;S:lid;", "MFG:Varnholt;MDL:Quenby;S:lid;"}},
        {folder / "missing", CUPS_BACKEND_FAILED, {}},
        {longLine, CUPS_BACKEND_FAILED, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.file);
        int const saved4 = ::fcntl(CUPS_SC_FD, F_DUPFD_CLOEXEC, 10);
        int side[2], input[2];
        ASSERT_EQ(::socketpair(AF_LOCAL, SOCK_STREAM | SOCK_CLOEXEC, 0, side), 0);
        ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
        for (int* fd : {&side[0], &side[1], &input[0], &input[1]}) {
            int const moved = ::fcntl(*fd, F_DUPFD_CLOEXEC, 10);
            ::close(*fd);
            *fd = moved;
        }
        std::string const uri = "DEVICE_URI=trvtest:" + (folder / "record") + "?device-ids=" + c.file;
        std::string const backend = testsupport::BuildPath(TRV_IO_TEST_BACKEND);
        pid_t const child = ::fork();
        if (child == 0) {
            ::dup2(input[0], 0);
            ::dup2(side[1], CUPS_SC_FD);
            int const null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            char* const env[] = {const_cast<char*>(uri.c_str()), nullptr};
            ::execle(backend.c_str(), "trv-io-test-backend", "1", "user", "title", "1", "", nullptr, env);
            _exit(127);
        }
        ::close(input[0]);
        ::close(side[1]);
        ::dup2(side[0], CUPS_SC_FD);
        ::close(side[0]);
        for (std::string const& expected : c.answers) {
            char data[2048];
            int length = sizeof data;
            EXPECT_EQ(cupsSideChannelDoRequest(CUPS_SC_CMD_GET_DEVICE_ID, data, &length, 10.0), CUPS_SC_STATUS_OK);
            EXPECT_EQ(std::string(data, static_cast<std::size_t>(std::max(length, 0))), expected);
        }
        ::close(input[1]);
        ::close(CUPS_SC_FD);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
        if (saved4 != -1) {
            ::dup2(saved4, CUPS_SC_FD);
            ::close(saved4);
        }
    }
}

}  // namespace
