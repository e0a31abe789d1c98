// The version computed on first use, before anything overrides it: each
// case runs in a fresh child process, whose cache is still empty.
#include <trvutils/SystemVersion.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {

TEST(SystemVersionDefault, FirstComputation)
{
    struct stat st;
    if (stat("/System/Library/CoreServices/SystemVersion.plist", &st) == 0)
        GTEST_SKIP() << "this system has a version file";
    struct Case {
        char const* variable;  // null: unset
        unsigned long long version;
    } const cases[] = {
        {nullptr, 0x1068},  // no override, no version file: the system behaves as 10.6.8
        {"", 0x1030},       // an empty override is a text of another form
        {"10.5.8", 0x1058},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.variable ? c.variable : "<unset>");
        pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            c.variable ? setenv("QV_CURRENT_SYSTEM_VERSION", c.variable, 1) : unsetenv("QV_CURRENT_SYSTEM_VERSION");
            bool ok = trvutils::GetSystemVersion() == c.version && trvutils::GetSystemVersion() == c.version;
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

}  // namespace
