#include <rasterjob/JobTempFile.h>

#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// TMPDIR set for one scope, as it was after it.
class TmpDir {
public:
    explicit TmpDir(char const* value)
    {
        if (char const* old = std::getenv("TMPDIR"))
            old_ = old;
        if (value != nullptr)
            ::setenv("TMPDIR", value, 1);
        else
            ::unsetenv("TMPDIR");
    }
    ~TmpDir()
    {
        if (old_)
            ::setenv("TMPDIR", old_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> old_;
};

// The job's files go to TMPDIR, to /tmp without one; each is new, the
// owner's alone and closed on exec. A TMPDIR that cannot take a file gives
// none (the job's folder is where its files belong).
TEST(JobTempFile, ANewPrivateFileInTheJobsFolder)
{
    testsupport::TempFolder folder;
    struct Case {
        char const* name;
        std::optional<std::string> tmpdir;
        std::string expected;  // empty: no file
    } const cases[] = {
        {"TMPDIR", folder.Path(), folder.Path()},
        {"no TMPDIR", std::nullopt, "/tmp"},
        {"an empty TMPDIR", std::string(), "/tmp"},
        {"a TMPDIR that is not there", folder / "missing", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TmpDir const set(c.tmpdir ? c.tmpdir->c_str() : nullptr);
        std::string first;
        std::string second;
        int const fd = JobTempFile(first);
        int const other = JobTempFile(second);
        if (c.expected.empty()) {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(other, -1);
            continue;
        }
        ASSERT_GE(fd, 0);
        ASSERT_GE(other, 0);
        EXPECT_NE(first, second);
        EXPECT_EQ(first.substr(0, first.rfind('/')), c.expected);
        struct stat info {};
        ASSERT_EQ(::fstat(fd, &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(info.st_size, 0);
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        EXPECT_EQ(::write(fd, "x", 1), 1);
        ::close(fd);
        ::close(other);
        ::unlink(first.c_str());
        ::unlink(second.c_str());
    }
}

}  // namespace
