// CUPS's two-way channel in a process without libcups (this program does not
// link it): the test backend, which answers with libcups's backend side
// (cupsSideChannelRead/Write, cupsBackChannelWrite), runs on descriptors 3
// and 4 as cupsd sets them up for a filter. The channel asks the plug-in's
// side channel first; without a plug-in it speaks the side channel itself.
#include "ABiDiCUPSDataChannelService.h"

#include <io/IOErrors.h>

#include <trvutils/ABundle.h>
#include <trvutils/AQVException.h>
#include <trvutils/AUrl.h>

#include <gtest/gtest.h>

#include "support/IOTestSupport.h"

#include <testsupport/PlugInScenario.h>
#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include <string>
#include <utility>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using trvutils::AQVString;

// The test backend with its ends of the back and side channel on its own 3
// and 4; the test's ends are on 3 and 4 while the object lives. The backend
// ends when its input does (EndInput).
class TestBackend {
public:
    explicit TestBackend(std::string const& deviceURI)
    {
        saved_[0] = ::fcntl(3, F_DUPFD_CLOEXEC, 10);
        saved_[1] = ::fcntl(4, F_DUPFD_CLOEXEC, 10);
        int side[2], back[2], input[2];
        if (::socketpair(AF_LOCAL, SOCK_STREAM | SOCK_CLOEXEC, 0, side) != 0 || ::pipe2(back, O_CLOEXEC) != 0 ||
            ::pipe2(input, O_CLOEXEC) != 0)
            return;
        for (int* fd : {&side[0], &side[1], &back[0], &back[1], &input[0], &input[1]}) {
            int const moved = ::fcntl(*fd, F_DUPFD_CLOEXEC, 10);
            ::close(*fd);
            *fd = moved;
        }
        std::string const uri = "DEVICE_URI=" + deviceURI;
        std::string const backend = testsupport::BuildPath(TRV_IO_TEST_BACKEND);
        child_ = ::fork();
        if (child_ == 0) {
            ::dup2(input[0], 0);
            ::dup2(back[1], 3);
            ::dup2(side[1], 4);
            int const null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            char* const env[] = {const_cast<char*>(uri.c_str()), nullptr};
            ::execle(backend.c_str(), "trv-io-test-backend", "1", "user", "title", "1", "", nullptr, env);
            _exit(127);
        }
        ::dup2(back[0], 3);
        ::dup2(side[0], 4);
        // cupsd makes the back channel non-blocking.
        ::fcntl(3, F_SETFL, ::fcntl(3, F_GETFL) | O_NONBLOCK);
        input_ = input[1];
        for (int fd : {side[0], side[1], back[0], back[1], input[0]})
            ::close(fd);
    }
    ~TestBackend()
    {
        EndInput();
        ::close(4);
        ::close(3);
        if (child_ > 0)
            ::waitpid(child_, nullptr, 0);
        for (auto [saved, fd] : {std::pair{saved_[0], 3}, std::pair{saved_[1], 4}}) {
            if (saved != -1) {
                ::dup2(saved, fd);
                ::close(saved);
            }
        }
    }
    bool Started() const { return child_ > 0; }
    // The backend ends (and its end of the back channel closes).
    void EndInput()
    {
        if (input_ != -1)
            ::close(input_);
        input_ = -1;
        if (child_ > 0)
            ::waitpid(child_, nullptr, 0);
        child_ = -1;
    }

private:
    pid_t child_ = -1;
    int input_ = -1;
    int saved_[2] = {-1, -1};
};

std::string ReadOnce(ABiDiCUPSDataChannelService& channel)
{
    char buffer[64];
    std::size_t length = sizeof buffer;
    channel.Read(buffer, &length);
    return std::string(buffer, length);
}

TEST(CupsChannels, TheTwoWayChannelWithoutLibcupsInTheProcess)
{
    ASSERT_EQ(::dlsym(RTLD_DEFAULT, "cupsBackChannelRead"), nullptr);  // the process has no libcups
    ::unsetenv("TRV_DMF_SCENARIO");
    testsupport::TempFolder folder;
    trvutils::ABundle const noPlugIn(
        trvutils::AUrl(AQVString((folder / "None.bundle").c_str()), true, kCFURLPOSIXPathStyle));
    std::pair<char const*, trvutils::ABundle> const bundles[] = {
        {"the plug-in's side channel", testsupport::BuiltBundle()}, {"its own side channel", noPlugIn}};
    for (auto const& [name, bundle] : bundles) {
        SCOPED_TRACE(name);
        TestBackend backend("trvtest:" + (folder / "record") + "?drained=CODE=10001");
        ASSERT_TRUE(backend.Started());
        int out[2];
        ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        {
            // GET_BIDI: the backend says yes.
            ABiDiCUPSDataChannelService channel(out[1], AQVString("trvtest:/x"), bundle);
            channel.Open();
            // An empty back channel reads nothing without error; a drain
            // makes the backend write its status on it.
            EXPECT_EQ(ReadOnce(channel), "");
            channel.Flush();
            std::string status;
            for (int tries = 0; tries < 10 && status.size() < 10; ++tries)
                status += ReadOnce(channel);
            EXPECT_EQ(status, "CODE=10001");
            // A back channel that ended is a failed read.
            backend.EndInput();
            std::size_t length = 8;
            char buffer[8];
            EXPECT_EQ(CodeOf([&] { channel.Read(buffer, &length); }), io::kIOReadErr);
        }
        ::close(out[0]);
        ::close(out[1]);
    }
}

// Without the CUPS descriptors the two-way channel is refused.
TEST(CupsChannels, RefusedWithoutCUPSDescriptors)
{
    ::unsetenv("TRV_DMF_SCENARIO");
    testsupport::TempFolder folder;
    int const saved4 = ::fcntl(4, F_DUPFD_CLOEXEC, 10);
    int const file = ::open((folder / "plain").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ::dup2(file, 4);
    try {
        ABiDiCUPSDataChannelService channel(1, AQVString("trvtest:/x"), testsupport::BuiltBundle());
        ADD_FAILURE() << "taken";
    } catch (trvutils::AQVException const& e) {
        EXPECT_EQ(MessageOf(e), "CUPS API does not allow bidi communication");
    }
    ::close(file);
    if (saved4 != -1) {
        ::dup2(saved4, 4);
        ::close(saved4);
    } else {
        ::close(4);
    }
}

}  // namespace
