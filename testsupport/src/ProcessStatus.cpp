/*
 * Reads a number from Linux's /proc/self/status: "VmRSS:  1234 kB" gives 1234 for "VmRSS", and an
 * absent field gives -1.
 */
#include <testsupport/ProcessStatus.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace testsupport {

long ProcessStatus(char const* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    std::size_t const n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::strtol(line.c_str() + n + 1, nullptr, 10);
    return -1;
}

}  // namespace testsupport
