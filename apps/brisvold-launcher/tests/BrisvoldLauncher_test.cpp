/*
 * Runs the built launcher as a child process against a stub utility in a temporary folder, then
 * checks its exit status, its stderr text and the stub's log. SetUp lays out both bundles and sets
 * environment variables, which must be in place before a launch because the children inherit them.
 * Launch waits for the launcher only, and the launcher does not wait for the event to be handled,
 * so the tests poll the log. TearDown sends a last event before it deletes the folder, so that a
 * leftover stub can end.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <testsupport/TreePaths.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LaunchEvent/EventSocket.h"

namespace brisvold {

namespace fs = std::filesystem;

namespace {

// A separate copy of the launcher's text: a change there fails the usage test until this one
// matches.
constexpr char kUsage[] = "Usage: launcher -uri <device_URI> || -qid  <print_queue_ID>\n"
                          "               [-action <action> [-params <param1> [<param2> ...]]]\n";

// A file that doesn't exist reads as an empty string, which lets callers poll for a log the stub
// has yet to create.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Outcome {
    // Stays -1 when the launcher was ended by a signal instead of exiting.
    int status = -1;
    std::string error;
};

// A folder of applications as installed: the launcher inside its own bundle
// and the stub utility's bundle beside it, each a copy of the built program
// (the launcher finds the utility from where its file really is).
class BrisvoldLauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array.
        char folder[] = "/tmp/trv-launcher-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        root_ = folder;
        // The process ID keeps test processes running at the same time from reaching each other's
        // stubs.
        identifier_ = "com.example.launcher-test-" + std::to_string(getpid());
        launcher_ = root_ / "Apps/BrisvoldLauncher.app/Contents/MacOS/BrisvoldLauncher";
        utility_ = root_ / "Apps/QV Utility.app";
        fs::create_directories(launcher_.parent_path());
        fs::copy_file(testsupport::BuildPath(TRV_LAUNCHER), launcher_);
        fs::create_directories(utility_ / "Contents/MacOS");
        fs::copy_file(testsupport::BuildPath(TRV_STUB_UTILITY), utility_ / "Contents/MacOS/QV Utility");
        std::ofstream(utility_ / "Contents/Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleIdentifier</key><string>"
            << identifier_ << "</string><key>CFBundleExecutable</key><string>QV Utility</string></dict></plist>\n";
        fs::create_directories(root_ / "runtime");
        setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
        setenv("TRV_STUB_LOG", (root_ / "stub.log").c_str(), 1);
        // Up to 32 steps: long enough for the stub to start under a loaded
        // sanitizer build, short for the case that never listens.
        setenv("TRV_LAUNCH_WAIT_STEP_MS", "100", 1);
        // The failure test leaves this set, and the environment outlives a fixture when tests
        // share one process.
        unsetenv("TRV_STUB_NEVER_LISTEN");
    }
    void TearDown() override
    {
        // A stub still waiting for its event ends when it is given one.
        launchevent::Event last{"aevt", "oapp", {}};
        launchevent::SendEventToBundle(identifier_, last);
        fs::remove_all(root_);
    }

    // Runs the launcher with the arguments; its first argument names no file.
    Outcome Launch(const std::vector<std::string>& arguments, const fs::path& program = {}) const
    {
        const fs::path errors = root_ / "stderr.txt";
        std::vector<std::string> all{"/nowhere/launcher"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        // These pointers refer into the strings of `all`, which must not change from here until
        // the exec.
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string file = program.empty() ? launcher_.string() : program.string();
        const pid_t pid = fork();
        if (pid == 0) {
            // Truncating gives each run only its own error text, as several runs in one test share
            // the file.
            const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 2);
            execv(file.c_str(), argv.data());
            // Reached only when the exec fails. _exit leaves without running the test process's
            // exit handlers or flushing its copied buffers.
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return Outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(errors)};
    }

    // The stub's log once it has handled an event (or after 5 s).
    std::string StubLog() const
    {
        for (int i = 0; i < 250; ++i) {
            const std::string log = ReadFile(root_ / "stub.log");
            // "started" alone is not enough. The stub writes the whole event in one write, so
            // seeing its class means the parameters are there too.
            if (log.find("aevt") != std::string::npos)
                return log;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return ReadFile(root_ / "stub.log");
    }

    fs::path root_, launcher_, utility_;
    std::string identifier_;
};

// 255 is kUsage, -1, cut to eight bits.
TEST_F(BrisvoldLauncherTest, UsageErrorsPrintTheUsageAndEndWith255)
{
    // 60 characters in the first line and 68 in the second, newlines included.
    ASSERT_EQ(sizeof kUsage - 1, 128u);
    // The program name adds one to argc: {"-uri"} gives 2, below the minimum of 3. The other cases
    // cover wrong letter case, a missing value after an option, an unknown word and options in the
    // wrong order.
    const std::vector<std::vector<std::string>> cases{
        {},
        {"-uri"},
        {"-URI", "socket://192.0.2.1"},
        {"-Qid", "disc"},
        {"-qid", "disc", "-action"},
        {"-uri", "socket://192.0.2.1", "extra"},
        {"-uri", "socket://192.0.2.1", "-ACTION", "Clean"},
        {"-uri", "socket://192.0.2.1", "-action", "Clean", "-params"},
        {"-uri", "socket://192.0.2.1", "-action", "Clean", "-param", "1"},
        {"-action", "Clean", "-uri", "socket://192.0.2.1"},
    };
    for (const auto& arguments : cases) {
        const Outcome run = Launch(arguments);
        EXPECT_EQ(run.status, 255) << testing::PrintToString(arguments);
        EXPECT_EQ(run.error, kUsage) << testing::PrintToString(arguments);
    }
    EXPECT_FALSE(fs::exists(root_ / "stub.log")) << "a usage error starts nothing";
}

TEST_F(BrisvoldLauncherTest, AStoppedUtilityIsStartedAndGetsTheEventWithParametersInOrder)
{
    // "%20" must arrive undecoded, and "two words" must stay one parameter; the brackets in the
    // stub's log show where each item begins and ends.
    const Outcome run = Launch({"-uri", "usb://Varnholt/Quenby%20600?serial=A1", "-action", "DiscPrinting", "-params",
                                "one", "two words", "three"});
    EXPECT_EQ(run.status, 0) << run.error;
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(StubLog(),
              "started\naevt oapp\npURI utf8 usb://Varnholt/Quenby%20600?serial=A1\n"
              "odoc utf8 DiscPrinting\nAKWP list [one] [two words] [three]\n");
}

TEST_F(BrisvoldLauncherTest, AQueueIDGoesUnderItsOwnKeywordAndNothingElseIsAdded)
{
    const Outcome run = Launch({"-qid", "disc"});
    EXPECT_EQ(run.status, 0) << run.error;
    // The exact comparison also proves that no action or argument line was added.
    EXPECT_EQ(StubLog(), "started\naevt oapp\nprdt utf8 disc\n");
}

TEST_F(BrisvoldLauncherTest, ARunningUtilityGetsTheEventWithoutAStart)
{
    // Started directly by the test, so the stub is its child and can be waited for below.
    const pid_t stub = fork();
    if (stub == 0) {
        execl((utility_ / "Contents/MacOS/QV Utility").c_str(), "QV Utility", nullptr);
        _exit(127);
    }
    // The launcher must not run before the stub listens, or it would find nothing running and
    // start a second copy.
    for (int i = 0; i < 250 && launchevent::ListeningProcess(identifier_) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(launchevent::ListeningProcess(identifier_), stub);
    // A second copy started by mistake would log its start within the
    // launcher's first half-second wait.
    setenv("TRV_LAUNCH_WAIT_STEP_MS", "500", 1);
    const Outcome run = Launch({"-uri", "socket://192.0.2.1", "-action", "Clean"});
    EXPECT_EQ(run.status, 0) << run.error;
    int status = 0;
    // The stub ends after one event, so this returns once the event is handled, or when the stub's
    // own 15 seconds run out.
    waitpid(stub, &status, 0);
    // Leaves time for a wrongly started copy to log, which would add a second "started" line and
    // fail the comparison.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(ReadFile(root_ / "stub.log"), "started\naevt oapp\npURI utf8 socket://192.0.2.1\nodoc utf8 Clean\n");
}

// The stub's window shows what the utility's listener made of the event
// (offscreen; no printing system answers for the URI, so no name or queue).
TEST_F(BrisvoldLauncherTest, TheStubShowsTheEventInItsWindow)
{
    // The value is the number of seconds the window stays open.
    setenv("TRV_STUB_WINDOW", "1", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const Outcome run = Launch({"-uri", "socket://192.0.2.1", "-action", "DiscPrinting", "-params", "a", "b"});
    // The launched processes have their own copy of the environment, so clearing it here affects
    // later launches only.
    unsetenv("TRV_STUB_WINDOW");
    EXPECT_EQ(run.status, 0) << run.error;
    std::string log;
    // The arguments row is logged last, so once it appears the other rows are there as well. The
    // limit is 500 waits of 20 ms, 10 seconds.
    for (int i = 0; i < 500 && log.find("window Arguments") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        log = ReadFile(root_ / "stub.log");
    }
    EXPECT_NE(log.find("window URI socket://192.0.2.1\nwindow Name \nwindow Queue ID \n"
                       "window Action DiscPrinting\nwindow Arguments a b\n"),
              std::string::npos)
        << log;
}

// 254 is kNoUtility, -2, cut to eight bits. The three failures share it, so only the stderr line
// tells them apart.
TEST_F(BrisvoldLauncherTest, UtilityFailuresEndWith254AndTheirLine)
{
    // The stub logs its start but opens no socket, so the launcher uses up its waits: 32 steps of
    // 100 ms, 3.2 seconds.
    setenv("TRV_STUB_NEVER_LISTEN", "1", 1);
    Outcome run = Launch({"-uri", "socket://192.0.2.1"});
    EXPECT_EQ(run.status, 254);
    EXPECT_EQ(run.error, "Failed to find launched utility!\n");
    // A single "started" shows that repeated look-ups do not start the utility again.
    EXPECT_EQ(ReadFile(root_ / "stub.log"), "started\n");

    // Info.plist stays, so the identifier is still found and the failure moves on to the start
    // itself.
    fs::remove(utility_ / "Contents/MacOS/QV Utility");
    run = Launch({"-uri", "socket://192.0.2.1"});
    EXPECT_EQ(run.status, 254);
    EXPECT_EQ(run.error, "Failed to launch QV Utility!\n");

    // A launcher outside any bundle looks in the root folder, where no utility is.
    const fs::path loose = root_ / "bin/BrisvoldLauncher";
    fs::create_directories(loose.parent_path());
    fs::copy_file(launcher_, loose);
    // No component of this path ends in ".app", so the search runs up to "/" and the utility path
    // becomes "/QV Utility.app".
    run = Launch({"-uri", "socket://192.0.2.1"}, loose);
    EXPECT_EQ(run.status, 254);
    EXPECT_EQ(run.error, "Can't get bundleIdentifier!\n");
}

}  // namespace

}  // namespace brisvold
