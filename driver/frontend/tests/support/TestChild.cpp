// A child program for the process tests, started with a CUPS filter command
// line (queue job user title copies options [file]); the option "mode"
// picks what it does:
//   cat     copies the file argument, or standard input, to standard output
//   upper   the same in upper case
//   exit=N  exits with status N at once
//   sleep   sleeps until a signal ends it
//   fds     writes the numbers of its open descriptors to standard output
//   options writes each option it was given as name=value, one a line
#include <cups/cups.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 6)
        return 2;
    cups_option_t* options = nullptr;
    int count = cupsParseOptions(argv[5], 0, &options);
    static char mode[64];
    char const* chosen = cupsGetOption("mode", count, options);
    std::snprintf(mode, sizeof mode, "%s", chosen != nullptr ? chosen : "cat");
    if (std::strcmp(mode, "options") == 0) {
        for (int i = 0; i < count; ++i)
            std::printf("%s=%s\n", options[i].name, options[i].value);
    }
    cupsFreeOptions(count, options);
    if (std::strncmp(mode, "exit=", 5) == 0)
        return std::atoi(mode + 5);
    if (std::strcmp(mode, "sleep") == 0) {
        for (;;)
            pause();
    }
    if (std::strcmp(mode, "options") == 0)
        return 0;
    if (std::strcmp(mode, "fds") == 0) {
        DIR* folder = opendir("/proc/self/fd");
        int own = dirfd(folder);
        while (dirent* entry = readdir(folder)) {
            if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != own)
                std::printf("%s\n", entry->d_name);
        }
        closedir(folder);
        return 0;
    }
    int in = argc > 6 ? open(argv[6], O_RDONLY) : 0;
    if (in < 0)
        return 4;
    bool const upper = std::strcmp(mode, "upper") == 0;
    char buffer[4096];
    ssize_t got;
    while ((got = read(in, buffer, sizeof buffer)) > 0) {
        for (ssize_t i = 0; upper && i < got; ++i)
            buffer[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(buffer[i])));
        if (write(1, buffer, static_cast<size_t>(got)) != got)
            return 5;
    }
    return got < 0 ? 6 : 0;
}
