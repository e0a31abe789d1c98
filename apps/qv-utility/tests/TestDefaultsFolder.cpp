// The defaults the application's tests write (device list groups, sort
// orders, expanded rows) go to a folder of the test program's own, removed
// at exit: a domain named after this process's id would otherwise meet what
// an earlier program of the same id left in the user's folder.
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

struct TestDefaultsFolder {
    TestDefaultsFolder()
    {
        if (::mkdtemp(path) != nullptr)
            ::setenv("XDG_CONFIG_HOME", path, 1);
    }
    ~TestDefaultsFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    char path[40] = "/tmp/trv-qvutility-tests-XXXXXX";
};

TestDefaultsFolder const gFolder;

}  // namespace
