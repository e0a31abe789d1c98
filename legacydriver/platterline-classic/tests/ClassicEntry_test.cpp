// The older driver's entry: which command lines run the filter job, how the
// job's status becomes the exit code, and the signal relay started before
// the job and stopped after it on every path.
#include <classicentry/ClassicEntry.h>

#include <frontend/AJob.h>
#include <frontend/AProcess.h>

#include <trvutils/AQVException.h>

#include <FrontendTestSupport.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The job's record checks the filter environment CUPS gives: set once,
// before the environment record is first read.
int ThreadCount();
int threadsAtStart = 0;  // before any relay ran

class FilterEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        SetFilterEnvironment();
        threadsAtStart = ThreadCount();
    }
};
::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FilterEnvironment);

bool HasDefaultAction(int signal)
{
    struct sigaction action {};
    ::sigaction(signal, nullptr, &action);
    return action.sa_handler == SIG_DFL;
}

int ThreadCount()
{
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (dirent* entry = ::readdir(tasks))
            count += entry->d_name[0] != '.';
        ::closedir(tasks);
    }
    return count;
}

// What the scripted job saw and does.
struct Script {
    enum Ending { kFinish, kRaise, kStayRunning };
    Ending ending = kFinish;
    int status = 0;
    // Seen while the job ran.
    bool ran = false;
    bool relayRunning = false;
    bool alarmDefault = false;
    // A descriptor open before the entry ran, and whether the job still
    // found that file behind its number (a closed number is soon reused).
    int inherited = -1;
    ino_t inheritedFile = 0;
    bool inheritedOpen = false;
    std::string title;
};
Script script;

class ScriptedJob : public AProcess {
public:
    explicit ScriptedJob(AJob const& job) : title_(job.GetTitle().GetUTF8String()) {}
    int GetPID() override { return static_cast<int>(::getpid()); }

protected:
    void Launch() override
    {
        script.ran = true;
        script.title = title_;
        script.relayRunning = !HasDefaultAction(SIGTERM) && !HasDefaultAction(SIGCHLD);
        script.alarmDefault = HasDefaultAction(SIGALRM);
        struct stat file {};
        script.inheritedOpen = ::fstat(script.inherited, &file) == 0 && file.st_ino == script.inheritedFile;
        if (script.ending == Script::kRaise)
            throw trvutils::AQVInternalException("the job failed");
        if (script.ending == Script::kStayRunning)
            return;
        SetExitReason(script.status);
        ChangeState(pstaFinished);
    }

private:
    std::string title_;
};

std::unique_ptr<AProcess> MakeScriptedJob(AJob const& job)
{
    return std::make_unique<ScriptedJob>(job);
}

int RunFilter(std::vector<char const*> words)
{
    words.push_back(nullptr);
    return classic::RunEntry(static_cast<int>(words.size() - 1), const_cast<char**>(words.data()),
                             reinterpret_cast<void const*>(&MakeScriptedJob), MakeScriptedJob);
}

std::vector<char const*> const kJobWords = {"disc-queue", "12", "user", "title", "1", "MediaType=cd"};

TEST(ClassicEntry, CommandLinesThatRunTheFilterJob)
{
    struct Case {
        std::vector<char const*> words;
        bool runsJob;
        int code;
        std::string output;
    };
    Case const cases[] = {
        {{"platterline-classic", "server", "-v"}, false, 0, "8.0\n"},
        // Not the version query: the server, whose arguments are wrong.
        {{"platterline-classic", "server", "-v", "x"}, false, -1, ""},
        {{"platterline-classic", "server"}, false, -1, ""},
        // Only "server" exactly picks the server; the rest are filter jobs
        // with the wrong number of words: 1, nothing written.
        {{"Server"}, false, 1, ""},
        {{"platterline-classic", "Server"}, false, 1, ""},
        {{"platterline-classic"}, false, 1, ""},
        {{"platterline-classic", "-v"}, false, 1, ""},
        {kJobWords, true, 0, ""},
    };
    for (Case const& c : cases) {
        script = Script{};
        testing::internal::CaptureStdout();
        int const code = RunFilter(c.words);
        std::string const output = testing::internal::GetCapturedStdout();
        std::string const line = c.words.size() > 1 ? std::string(c.words[1]) : std::string("(none)");
        EXPECT_EQ(code, c.code) << line << " (" << c.words.size() << " words)";
        EXPECT_EQ(script.ran, c.runsJob) << line;
        EXPECT_EQ(output, c.output) << line;
    }
    EXPECT_EQ(script.title, "title");

    // A descriptor the scheduler left open stays open for the job.
    script = Script{};
    std::FILE* const file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    script.inherited = ::fileno(file);
    struct stat opened {};
    ASSERT_EQ(::fstat(script.inherited, &opened), 0);
    script.inheritedFile = opened.st_ino;
    EXPECT_EQ(RunFilter(kJobWords), 0);
    EXPECT_TRUE(script.inheritedOpen);
    std::fclose(file);
}

TEST(ClassicEntry, ExitCodeOfTheJobsStatusAndTheRelayOnEveryPath)
{
    struct Case {
        Script::Ending ending;
        int status;
        int code;
    };
    Case const cases[] = {
        {Script::kFinish, 0, 0},
        {Script::kFinish, 0x0300, 3},       // exited with 3
        {Script::kFinish, 9, 1},            // killed by a signal
        {Script::kFinish, 0x137F, 0x137F},  // stopped: the status itself
        {Script::kRaise, 0, 1},
        {Script::kStayRunning, 0, 1},  // status read before the job finished
    };
    int const threads = threadsAtStart;
    for (Case const& c : cases) {
        script = Script{};
        script.ending = c.ending;
        script.status = c.status;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int const code = RunFilter(kJobWords);
        std::string const written = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, c.code) << "status " << c.status << " ending " << c.ending;
        EXPECT_EQ(written, "") << "status " << c.status << " ending " << c.ending;
        // The relay ran during the job, without a SIGALRM handler...
        EXPECT_TRUE(script.relayRunning) << "status " << c.status;
        EXPECT_TRUE(script.alarmDefault) << "status " << c.status;
        // ...and is gone after it: its thread ended, the defaults back.
        EXPECT_EQ(ThreadCount(), threads) << "status " << c.status;
        for (int signal : {SIGCHLD, SIGTERM, SIGUSR1})
            EXPECT_TRUE(HasDefaultAction(signal)) << "signal " << signal << " status " << c.status;
    }
    // A failure to build the job stops the relay too.
    RunFilter({"platterline-classic", "1"});
    EXPECT_EQ(ThreadCount(), threads);
    EXPECT_TRUE(HasDefaultAction(SIGTERM));
}

}  // namespace
