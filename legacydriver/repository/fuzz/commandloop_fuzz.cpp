// Random lines through the repository server's command loop over the fixture
// repository: each non-empty line before EXIT gets exactly one closing line
// ("FIN " or "ERR "), and every file a command writes stays in the work
// folder (lines that could name another place, with a "/", are left out).
#include <repository/ARepositoryServer.h>

#include <ppdmodel/AStdoutRedirector.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace {

std::string Fixture(char const* name)
{
    char const* source = std::getenv("TRV_SOURCE_DIR");
    if (source == nullptr) {
        std::fputs("command loop fuzz: set TRV_SOURCE_DIR to the source tree\n", stderr);
        std::abort();
    }
    return std::string(source) + "/legacydriver/repository/tests/data/" + name;
}

struct Server {
    Server()
    {
        instance = this;
        char pattern[] = "/tmp/trv-commandloop-XXXXXX";
        if (::mkdtemp(pattern) == nullptr || ::chdir(pattern) != 0)
            std::abort();
        work = pattern;
        std::atexit([] {
            if (instance != nullptr) {
                instance->Clean();
                ::rmdir(instance->work.c_str());
            }
        });
        // The payload goes nowhere: standard output is /dev/null before the
        // redirector keeps it as the process's own.
        int const null = ::open("/dev/null", O_WRONLY);
        if (null < 0 || ::dup2(null, 1) < 0)
            std::abort();
        ::close(null);
        std::string const icc = work + "/icc root";
        std::string const localization = Fixture("localization");
        std::string const repository = Fixture("repository");
        char const* argv[] = {"server",         "-manufacturer",      "Fixture",
                              "-icc-root",      icc.c_str(),          "-localization-root",
                              localization.c_str(), repository.c_str()};
        server = new classic::ARepositoryServer(8, argv);
        // The reports of the fuzzer and the sanitizers keep the real standard
        // error; the status lines are read from the stream.
        AStdoutRedirector::Instance().fStderr.RedirectTo(nullptr, 0, 0);
    }

    // Removes what the commands wrote; the folder holds no sub-folders.
    void Clean() const
    {
        if (DIR* folder = ::opendir(work.c_str())) {
            while (dirent const* entry = ::readdir(folder)) {
                std::string const name = entry->d_name;
                if (name != "." && name != "..")
                    ::unlink((work + "/" + name).c_str());
            }
            ::closedir(folder);
        }
    }

    std::string work;
    classic::ARepositoryServer* server = nullptr;
    static Server* instance;
};

Server* Server::instance = nullptr;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    static Server* const fixture = new Server;
    if (size > 4096)
        return 0;
    std::string const text(reinterpret_cast<char const*>(data), size);
    if (text.find('/') != std::string::npos)
        return 0;

    // The lines that must each get one closing line.
    std::size_t expected = 0;
    {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (line.empty())
                continue;
            std::istringstream words(line);
            std::string word;
            words >> word;
            if (word == "EXIT")
                break;
            ++expected;
        }
    }

    std::ostringstream status;
    std::streambuf* const kept = std::cerr.rdbuf(status.rdbuf());
    std::istringstream input(text);
    fixture->server->Run(input);
    std::cerr.rdbuf(kept);
    std::cout.flush();
    AStdoutRedirector::Instance().fStdout.RedirectTo(nullptr, 0, 0);

    std::size_t closing = 0;
    std::istringstream lines(status.str());
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, 4, "FIN ") != 0 && line.compare(0, 4, "ERR ") != 0) {
            std::fprintf(stderr, "not a status line: %s\n", line.c_str());
            std::abort();
        }
        ++closing;
    }
    if (closing != expected) {
        std::fprintf(stderr, "%zu command lines, %zu closing lines\n", expected, closing);
        std::abort();
    }
    char here[4096];
    if (::getcwd(here, sizeof here) == nullptr || fixture->work != here)
        std::abort();
    fixture->Clean();
    return 0;
}
