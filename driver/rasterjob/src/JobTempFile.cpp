#include <rasterjob/JobTempFile.h>

#include <cstdlib>

#include <fcntl.h>

int JobTempFile(std::string& name)
{
    char const* folder = std::getenv("TMPDIR");
    if (folder == nullptr || *folder == '\0')
        folder = "/tmp";
    name = std::string(folder) + "/XXXXXX";
    // Made new (never an existing name or link), readable by its owner alone.
    return ::mkostemp(name.data(), O_CLOEXEC);
}
