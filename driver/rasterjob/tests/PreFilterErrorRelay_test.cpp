// The pre-filters' standard error: every byte passed on in order, and the
// rasterizer's last reason kept.
#include <rasterjob/PreFilterErrorRelay.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// The two prefixes count exactly as written: "Error: " in another case gives no reason, and
// neither does a prefix with nothing after it. The line's end is not part of the reason.
TEST(PreFilterErrorRelay, ReasonOfALine)
{
    struct Case {
        char const* line;
        char const* reason;
    } const cases[] = {
        {"poppler/error: Couldn't read xref table\n", "Couldn't read xref table"},
        {"ERROR: Unable to open PDF file\n", "Unable to open PDF file"},
        {"DEBUG: Input is empty, outputting empty file.\n", ""},
        {"INFO: Starting page 1\n", ""},
        {"poppler/error: \n", ""},
        {"Error: something\n", ""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(PreFilterErrorRelay::ReasonOf(c.line), c.reason) << c.line;
    // A reason is cut at 300 characters, here from 5000.
    std::string const longLine = "ERROR: " + std::string(5000, 'x');
    EXPECT_EQ(PreFilterErrorRelay::ReasonOf(longLine).size(), 300u);
}

// The reason has to survive the DEBUG line and the unfinished line that follow it, and the later
// of the two poppler errors wins.
TEST(PreFilterErrorRelay, PassesEveryLineOnAndKeepsTheLastReason)
{
    int target[2];
    ASSERT_EQ(::pipe2(target, O_CLOEXEC), 0);
    std::string const text = "DEBUG: Page size requested\n"
                             "poppler/error: May not be a PDF file (continuing anyway)\n"
                             "poppler/error: Couldn't read xref table\n"
                             "DEBUG: Input is empty, outputting empty file.\n"
                             "a last line without an end";
    {
        PreFilterErrorRelay relay(target[1]);
        int const program = ::dup(relay.WriteEnd());  // a started program's copy
        ASSERT_GE(program, 0);
        relay.Started();
        ASSERT_EQ(::write(program, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(program);
        // The 5000 milliseconds are only an upper bound; the writer's copy is closed by now.
        relay.Drain(5000);
        EXPECT_EQ(relay.Reason(), "Couldn't read xref table");
    }
    ::close(target[1]);
    std::string passed;
    char buffer[256];
    ssize_t got = 0;
    // The loop ends at end of file, which comes only because the write end was closed above.
    // Otherwise read would block.
    while ((got = ::read(target[0], buffer, sizeof buffer)) > 0)
        passed.append(buffer, static_cast<std::size_t>(got));
    ::close(target[0]);
    // The unfinished last line gains a newline; everything else passes unchanged.
    EXPECT_EQ(passed, text + "\n");
}

// The open copy means the pipe never reaches end of file, so Drain has to return by its time
// limit.
TEST(PreFilterErrorRelay, EndsWhenAProgramKeepsItsCopyOpen)
{
    int const devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(devnull, 0);
    int program = -1;
    {
        PreFilterErrorRelay relay(devnull);
        program = ::dup(relay.WriteEnd());
        relay.Started();
        relay.Drain(50);
        EXPECT_EQ(relay.Reason(), "");
    }  // the destructor waits a bounded time, then stops
    ::close(program);
    ::close(devnull);
}

}  // namespace
