/*
 * Checks how processes change state, how a filter chain wires descriptors between its children,
 * and how ends of children and signals are reported. The transition test needs no child; the chain
 * and report tests run a small helper program whose "mode" option picks its behaviour. The Relay
 * fixture installs one signal relay and one CUPS environment for the whole suite. Tests that
 * replace descriptor 0 keep a duplicate and put it back, since a started chain turns standard
 * input into the reading end of its last filter. Log text goes to descriptor 2, so tests capture
 * it and call Wait before they read it.
 */
#include <frontend/AFilter.h>
#include <frontend/AFilterChain.h>
#include <frontend/AProcess.h>
#include <frontend/SignalRelay.h>
#include <frontend/SystemProcess.h>

#include <testsupport/TreePaths.h>
#include <trvutils/AQVException.h>

#include <FrontendTestSupport.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using trvutils::AQVException;
using trvutils::AQVString;

namespace {

// Used both as the program to start and as the expected path in the captured log lines, so both
// sides compare the same string.
std::string const kChild = testsupport::BuildPath(TRV_TEST_CHILD);

// The smallest concrete AProcess: it reports no process ID, so state changes can be tested without
// a child.
class Plain : public AProcess {
public:
    int GetPID() override { return kNoProcessID; }
};

// Gives the text of the AQVException that the call throws, cut before " (code", so that
// expectations need no error code. Without that suffix, find gives npos and substr keeps the whole
// text. An empty result means nothing was thrown; an exception of another type passes through to
// gtest.
std::string Message(std::function<void()> const& call)
{
    try {
        call();
        return "";
    } catch (AQVException const& error) {
        std::string text = error.what();
        return text.substr(0, text.find(" (code"));
    }
}

// Tries all 25 pairs of states. The diagonal is allowed even for pstaFinished, and forward jumps
// that skip states are allowed too, such as pstaReady straight to pstaFinished.
TEST(Process, TransitionTable)
{
    char const* const names[] = {"pstaReady", "pstaStarting", "pstaRunning", "pstaTerminating", "pstaFinished"};
    // Refusals by [from][to]; "" is allowed.
    std::string const refused[5][5] = {
        {"", "", "", "", ""},
        {"pstaStarting->pstaReady: transition not allowed", "", "", "", ""},
        {"pstaRunning->pstaReady: transition not allowed", "pstaRunning->pstaStarting: transition not allowed", "", "",
         ""},
        {"pstaTerminating->pstaReady: transition not allowed", "pstaTerminating->pstaStarting: transition not allowed",
         "pstaTerminating->pstaRunning: transition not allowed", "", ""},
        {"pstaFinished -> <any>: transition not allowed", "pstaFinished -> <any>: transition not allowed",
         "pstaFinished -> <any>: transition not allowed", "pstaFinished -> <any>: transition not allowed", ""},
    };
    // The path that reaches each state.
    int const paths[5][4] = {{-1}, {1, -1}, {1, 2, -1}, {1, 2, 3, -1}, {4, -1}};
    for (int from = 0; from < 5; ++from) {
        for (int to = 0; to < 5; ++to) {
            // A fresh object for each pair, because states cannot be walked back.
            Plain process;
            // Walks the path up to its -1. For from = 2 the steps are 1 and 2; for from = 0 the
            // loop ends at once and the process stays as constructed.
            for (int const* step = paths[from]; *step != -1; ++step)
                process.ChangeState(*step);
            ASSERT_EQ(process.GetState(), from);
            EXPECT_EQ(Message([&] { process.ChangeState(to); }), refused[from][to]) << names[from] << "->" << names[to];
            // A refusal must leave the state as it was: from 2 to 1 throws and the state is still
            // 2, while from 2 to 4 ends at 4.
            EXPECT_EQ(process.GetState(), refused[from][to].empty() ? to : from);
        }
    }
    Plain unfinished;
    EXPECT_EQ(Message([&] { unfinished.GetExitReason(); }), "GetExitReason called on not finished process.");
    EXPECT_EQ(Message([&] { unfinished.GetResourceUsage(); }), "GetResourceUsage called on not finished process.");
    EXPECT_EQ(Message([&] { unfinished.ConfirmState(pstaRunning); }), "State confirmatin failed");
    // A refused transition leaves no signals blocked.
    sigset_t mask;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    // A null new set makes pthread_sigmask only read the calling thread's mask.
    EXPECT_FALSE(sigismember(&mask, SIGTERM));
}

// The relay serves every test below; stderr is captured per test.
class Relay : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SetFilterEnvironment();
        InstallSignalRelay();
    }
    static void TearDownTestSuite() { UninstallSignalRelay(true); }
};

// Builds the job behind the child's command line. The options string becomes its fifth argument,
// where the helper program looks for "mode"; the ID 42 is the one expected in the take-over
// report.
AJob TestJob(char const* options)
{
    AJob job;
    job.SetJobId(42);
    job.SetUserName(AQVString("ann"));
    job.SetTitle(AQVString("title"));
    job.SetCopies(1);
    job.SetOptions(ACupsOptions(AQVString(options)));
    return job;
}

// Returns a raw pointer that the caller must place: chain tests hand it to AddFilter and do not
// delete it, the exit report test holds it in a unique_ptr.
AFilter* Child(char const* options)
{
    return new AFilter(TestJob(options), AQVString(kChild.c_str()));
}

// Polls every 10 ms for at most 500 rounds, about 5 seconds. The last line reads the state again,
// so a change during the final sleep still counts. A state that is passed through quickly can be
// missed, so wait for one that lasts.
bool WaitForState(AProcess& process, int state)
{
    for (int i = 0; i < 500 && process.GetState() != state; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return process.GetState() == state;
}

// Lists each descriptor as its number and link target, such as "0 pipe:[123]". With the target
// included, a number that now refers to something else shows up as a new entry.
std::set<std::string> OpenDescriptors()
{
    std::set<std::string> open;
    DIR* folder = ::opendir("/proc/self/fd");
    int own = ::dirfd(folder);
    while (dirent* entry = ::readdir(folder)) {
        // The directory stream's own descriptor is left out: it is closed before the list is used.
        if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own)
            continue;
        // readlink adds no terminator, so the buffer starts zeroed and its last byte is kept out
        // of reach.
        char target[256] = {};
        std::string link = std::string("/proc/self/fd/") + entry->d_name;
        (void)!::readlink(link.c_str(), target, sizeof target - 1);
        open.insert(std::string(entry->d_name) + " " + target);
    }
    ::closedir(folder);
    return open;
}

// Each other thread of this process with its count of context switches, or
// nothing while one of them is not asleep. A thread that sleeps at two such
// looks and has the same counts at both did not run in between.
std::optional<std::map<std::string, std::string>> OtherThreadsAsleep()
{
    std::map<std::string, std::string> asleep;
    std::string const own = std::to_string(::gettid());
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr)
        return std::nullopt;
    bool running = false;
    while (dirent* entry = ::readdir(tasks)) {
        std::string const task = entry->d_name;
        if (task[0] == '.' || task == own)
            continue;
        // A thread may end between the listing and this open. Its state then stays empty and
        // counts as not asleep, which makes the caller look again.
        std::ifstream status("/proc/self/task/" + task + "/status");
        std::string line, state, switches;
        while (std::getline(status, line)) {
            // Both the voluntary and the nonvoluntary counter lines contain "ctxt_switches:", so
            // the two are joined into one value for comparison.
            if (line.rfind("State:", 0) == 0)
                state = line;
            else if (line.find("ctxt_switches:") != std::string::npos)
                switches += line + ";";
        }
        running = running || state.find("(sleeping)") == std::string::npos;
        asleep[task] = switches;
    }
    ::closedir(tasks);
    if (running)
        return std::nullopt;
    return asleep;
}

// The open descriptors, read while no other thread runs: the sanitizers'
// runtime opens and closes a pipe of its own inside a thread's checks (the
// relay's too, when a child's end wakes it), which a list read meanwhile
// would hold. A descriptor left open stays in every list.
std::set<std::string> SettledDescriptors()
{
    // Tries up to 5000 times with 1 ms pauses, so at least 5 seconds pass before it gives up.
    for (int i = 0; i < 5000; ++i) {
        std::optional<std::map<std::string, std::string>> const asleep = OtherThreadsAsleep();
        if (asleep) {
            std::set<std::string> open = OpenDescriptors();
            // The list counts only if the second look equals the first. A thread that ran, started
            // or ended in between changes a count or a key, and one that is awake gives an empty
            // optional, which differs from a filled one.
            if (OtherThreadsAsleep() == asleep)
                return open;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Marks the test as failed but still returns a list, so the caller can run on to its cleanup.
    ADD_FAILURE() << "another thread of the process never slept";
    return OpenDescriptors();
}

TEST_F(Relay, AChainOfTwoLeavesStandardInputReadingTheLastOutput)
{
    char data[] = "/tmp/trv-chain-XXXXXX";
    int file = ::mkstemp(data);
    ASSERT_EQ(::write(file, "disc label\n", 11), 11);
    ::close(file);
    // Start replaces descriptor 0 with the chain's output, so the original must be duplicated
    // first.
    int savedIn = ::dup(0);
    std::string report;
    {
        // Opened before the first list, so that the redirected descriptor 2 and the capture's own
        // file are in both lists and cancel out.
        DescriptorCapture capture(2);
        std::set<std::string> before = SettledDescriptors();
        AFilterChain chain;
        chain.AddFilter(Child("mode=cat"));
        chain.AddFilter(Child("mode=upper"));
        chain.SetFileName(AQVString(data));
        chain.Start(0, 1, 2);
        std::set<std::string> after = SettledDescriptors();
        std::string output;
        char buffer[256];
        ssize_t got;
        // Ends only when every writing end of the pipe is closed; one left open in this process
        // would make the read block forever. Reading comes before Wait because a child with more
        // output than the pipe holds would otherwise not finish.
        while ((got = ::read(0, buffer, sizeof buffer)) > 0)
            output.append(buffer, static_cast<std::size_t>(got));
        EXPECT_EQ(output, "DISC LABEL\n");
        chain.Wait();
        EXPECT_EQ(chain.GetExitReason(), 0);
        // Only descriptor 0 changed: no pipe end stayed open.
        for (std::string const& entry : after) {
            if (before.count(entry) == 0) {
                EXPECT_EQ(entry.rfind("0 pipe:", 0), 0u) << entry;
            }
        }
        // Equal sizes show that the new entry for 0 took the place of the old one and was not
        // added to it.
        EXPECT_EQ(after.size(), before.size());
        report = capture.Take();
    }
    ::dup2(savedIn, 0);
    ::close(savedIn);
    ::unlink(data);
    // The first filter read the named file (7 arguments), the second a pipe (6).
    EXPECT_NE(report.find(std::string("DEBUG: argv[6]=\"") + data + "\"\n"), std::string::npos);
    // The fixture sets CFProcessPath to a different path, so this line shows that the child's
    // environment carries the path of its own program.
    EXPECT_NE(report.find("DEBUG: envp[13]=\"CFProcessPath=" + kChild + "\"\n"), std::string::npos);
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n') > 40, true);
    EXPECT_NE(report.find("Started filter: " + kChild + " PID "), std::string::npos);
}

// A filter whose answer to PrepareOptions is fixed by the test. It sets the mode before answering,
// so a filter that is kept runs with an option its job did not have at first.
class Refusing : public AFilter {
public:
    Refusing(AJob const& job, bool keep) : AFilter(job, AQVString(kChild.c_str())), keep_(keep) {}
    bool PrepareOptions(IJobSettingsServer*, IPrinterInformation*) override
    {
        GetJob().GetOptions().Set("mode", "upper");
        return keep_;
    }

private:
    bool keep_;
};

TEST_F(Relay, FiltersThatRefuseTheirOptionsLeaveTheChain)
{
    AFilterChain none;
    none.AddFilter(new Refusing(TestJob(""), false));
    EXPECT_FALSE(none.PrepareOptions(nullptr, nullptr));
    EXPECT_TRUE(none.GetFilters().empty());

    // Without an input file the first filter reads the chain's input.
    char data[] = "/tmp/trv-chain-XXXXXX";
    // The write leaves the offset at 3, and a duplicated descriptor shares it, so the file is
    // rewound before it becomes standard input.
    int file = ::mkstemp(data);
    ASSERT_EQ(::write(file, "abc", 3), 3);
    ::lseek(file, 0, SEEK_SET);
    int savedIn = ::dup(0);
    ::dup2(file, 0);
    ::close(file);
    {
        DescriptorCapture capture(2);
        AFilterChain chain;
        chain.AddFilter(new Refusing(TestJob(""), false));
        chain.AddFilter(new Refusing(TestJob(""), true));
        ASSERT_TRUE(chain.PrepareOptions(nullptr, nullptr));
        // The remaining filter is now both first and last: it reads the file on descriptor 0, and
        // its output then takes that place.
        ASSERT_EQ(chain.GetFilters().size(), 1u);
        chain.Start(0, 1, 2);
        char buffer[16] = {};
        EXPECT_EQ(::read(0, buffer, sizeof buffer - 1), 3);
        // The job started without a mode, for which the helper copies its input unchanged. Upper
        // case therefore proves that the option set in PrepareOptions reached the command line.
        EXPECT_STREQ(buffer, "ABC");
        chain.Wait();
        EXPECT_EQ(chain.GetExitReason(), 0);
        EXPECT_EQ(capture.Take().find("argv[6]"), std::string::npos);  // no file argument
    }
    ::dup2(savedIn, 0);
    ::close(savedIn);
    ::unlink(data);
}

TEST_F(Relay, ExitReportsCarryTheStatusAndSixteenUsageLines)
{
    struct Case {
        char const* options;
        int signal;  // sent after the start, 0 for none
        char const* middle;
    } const cases[] = {
        {"mode=exit=3", 0, " exited with 3 status.\n"},
        {"mode=exit=0", 0, " exited with no errors.\n"},
        {"mode=sleep", SIGKILL, " terminated on signal 9!\n"},
    };
    for (Case const& c : cases) {
        DescriptorCapture capture(2);
        std::unique_ptr<AFilter> filter(Child(c.options));
        filter->Start(0, 1, 2);
        int pid = filter->GetPID();
        if (c.signal != 0)
            filter->Terminate(c.signal);
        // The relay alone finishes it, also when the child ended at once.
        ASSERT_TRUE(WaitForState(*filter, pstaFinished)) << c.options;
        filter->Wait();  // returns once the relay's report is written
        std::string report = capture.Take();
        // The process ID ties the report to this child, and the position after this text is where
        // the usage lines must begin.
        std::string head = "DEBUG: PID " + std::to_string(pid) + " (" + kChild + ") " + c.middle;
        std::size_t at = report.find(head);
        ASSERT_NE(at, std::string::npos) << report;
        EXPECT_NE(report.find("DEBUG: Inercepted signal " + std::to_string(SIGCHLD) + " for PID " +
                              std::to_string(pid) + "\n"),
                  std::string::npos);
        std::istringstream rest(report.substr(at + head.size()));
        std::string line;
        // One alternative for each of the 16 labels. regex_match must cover the whole line, hence
        // the open end for the value.
        std::regex const usage(R"(DEBUG:   (user   time    used: \d+" \d+'|system time    used: \d+" \d+'|)"
                               R"(max  resident  size: |shared memory  size: |unshared data  size: |)"
                               R"(unshared stack size: |page     reclaims  : |page     faults    : |)"
                               R"(swaps              : |block inputs  count: |block outputs count: |)"
                               R"(messages       sent: |messages\treceived: |signals    received: |)"
                               R"(voluntary  switches: |preempted  switches: ).*)");
        for (int i = 0; i < 16; ++i) {
            ASSERT_TRUE(std::getline(rest, line)) << i;
            EXPECT_TRUE(std::regex_match(line, usage)) << line;
        }
    }
}

TEST_F(Relay, AChildTakenOverIsCollectedAndItsOutputStaysTheInput)
{
    // A child started before this process ran its program, its output
    // already on standard input: the chain starts nothing and joins nothing.
    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe(ends), 0);
    pid_t const pid = ::fork();
    ASSERT_GE(pid, 0);
    // _exit skips the exit handlers and buffered output copied from the test program, which would
    // otherwise run a second time in the child.
    if (pid == 0) {
        (void)!::write(ends[1], "raster", 6);
        ::_exit(3);
    }
    ::close(ends[1]);
    // The parent's writing end is closed by now, so the read loop below reaches the end of input
    // once the child is gone.
    int const savedIn = ::dup(0);
    ::dup2(ends[0], 0);
    ::close(ends[0]);
    std::string report;
    std::string output;
    {
        DescriptorCapture capture(2);
        AFilterChain chain;
        // The mode is a probe: had the chain started this program, the output would be "RASTER"
        // and not "raster".
        AFilter* filter = Child("mode=upper");
        filter->AdoptChild(pid);
        chain.AddFilter(filter);
        chain.SetAdopted(true);
        chain.Start(0, 1, 2);
        EXPECT_EQ(filter->GetPID(), pid);
        char buffer[64];
        ssize_t got;
        while ((got = ::read(0, buffer, sizeof buffer)) > 0)
            output.append(buffer, static_cast<std::size_t>(got));
        chain.Wait();
        // The exit reason is a wait status with the exit code in its second byte: 3 arrives as
        // 768, and 768 >> 8 is 3.
        EXPECT_EQ((chain.GetExitReason() >> 8) & 0xFF, 3);
        report = capture.Take();
    }
    ::dup2(savedIn, 0);
    ::close(savedIn);
    EXPECT_EQ(output, "raster");
    EXPECT_NE(report.find("DEBUG: Took over filter: " + kChild + " PID " + std::to_string(pid) + " for job 42\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("Started filter"), std::string::npos) << report;
}

TEST_F(Relay, AProgramThatCannotRunIsAFailedStart)
{
    AFilter missing(TestJob(""), AQVString("/no/such/filter"));
    std::string message = Message([&] { missing.Start(0, 1, 2); });
    // The failure reaches the caller of Start as an exception, and the object is left finished
    // with reason 1, so GetExitReason can be called on it.
    EXPECT_EQ(message, "Unable to run \"/no/such/filter\": No such file or directory");
    EXPECT_EQ(missing.GetState(), pstaFinished);
    EXPECT_EQ(missing.GetExitReason(), 1);
    // Never launched: terminating it signals nobody.
    AFilter idle(TestJob(""), AQVString("/bin/true"));
    EXPECT_EQ(Message([&] { idle.Terminate(SIGTERM); }), "");
}

TEST_F(Relay, AChildGetsItsDescriptorsAlsoWhenZeroIsClosed)
{
    int savedIn = ::dup(0);
    // Opened while 0 is still in use, so neither the input nor the pipe ends land on it. Once 0 is
    // closed, it is the lowest free number and the next descriptor opened would get it.
    int input = ::open("/dev/null", O_RDONLY);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ::close(0);
    AStringArray argv = TestJob("mode=fds").CreateArgv();
    AStringArray envp = AStringArray::CopyOf(nullptr);
    pid_t pid = System::Process::Spawn(kChild.c_str(), argv.Get(), envp.Get(), input, pipeEnds[1], 2);
    ::close(pipeEnds[1]);
    std::string listed;
    char buffer[256];
    ssize_t got;
    while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        listed.append(buffer, static_cast<std::size_t>(got));
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(pipeEnds[0]);
    ::close(input);
    ::dup2(savedIn, 0);
    ::close(savedIn);
    // The child lists every descriptor it holds except the one used for listing, so the original
    // numbers of the input and the pipe ends must not remain open in it.
    EXPECT_EQ(listed, "0\n1\n2\n");
    // For kill, 0 means the caller's whole process group and -1 every process it may signal, so
    // Signal must refuse both and not pass them on.
    EXPECT_EQ(Message([] { System::Process::Signal(0, SIGTERM); }),
              "'System::Process::Signal()' - param 'who' is invalid");
    EXPECT_EQ(Message([] { System::Process::Signal(-1, SIGTERM); }),
              "'System::Process::Signal()' - param 'who' is invalid");
    EXPECT_EQ(Message([] { System::Process::Signal(1, SIGTERM); }), "");
}

// The in-process job: relayed SIGTERM and SIGUSR1 reach it by the own pid.
class InProcess : public AProcess {
public:
    int GetPID() override { return static_cast<int>(::getpid()); }
    void OnSignal(int signal) override { received = signal; }
    // Atomic because OnSignal can run on the relay's thread while the test polls the value.
    std::atomic<int> received{0};
};

TEST_F(Relay, OwnSignalsReachTheInProcessJob)
{
    InProcess job;
    job.Start(0, 1, 2);
    for (int signal : {SIGUSR1, SIGTERM}) {
        // Cleared before each signal, so that the wait cannot end on the value left by the
        // previous one.
        job.received = 0;
        ::kill(::getpid(), signal);
        for (int i = 0; i < 500 && job.received == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(job.received, signal);
    }
}

}  // namespace
