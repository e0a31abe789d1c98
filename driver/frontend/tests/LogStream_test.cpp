/*
 * Checks the bytes that the log stream puts on a descriptor and the files that the dump helpers
 * create. The log tests write into a pipe, close its write end and only then expect the reader to
 * finish, since a pipe reports its end when no writer is left. Where much text is written, a
 * second thread reads along so that the writers cannot block on a full pipe. The dump tests run in
 * a temporary folder of their own, reached through TMPDIR.
 */
#include <frontend/ACUPSLogStream.h>
#include <frontend/DumpUtils.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads a pipe's read end to its end.
std::string ReadAll(int descriptor)
{
    std::string text;
    char buffer[65536];
    ssize_t got;
    // read gives 0 only after the last write descriptor of the pipe is closed; a test that forgets
    // CloseWrite() would hang here.
    while ((got = ::read(descriptor, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

// Owns both ends of a pipe. Tests usually close the write end early, and the destructor closes
// what remains.
struct Pipe {
    int read = -1, write = -1;
    Pipe()
    {
        int ends[2];
        EXPECT_EQ(::pipe(ends), 0);
        read = ends[0];
        write = ends[1];
    }
    ~Pipe()
    {
        CloseWrite();
        ::close(read);
    }
    void CloseWrite()
    {
        if (write >= 0)
            ::close(write);
        // The -1 makes a second call, such as the one from the destructor, do nothing instead of
        // closing a number that may have been reused.
        write = -1;
    }
};

TEST(LogStream, EveryKindWritesItsPrefixBeforeEachLine)
{
    char const* const expected[] = {
        "ALERT: ",  "ATTR: ", "CRIT: ",  "DEBUG: ", "DEBUG2: ",  "EMERG: ",   "ERROR: ",   "INFO: ",
        "NOTICE: ", "PAGE: ", "PAGE: #", "STATE: ", "STATE: + ", "STATE: - ", "WARNING: ",
    };
    // The kind is the index into the table, 0 to 14. The loop also takes -1 and 15, one step
    // outside on each side, which must write the line without a prefix.
    for (int kind = -1; kind <= 15; ++kind) {
        Pipe pipe;
        {
            ACUPSLogStream log(kind, pipe.write, false);
            log << "one" << std::endl;
        }
        pipe.CloseWrite();
        std::string prefix = kind >= 0 && kind < 15 ? expected[kind] : "";
        EXPECT_EQ(ReadAll(pipe.read), prefix + "one\n") << "kind " << kind;
    }
}

TEST(LogStream, FlushCutsLinesAndKeepsAnUnendedLast)
{
    // The prefix goes before each line, even a blank one, but a final newline does not start
    // another: "first\n\nthird\n" gives three prefixes, not four. An unended "b" is written
    // without adding a newline.
    struct Case {
        char const* text;
        char const* written;
    } const cases[] = {
        {"a\nb", "DEBUG: a\nDEBUG: b"},
        {"first\n\nthird\n", "DEBUG: first\nDEBUG: \nDEBUG: third\n"},
        {"", ""},
    };
    for (Case const& c : cases) {
        Pipe pipe;
        {
            ACUPSLogStream log(lkDebug, pipe.write, false);
            log << c.text;
            log.flush();
            // Destroying the stream does not flush it, so this text must not reach the pipe.
            log << "dropped: never flushed";
        }
        pipe.CloseWrite();
        EXPECT_EQ(ReadAll(pipe.read), c.written) << c.text;
    }
}

TEST(LogStream, ADuplicateIsClosedAndTheCallersDescriptorStaysOpen)
{
    Pipe pipe;
    {
        ACUPSLogStream log(lkError, pipe.write, true);
        log << "via duplicate" << std::endl;
    }
    // F_GETFD fails with -1 on a closed descriptor. The duplicate, on the other hand, must be
    // closed, or ReadAll below would never see the end of the pipe.
    EXPECT_NE(::fcntl(pipe.write, F_GETFD), -1);
    ASSERT_EQ(::write(pipe.write, "x", 1), 1);
    pipe.CloseWrite();
    EXPECT_EQ(ReadAll(pipe.read), "ERROR: via duplicate\nx");
}

TEST(LogStream, MoreLinesThanOneGatherWriteTakesAreWrittenWhole)
{
    // One writev call takes at most IOV_MAX pieces, so this many lines needs several calls. With
    // the Linux value of 1024 it is 3079 lines, and the last call is not a full one.
    int const lines = 3 * IOV_MAX + 7;
    Pipe pipe;
    std::string read;
    std::thread reader([&] { read = ReadAll(pipe.read); });
    {
        ACUPSLogStream log(lkInfo, pipe.write, false);
        for (int i = 0; i < lines; ++i)
            log << i << '\n';
        log.flush();
    }
    pipe.CloseWrite();
    // The write end is closed before the join, or the reader would wait forever. Its string may be
    // looked at only after the join.
    reader.join();
    std::string expected;
    for (int i = 0; i < lines; ++i)
        expected += "INFO: " + std::to_string(i) + "\n";
    EXPECT_EQ(read, expected);
}

TEST(LogStream, ThreadsFlushingIntoOnePipeNeverMixInsideALine)
{
    Pipe pipe;
    std::string read;
    std::thread reader([&] { read = ReadAll(pipe.read); });
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&, t] {
            std::string line(6000, static_cast<char>('a' + t));  // longer than one atomic pipe write
            for (int i = 0; i < 50; ++i) {
                // A new stream for each round, so lines must stay whole between separate stream
                // objects that share only the descriptor.
                ACUPSLogStream log(lkDebug, pipe.write, false);
                log << line << '\n' << line << std::endl;
            }
        });
    }
    for (std::thread& w : writers)
        w.join();
    pipe.CloseWrite();
    reader.join();
    std::size_t start = 0, count = 0;
    while (start < read.size()) {
        std::size_t end = read.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        std::string line = read.substr(start, end - start);
        ASSERT_EQ(line.rfind("DEBUG: ", 0), 0u);
        // 7 is the length of "DEBUG: ". Each thread writes a letter of its own, so a body with two
        // different letters means two lines were mixed.
        std::string body = line.substr(7);
        ASSERT_EQ(body.size(), 6000u);
        EXPECT_EQ(body.find_first_not_of(body[0]), std::string::npos);
        start = end + 1;
        ++count;
    }
    EXPECT_EQ(count, 4u * 50 * 2);
}

// Gives each test an empty folder as TMPDIR, then restores the variable and deletes the folder.
class DumpFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name into this array, so it cannot be a string literal.
        char pattern[] = "/tmp/trv-dump-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        char const* old = std::getenv("TMPDIR");
        // Copied, since the setenv below may invalidate the pointer from getenv. hadTmp_ keeps an
        // unset variable apart from an empty one.
        oldTmp_ = old != nullptr ? old : "";
        hadTmp_ = old != nullptr;
        ::setenv("TMPDIR", root_.c_str(), 1);
    }
    void TearDown() override
    {
        if (hadTmp_)
            ::setenv("TMPDIR", oldTmp_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        std::string command = "rm -rf '" + root_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    std::string root_, oldTmp_;
    bool hadTmp_ = false;
};

TEST_F(DumpFolder, DumpFilesAreMadeNewInAPrivateFolder)
{
    EXPECT_STREQ(DumpUtils::GetFolderName(2).GetUTF8String(), "");
    int first = DumpUtils::OpenRawDumpFile(trvutils::AQVString("page1.raw"));
    ASSERT_GE(first, 0);
    ASSERT_EQ(::write(first, "old contents", 12), 12);
    ::close(first);
    int again = DumpUtils::OpenRawDumpFile(trvutils::AQVString("page1.raw"));
    ASSERT_GE(again, 0);
    ::close(again);

    struct stat info;
    ASSERT_EQ(::stat((root_ + "/qvrawdump/page1.raw").c_str(), &info), 0);
    // The 12 bytes written through the first descriptor are gone, so opening the same name again
    // starts an empty file.
    EXPECT_EQ(info.st_size, 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    ASSERT_EQ(::stat((root_ + "/qvrawdump").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(DumpUtils::OpenRawDumpFile(trvutils::AQVString("../escape")), -1);
}

TEST_F(DumpFolder, AFolderThatIsALinkOrOpenToOthersIsRefused)
{
    // The link's target has mode 0700 itself, so it is the link that causes the refusal.
    ASSERT_EQ(::mkdir((root_ + "/elsewhere").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((root_ + "/elsewhere").c_str(), (root_ + "/qvpcldump").c_str()), 0);
    EXPECT_EQ(DumpUtils::OpenDebugPCLFile(), -1);
    ASSERT_EQ(::mkdir((root_ + "/qvrawdump").c_str(), 0777), 0);
    // mkdir's mode is cut by the umask, for example 0777 to 0755 with 022; chmod sets the full
    // mode.
    ASSERT_EQ(::chmod((root_ + "/qvrawdump").c_str(), 0777), 0);
    EXPECT_EQ(DumpUtils::OpenRawDumpFile(trvutils::AQVString("x")), -1);
    EXPECT_FALSE(DumpUtils::IsPCLDumpRequested());
}

}  // namespace
