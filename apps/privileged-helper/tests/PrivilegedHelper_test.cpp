// The helper program run as the tests' user (root) with records on its
// standard input: refusals, copies, writes and their atomicity; and run as
// another user, its hand-over to a stand-in pkexec.
#include <gtest/gtest.h>
#include <testsupport/TreePaths.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace privhelper {

namespace {

// The helper as built, the same program with the stand-in pkexec, and that
// stand-in, found below the trees.
std::string Helper()
{
    return testsupport::BuildPath(TRV_HELPER);
}

std::string FakePkexecHelper()
{
    return testsupport::BuildPath(TRV_HELPER_FAKE_PKEXEC);
}

std::string FakePkexecScript()
{
    return testsupport::SourcePath(TRV_SOURCE_FAKE_PKEXEC);
}

// The helper as pkexec starts it: with arguments, and the user who started
// pkexec in PKEXEC_UID.
std::vector<std::string> Privileged(std::vector<std::string> const& arguments, std::string const& uid = "0")
{
    // env sets PKEXEC_UID for this one run, so the test process's own environment stays as it was.
    std::vector<std::string> command{"/usr/bin/env", "PKEXEC_UID=" + uid, Helper()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Bytes that stand before the record when the helper is started directly; runs under --copy-file
// or --write-data get the record alone.
constexpr std::size_t kFormSize = 32;
// Width of a path field in a record. A path of 1024 bytes fills it and leaves no zero byte behind
// it.
constexpr std::size_t kField = 1024;

// Stores value as eight bytes in the machine's own order. The caller must have sized bytes to hold
// at + 8.
void PutWord(Bytes& bytes, std::size_t at, std::uint64_t value)
{
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

// Adds no terminator: the zeros after a shorter path are those the record was filled with. A
// longer path is cut at the field's width, so it cannot run into the next field.
void PutPath(Bytes& bytes, std::size_t at, std::string const& path)
{
    std::memcpy(bytes.data() + at, path.data(), std::min(path.size(), kField));
}

// A copy record has a fixed size of 2064 bytes: its size at 0, operation 0 at 8, the source at 16
// and the destination at 1040.
Bytes CopyRecord(std::string const& source, std::string const& destination)
{
    Bytes record(16 + 2 * kField, 0);
    PutWord(record, 0, record.size());
    PutWord(record, 8, 0);
    PutPath(record, 16, source);
    PutPath(record, 16 + kField, destination);
    return record;
}

// A write record has operation 1 at 8, the destination at 16, the data's length at 1040 and the
// data from 1048 on. Ten bytes of data make 1058 in all, and empty data leaves the bare 1048.
Bytes WriteRecord(std::string const& destination, std::string const& data)
{
    Bytes record(16 + kField + 8 + data.size(), 0);
    PutWord(record, 0, record.size());
    PutWord(record, 8, 1);
    PutPath(record, 16, destination);
    PutWord(record, 16 + kField, data.size());
    std::memcpy(record.data() + 16 + kField + 8, data.data(), data.size());
    return record;
}

// The 32 filler bytes are not counted in the record's size field, which speaks of the record
// alone.
Bytes WithForm(Bytes const& record)
{
    Bytes input(kFormSize, 0x5a);
    input.insert(input.end(), record.begin(), record.end());
    return input;
}

// Runs program with arguments, input on its standard input, and answers
// its exit status (-1 when it ended by a signal). With a user, it runs as
// that user ID (and the group of the same number) through setpriv.
int RunProgram(std::vector<std::string> const& arguments, Bytes const& input, std::string const& user = {})
{
    std::vector<std::string> command;
    // setpriv switches the IDs and then executes the command in the same process, so the status
    // collected below is still the program's own.
    if (!user.empty()) {
        command = {"/usr/bin/setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups", "--"};
    }
    command.insert(command.end(), arguments.begin(), arguments.end());
    int ends[2];
    // Close-on-exec keeps the write end out of the started program. If it held a copy, it would
    // never see the end of its input. The dup2 copy on standard input does not carry the flag and
    // stays open.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        // Differs from the -1 of a signal and from every exit status, so a failed setup is not
        // taken for a result.
        return -2;
    }
    pid_t const child = ::fork();
    if (child == 0) {
        ::dup2(ends[0], STDIN_FILENO);
        std::vector<char*> argv;
        for (auto& argument : command) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(ends[0]);
    // The helper may refuse and exit before it has read everything. With SIGPIPE ignored, the
    // write then fails and ends the loop instead of killing the test process. This is set after
    // the fork, so the child does not inherit it, and the old handling is put back once the input
    // is sent.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction old {};
    ::sigaction(SIGPIPE, &ignore, &old);
    std::size_t at = 0;
    // A pipe may take only part of a large input at once, so the loop goes on from the byte after
    // the last one taken. A failed write ends the feeding, and the run is still judged by its exit
    // status.
    while (at < input.size()) {
        ssize_t const written = ::write(ends[1], input.data() + at, input.size() - at);
        if (written <= 0) {
            break;
        }
        at += static_cast<std::size_t>(written);
    }
    ::close(ends[1]);
    ::sigaction(SIGPIPE, &old, nullptr);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A program that could not be executed shows here as 127, from the child's _exit.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened reads as an empty string, so an empty answer does not prove that
// the file exists. Tests of empty files check the file's kind and size instead.
std::string ReadFile(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so the
// content is in place before the caller's next step.
void WriteFile(fs::path const& path, std::string const& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// lstat looks at a link itself, not at its target. The mask keeps the set-ID and sticky bits along
// with the permissions, and a path that cannot be examined gives 0.
mode_t ModeOf(fs::path const& path)
{
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_mode & 07777;
}

// Everything under a folder: each entry's kind, mode, link target and
// content, to see that nothing was created or changed.
std::map<std::string, std::string> Snapshot(fs::path const& root)
{
    // Keyed by path, so two snapshots compare equal whatever order the folder lists its entries
    // in.
    std::map<std::string, std::string> entries;
    for (auto const& entry : fs::recursive_directory_iterator(root)) {
        std::ostringstream facts;
        facts << ModeOf(entry.path()) << ' ';
        // Links are tested first because is_regular_file follows them: a link to a file would
        // otherwise be recorded as a file with its target's content.
        if (entry.is_symlink()) {
            facts << "link " << fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            facts << "file " << ReadFile(entry.path());
        } else {
            // Folders end here too; what they hold appears as entries of its own.
            facts << "other";
        }
        entries[entry.path().string()] = facts.str();
    }
    return entries;
}

// Gives each test its own folder with a source, an existing file, a folder and a link to each of
// the last two. The file mode mask is fixed for the test and put back afterwards, as it belongs to
// the whole process.
class PrivilegedHelper : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test's body from running, while TearDown still runs and
        // finds dir_ empty.
        if (::geteuid() != 0) {
            GTEST_SKIP() << "the helper acts only as root";
        }
        // mkdtemp writes the final name into this array, so it cannot be a constant string. The
        // folder it makes has mode 0700, which is why tests that involve another user open it
        // first.
        char pattern[] = "/tmp/privileged-helper-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // The programs started inherit this mask. It makes the modes of new files predictable: one
        // asked for with 0666 gets 0644.
        oldMask_ = ::umask(022);
        WriteFile(dir_ / "source", "source content\n");
        WriteFile(dir_ / "existing", "old content");
        fs::create_directory(dir_ / "real");
        fs::create_symlink(dir_ / "existing", dir_ / "link");
        fs::create_symlink(dir_ / "real", dir_ / "linked-folder");
    }

    void TearDown() override
    {
        // An empty dir_ means SetUp stopped before it changed the mask. Restoring oldMask_ would
        // then set the mask to 0, and there is no folder to remove.
        if (!dir_.empty()) {
            ::umask(oldMask_);
            fs::remove_all(dir_);
        }
    }

    std::string In(std::string const& name) const { return (dir_ / name).string(); }

    // A usable path that fills a whole path field, with no zero byte left:
    // the folder's path, "/." repeated, then path's last component.
    std::string FullField(std::string const& path) const
    {
        // For a folder path of 29 characters and "/created" (8), the loop stops at 1017, the
        // resize cuts it to 1016, and the name brings it to 1024. The cut can only take the last
        // dot, which leaves a doubled slash that names the same place.
        std::string const name = "/" + fs::path(path).filename().string();
        std::string field = dir_.string();
        while (field.size() + name.size() < kField) {
            field += "/.";
        }
        field.resize(kField - name.size(), '/');
        return field + name;
    }

    fs::path dir_;
    mode_t oldMask_ = 0;
};

TEST_F(PrivilegedHelper, RefusesEachBadRunWith255AndChangesNothing)
{
    struct Case {
        char const* what;
        std::vector<std::string> command;  // the helper alone when empty
        // A function, so the input is built when its case runs.
        std::function<Bytes()> input;
    };
    std::string const created = In("created");
    std::vector<Case> const cases = {
        {"a 10-byte record", {}, [] { return WithForm(Bytes(10, 0)); }},
        {"a copy record whose size field says 2063",
         {},
         [&] {
             Bytes record = CopyRecord(In("source"), created);
             // The record itself keeps its full 2064 bytes; only the size it states is one too
             // small.
             PutWord(record, 0, 2063);
             return WithForm(record);
         }},
        {"a copy record one byte short",
         {},
         [&] {
             Bytes record = CopyRecord(In("source"), created);
             record.pop_back();
             // States the new length of 2063, so that size field and record agree and only the
             // copy record's fixed size is violated.
             PutWord(record, 0, record.size());
             return WithForm(record);
         }},
        {"a write record whose n runs past the record",
         {},
         [&] {
             Bytes record = WriteRecord(created, "0123456789");
             // The record holds ten bytes of data and is 1058 long, while 1048 + 11 needs 1059.
             PutWord(record, 16 + kField, 11);
             return WithForm(record);
         }},
        {"a write record whose 1048 + n overflows",
         {},
         [&] {
             Bytes record = WriteRecord(created, "0123456789");
             // In 64 bits 1048 + n wraps round to 47, which is less than the record's 1058 bytes.
             // A check that merely adds and compares would let it pass.
             PutWord(record, 16 + kField, UINT64_MAX - 1000);
             return WithForm(record);
         }},
        {"a write record shorter than its header",
         {},
         [&] {
             Bytes record = WriteRecord(created, "");
             // One byte less than the 1048 before the data, so the last byte of the length field
             // is gone. The size field is then set to match.
             record.resize(1047);
             PutWord(record, 0, record.size());
             return WithForm(record);
         }},
        {"a destination field without a zero byte",
         {},
         [&] { return WithForm(WriteRecord(FullField(created), "data")); }},
        {"a copy source field without a zero byte",
         {},
         [&] { return WithForm(CopyRecord(FullField(In("source")), created)); }},
        {"a relative destination", {}, [] { return WithForm(WriteRecord("relative/file", "data")); }},
        {"an empty destination", {}, [] { return WithForm(WriteRecord("", "data")); }},
        {"a relative copy destination", {}, [&] { return WithForm(CopyRecord(In("source"), "created")); }},
        {"a destination that is a symbolic link", {}, [&] { return WithForm(WriteRecord(In("link"), "new")); }},
        {"a parent that is a symbolic link",
         {},
         [&] { return WithForm(WriteRecord(In("linked-folder/new/file"), "new")); }},
        {"a copy through a parent that is a symbolic link",
         {},
         [&] { return WithForm(CopyRecord(In("source"), In("linked-folder/file"))); }},
        {"a copy onto a symbolic link", {}, [&] { return WithForm(CopyRecord(In("source"), In("link"))); }},
        {"operation 2",
         {},
         [&] {
             Bytes record = CopyRecord(In("source"), created);
             // All else is a valid copy record, so the refusal rests on the operation, of which 0
             // and 1 are in use.
             PutWord(record, 8, 2);
             return WithForm(record);
         }},
        {"a destination with a line break", {}, [&] { return WithForm(WriteRecord(created + "\nx", "data")); }},
        {"a destination with an escape character",
         {},
         [&] { return WithForm(WriteRecord(created + "\x1b[2K", "data")); }},
        {"a destination with a C1 control character",
         {},
         [&] { return WithForm(WriteRecord(created + "\xc2\x9b", "data")); }},
        {"a copy source not in UTF-8", {}, [&] { return WithForm(CopyRecord(In("source\xff"), created)); }},
        {"--self-repair", {Helper(), "--self-repair"}, [&] { return WithForm(WriteRecord(created, "data")); }},
        // The run pkexec starts: its arguments name exactly the record's
        // operation and paths, and pkexec named the caller.
        {"a write record under --copy-file", Privileged({"--copy-file", created}),
         [&] { return WriteRecord(created, "data"); }},
        {"a copy record under --write-data", Privileged({"--write-data", created}),
         [&] { return CopyRecord(In("source"), created); }},
        {"arguments without the paths", Privileged({"--write-data"}), [&] { return WriteRecord(created, "data"); }},
        {"arguments naming another destination", Privileged({"--write-data", In("other")}),
         [&] { return WriteRecord(created, "data"); }},
        {"arguments naming another source", Privileged({"--copy-file", In("existing"), created}),
         [&] { return CopyRecord(In("source"), created); }},
        {"an argument too many", Privileged({"--write-data", created, created}),
         [&] { return WriteRecord(created, "data"); }},
        {"no PKEXEC_UID",
         {"/usr/bin/env", "-u", "PKEXEC_UID", Helper(), "--write-data", created},
         [&] { return WriteRecord(created, "data"); }},
        {"a PKEXEC_UID that is no number", Privileged({"--write-data", created}, "0x0"),
         [&] { return WriteRecord(created, "data"); }},
        {"a PKEXEC_UID of no user", Privileged({"--write-data", created}, "4000000000"),
         [&] { return WriteRecord(created, "data"); }},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case, so a change made by one case is not reported again by those
        // after it.
        auto const before = Snapshot(dir_);
        EXPECT_EQ(RunProgram(c.command.empty() ? std::vector<std::string>{Helper()} : c.command, c.input()), 255);
        EXPECT_EQ(Snapshot(dir_), before);
    }
}

TEST_F(PrivilegedHelper, WritesMakeMissingParents0775AndReplaceWhole)
{
    std::string const file = In("made/deeper/settings");
    EXPECT_EQ(RunProgram({Helper()}, WithForm(WriteRecord(file, "first"))), 0);
    EXPECT_EQ(ReadFile(file), "first");
    // Under the mask of 022 a plain mkdir with 0775 would give 0755, so this mode shows that the
    // helper does not leave it to the mask.
    EXPECT_EQ(ModeOf(dir_ / "made"), 0775u);
    EXPECT_EQ(ModeOf(dir_ / "made/deeper"), 0775u);
    // Started by pkexec: only the record, and the argument that names it.
    EXPECT_EQ(RunProgram(Privileged({"--write-data", file}), WriteRecord(file, "second, longer")), 0);
    EXPECT_EQ(ReadFile(file), "second, longer");
    // An empty write onto a file with content must empty it, not be passed over as nothing to do.
    EXPECT_EQ(RunProgram({Helper()}, WithForm(WriteRecord(In("existing"), ""))), 0);
    EXPECT_TRUE(fs::is_regular_file(dir_ / "existing"));
    EXPECT_EQ(fs::file_size(dir_ / "existing"), 0u);
    // A name of the longest length a folder takes.
    std::string const longName = In(std::string(NAME_MAX, 'n'));
    // NAME_MAX is 255 on Linux, so a temporary name made by adding to the destination's own name
    // would be too long and this write would fail.
    EXPECT_EQ(RunProgram({Helper()}, WithForm(WriteRecord(longName, "long"))), 0);
    EXPECT_EQ(ReadFile(longName), "long");
    // No temporary file left beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "made/deeper"), fs::directory_iterator()), 1);
}

// Here the destination does not exist yet: a record that ends right after its zero length must
// still create the file.
TEST_F(PrivilegedHelper, NothingWritesAnEmptyFile)
{
    EXPECT_EQ(RunProgram({Helper()}, WithForm(WriteRecord(In("empty"), ""))), 0);
    EXPECT_TRUE(fs::is_regular_file(dir_ / "empty"));
    EXPECT_EQ(fs::file_size(dir_ / "empty"), 0u);
}

// Unlike a write, a copy never replaces: the same source succeeds at a new path and is refused at
// an existing one, whose content must survive.
TEST_F(PrivilegedHelper, CopiesOnlyOntoANewFile)
{
    EXPECT_EQ(RunProgram({Helper()}, WithForm(CopyRecord(In("source"), In("new/copy")))), 0);
    EXPECT_EQ(ReadFile(dir_ / "new/copy"), "source content\n");
    EXPECT_EQ(ModeOf(dir_ / "new"), 0775u);
    EXPECT_EQ(
        RunProgram(Privileged({"--copy-file", In("source"), In("existing")}), CopyRecord(In("source"), In("existing"))),
        255);
    EXPECT_EQ(ReadFile(dir_ / "existing"), "old content");
    // A missing source leaves no destination.
    EXPECT_EQ(RunProgram({Helper()}, WithForm(CopyRecord(In("missing"), In("copy2")))), 255);
    EXPECT_FALSE(fs::exists(dir_ / "copy2"));
}

// The run pkexec starts for another user reads the source with that user's
// rights: what the user may not read, or what is no regular file, is never
// copied, wherever a link of the user's points; what it may read is copied
// without group and other write.
TEST_F(PrivilegedHelper, CopiesForAUserOnlyWhatTheUserMayRead)
{
    // Text, because it goes into PKEXEC_UID. The helper itself still starts as root in these runs
    // and has to take on this user for the source.
    constexpr char const* kNobody = "65534";
    // Opens the folder to 0755. Left at 0700, it would stop the user before any file was reached,
    // and the refusals below would say nothing about the files themselves.
    fs::permissions(dir_,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec);
    WriteFile(dir_ / "secret", "root only\n");
    fs::permissions(dir_ / "secret", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(dir_ / "secret", dir_ / "secret-link");
    // The mask of 022 makes this 0644, which the user may read, so the refusal comes from its kind
    // and not from its permissions.
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0666), 0);
    WriteFile(dir_ / "shared", "anyone may read and write\n");
    // All permissions less the three execute bits is 0666. It is set explicitly because the mask
    // would have taken the write bits from a new file.
    fs::permissions(dir_ / "shared",
                    fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec & ~fs::perms::others_exec);
    ::umask(0);
    // Builds the arguments and the record from the same two paths, since the helper refuses a run
    // in which they differ.
    auto copy = [&](std::string const& source, std::string const& destination) {
        return RunProgram(Privileged({"--copy-file", source, destination}, kNobody), CopyRecord(source, destination));
    };
    struct Refused {
        char const* what;
        std::string source;
    };
    std::vector<Refused> const refused = {
        {"root's 0600 file", In("secret")},
        {"a link to it", In("secret-link")},
        {"a FIFO (never opened, so nothing waits for a writer)", In("fifo")},
        {"a device", "/dev/zero"},
        {"a folder", In("real")},
        {"a missing file", In("missing")},
    };
    for (auto const& r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(copy(r.source, In("copy")), 255);
        // symlink_status does not follow links, so even a dangling link left behind would be
        // noticed. The path must also stay free for the successful copy below, which needs a new
        // file.
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "copy")));
    }
    EXPECT_EQ(copy(In("shared"), In("copy")), 0);
    EXPECT_EQ(ReadFile(dir_ / "copy"), "anyone may read and write\n");
    // The source is 0666 and the mask is 0 by now, so the missing write bits were taken away by
    // the helper, not by the mask.
    EXPECT_EQ(ModeOf(dir_ / "copy"), 0644u);
    // Root's own run reads as root.
    EXPECT_EQ(RunProgram({Helper()}, WithForm(CopyRecord(In("secret"), In("root-copy")))), 0);
    EXPECT_EQ(ReadFile(dir_ / "root-copy"), "root only\n");
}

TEST_F(PrivilegedHelper, AReaderSeesTheOldContentOrTheNewNeverPart)
{
    // Each content is one letter repeated, so a mixture or a short read matches neither string.
    constexpr std::size_t kSize = 256 * 1024;
    std::string const a(kSize, 'a');
    std::string const b(kSize, 'b');
    fs::path const target = dir_ / "watched";
    WriteFile(target, a);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    // The thread uses the locals by reference and must be joined before they go out of scope.
    std::thread reader([&] {
        while (!stop.load()) {
            std::string const seen = ReadFile(target);
            // ReadFile gives an empty string when the file cannot be opened, so a moment in which
            // the name is missing counts as torn too.
            if (seen != a && seen != b) {
                ++torn;
            }
            ++reads;
        }
    });
    for (int i = 0; i < 12; ++i) {
        // The file starts as a, so the first run writes b and each later one changes the content
        // again. This must not be an ASSERT: its early return would destroy the thread unjoined,
        // which terminates the program.
        EXPECT_EQ(RunProgram({Helper()}, WithForm(WriteRecord(target.string(), i % 2 == 0 ? b : a))), 0);
    }
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0) << "of " << reads.load() << " reads";
    // Without a single read, the count of no torn ones would prove nothing.
    EXPECT_GT(reads.load(), 0);
}

// As another user the helper hands its record to pkexec, which starts the
// installed helper with the operation's argument.
TEST_F(PrivilegedHelper, AsAUserHandsTheRecordToPkexec)
{
    // After -c and the script, sh takes the next two arguments as $0 and $1. The check runs as the
    // other user because root could reach both programs even in a closed tree.
    if (RunProgram({"/bin/sh", "-c", "test -x \"$0\" && test -x \"$1\"", FakePkexecHelper(), FakePkexecScript()}, {},
                   "65534") != 0) {
        GTEST_SKIP() << "the build tree is closed to other users";
    }
    fs::path const log = dir_ / "log";
    fs::permissions(dir_,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec);
    fs::create_directory(log);
    fs::permissions(log, fs::perms::all);
    ::setenv("TRV_FAKE_PKEXEC_LOG", log.c_str(), 1);
    ::setenv("TRV_FAKE_PKEXEC_STATUS", "127", 1);
    Bytes const record = WriteRecord(In("target"), "data");
    // pkexec refused by polkit ends 127: the caller sees the helper's 255.
    EXPECT_EQ(RunProgram({FakePkexecHelper()}, WithForm(record), "65534"), 255);
    EXPECT_EQ(ReadFile(log / "arguments"),
              std::string(TRV_HELPER_INSTALL_PATH) + "\n--write-data\n" + In("target") + "\n");
    // The input handed on must equal the record alone: the 32 bytes before it were for the first
    // run and are not passed along.
    std::string const handed = ReadFile(log / "input");
    EXPECT_EQ(Bytes(handed.begin(), handed.end()), record);
    // The user's own run must not write the file itself when pkexec fails.
    EXPECT_FALSE(fs::exists(dir_ / "target"));

    Bytes const copy = CopyRecord(In("source"), In("copy"));
    ::setenv("TRV_FAKE_PKEXEC_STATUS", "0", 1);
    EXPECT_EQ(RunProgram({FakePkexecHelper()}, WithForm(copy), "65534"), 0);
    EXPECT_EQ(ReadFile(log / "arguments"),
              std::string(TRV_HELPER_INSTALL_PATH) + "\n--copy-file\n" + In("source") + "\n" + In("copy") + "\n");

    // A refused record, or a user's run under an operation's argument,
    // never reaches pkexec.
    fs::remove(log / "arguments");
    // The log was just removed, so finding it again after these two runs would show that pkexec
    // had been started.
    EXPECT_EQ(RunProgram({FakePkexecHelper()}, WithForm(Bytes(10, 0)), "65534"), 255);
    EXPECT_EQ(RunProgram({FakePkexecHelper(), "--write-data", In("target")}, record, "65534"), 255);
    EXPECT_FALSE(fs::exists(log / "arguments"));
    ::unsetenv("TRV_FAKE_PKEXEC_LOG");
    ::unsetenv("TRV_FAKE_PKEXEC_STATUS");
}

}  // namespace

}  // namespace privhelper
