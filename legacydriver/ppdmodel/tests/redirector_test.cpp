// The descriptor redirector, each case in a child process (see
// redirector_case.cpp) whose standard descriptors are files of a temporary
// folder.
#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// The report the case program writes last: "back" for each of the descriptors 0, 1 and 2, then
// "closed" for each of their saved copies.
std::string const kExitLine = "exit: back back back closed closed closed\n";

// The case program stands beside this test program.
std::string CaseProgram()
{
    // readlink adds no terminator, so the string is built from the returned length.
    char path[PATH_MAX] = {};
    ssize_t const length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string self(path, length > 0 ? static_cast<std::size_t>(length) : 0);
    // Keeps the path up to and including the last slash. If readlink failed, the string is empty,
    // rfind gives npos, npos + 1 wraps to 0, and the bare program name is left.
    return self.substr(0, self.rfind('/') + 1) + "ppdmodel_redirector_case";
}

// The status is the raw one from waitpid, where 0 means a normal exit with code 0. It stays -1
// when the child could not be started.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Starts the case with its three descriptors opened on files of the folder, waits for it and reads
// back what it wrote. The file actions run in the child, so the descriptors of the test program
// itself do not move.
Outcome RunCase(testsupport::TempFolder const& folder, std::string const& name)
{
    WriteFile(folder / "stdin", "input of the case\n");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (folder / "stdin").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (folder / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (folder / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string const program = CaseProgram();
    std::string const path = folder.Path();
    // posix_spawn wants pointers to non-const char but does not change the strings. They point
    // into name, program and path, which must therefore outlive the call.
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(name.c_str()),
                    const_cast<char*>(path.c_str()), nullptr};
    Outcome outcome;
    pid_t child = -1;
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ) == 0)
        waitpid(child, &outcome.status, 0);
    posix_spawn_file_actions_destroy(&actions);
    outcome.out = ReadFile(folder / "stdout");
    outcome.err = ReadFile(folder / "stderr");
    return outcome;
}

TEST(Redirector, StandardErrorJoinedToStandardOutputKeepsTheOrderOfFlushedLines)
{
    testsupport::TempFolder folder;
    Outcome const run = RunCase(folder, "join");
    EXPECT_EQ(run.status, 0);
    // Both streams share one file here, so the text shows their true order. The missing newline
    // after "out 3" comes from the case itself.
    EXPECT_EQ(run.out, "out 1\nWAR one\nout 2\nERR two\nout 3FIN GETPPD\n" + kExitLine);
    EXPECT_EQ(run.err, "");
}

TEST(Redirector, RedirectionToAFileThenARestore)
{
    testsupport::TempFolder folder;
    Outcome const run = RunCase(folder, "file");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadFile(folder / "payload"), "payload\n");
    EXPECT_EQ(run.out, "before\nafter\n" + kExitLine);
}

// The exit line matters as well as "back": it shows that descriptor 1 has the device and inode it
// started with.
TEST(Redirector, TwoRedirectionsAndOneRestoreGoBackToTheFirstTarget)
{
    testsupport::TempFolder folder;
    Outcome const run = RunCase(folder, "two-files");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadFile(folder / "first"), "into first\n");
    EXPECT_EQ(ReadFile(folder / "second"), "into second\n");
    EXPECT_EQ(run.out, "back\n" + kExitLine);
}

TEST(Redirector, RedirectingToAFileTruncatesIt)
{
    testsupport::TempFolder folder;
    // The old text is longer than the new one, so without truncation its tail would remain after
    // "new".
    WriteFile(folder / "old", "a much longer text that was there before\n");
    Outcome const run = RunCase(folder, "truncate");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadFile(folder / "old"), "new\n");
}

// A file that does not open is reported with the system's reason, and the
// descriptor stays where it was.
TEST(Redirector, AFileThatDoesNotOpenIsReportedAndMovesNothing)
{
    testsupport::TempFolder folder;
    Outcome const run = RunCase(folder, "no-file");
    EXPECT_EQ(run.status, 0);
    // Both lines were written after the failed redirection and still reached the first file.
    EXPECT_EQ(ReadFile(folder / "first"), "reason ENOENT\nstill into first\n");
    EXPECT_EQ(run.out, "back\n" + kExitLine);
    // The message of the exception already holds the path, the descriptor number and the system's
    // reason; PrintError puts "ERR " in front.
    EXPECT_EQ(run.err,
              "ERR Can't open \"" + folder.Path() +
                  "/missing/folder/file\" for descriptor 1: " + "No such file or directory\n");
}

TEST(Redirector, AtExitTheDescriptorsAreBackAndTheSavedCopiesClosed)
{
    testsupport::TempFolder folder;
    // The case opens this file for reading only and does not create it, so it has to exist
    // beforehand, even if empty.
    WriteFile(folder / "input", "");
    Outcome const run = RunCase(folder, "exit");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadFile(folder / "payload"), "payload\n");
    // The payload went to its file, so only the line written after the restore is left on standard
    // output.
    EXPECT_EQ(run.out, kExitLine);
    EXPECT_EQ(run.err, "");
}

}  // namespace
