// The wait of a failing filter for the scheduler to read its last message
// lines (posix/WaitUntilPipeIsRead.h): it returns once the pipe's reader has
// taken every byte, not before, and gives up on a reader that takes nothing.
#include <posix/WaitUntilPipeIsRead.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

int Unread(int fd)
{
    int unread = -1;
    ::ioctl(fd, FIONREAD, &unread);
    return unread;
}

TEST(WaitUntilPipeIsRead, ReturnsOnceTheReaderHasTakenEveryByte)
{
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    EXPECT_TRUE(posix::WaitUntilPipeIsRead(ends[1], 0ms)) << "an empty pipe";

    char const message[] = "ERROR: the job's reason, in two reads\n";
    ASSERT_EQ(::write(ends[1], message, sizeof message), static_cast<ssize_t>(sizeof message));
    std::atomic<bool> waiting{false};
    // The reader takes the bytes in two reads, some time after the wait has
    // begun: a wait that returned before the last read leaves bytes unread.
    std::thread reader([&] {
        while (!waiting)
            std::this_thread::yield();
        char bytes[sizeof message];
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(::read(ends[0], bytes, 10), 10);
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(::read(ends[0], bytes, sizeof bytes - 10), static_cast<ssize_t>(sizeof bytes - 10));
    });
    waiting = true;
    bool const read = posix::WaitUntilPipeIsRead(ends[1], 60s);
    int const unread = Unread(ends[1]);
    reader.join();
    EXPECT_TRUE(read);
    EXPECT_EQ(unread, 0) << "the wait returned with bytes still in the pipe";
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST(WaitUntilPipeIsRead, GivesUpOnAReaderThatTakesNothingAndOnWhatIsNoPipe)
{
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ASSERT_EQ(::write(ends[1], "x", 1), 1);
    auto const start = std::chrono::steady_clock::now();
    EXPECT_FALSE(posix::WaitUntilPipeIsRead(ends[1], 50ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
    EXPECT_EQ(Unread(ends[1]), 1);
    ::close(ends[0]);
    ::close(ends[1]);

    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fputs("bytes", file);
    std::fflush(file);
    std::rewind(file);
    EXPECT_FALSE(posix::WaitUntilPipeIsRead(::fileno(file), 60s));
    std::fclose(file);
}

}  // namespace
