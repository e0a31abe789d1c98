// Runs a program as a child for the tool's tests and benchmark: stdin and
// stderr on /dev/null, stdout into a file, optionally with PPD set; answers
// how it ended, its wall-clock time, its CPU time (user and system) and
// its peak resident memory.
#ifndef TRV_RASTER_CHILDRUN_H
#define TRV_RASTER_CHILDRUN_H

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

struct ChildRun {
    int exitCode = -1;  // -1: did not end normally
    double seconds = 0;
    double cpuSeconds = 0;
    double peakMB = 0;
};

inline ChildRun RunChild(const std::vector<std::string>& args, const std::string& out = "/dev/null",
                         const std::string& ppd = std::string())
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = open("/dev/null", O_RDWR);
        if (fd < 0 || null < 0 || dup2(null, 0) < 0 || dup2(fd, 1) < 0 || dup2(null, 2) < 0)
            _exit(127);
        if (!ppd.empty())
            setenv("PPD", ppd.c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ChildRun r;
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    r.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    if (WIFEXITED(status))
        r.exitCode = WEXITSTATUS(status);
    return r;
}

#endif
