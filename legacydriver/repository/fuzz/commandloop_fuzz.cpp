// Random lines through the repository server's command loop over the fixture
// repository and the GETPPD fixture models, one line at a time: a command
// line gets exactly one closing line ("FIN " or "ERR "); a GETPPD line may
// write "WAR " and "ERR " lines before its closing line, and "FIN " only as
// that. Every file a command writes stays in the work folder (lines that
// could name another place, with a "/", are left out).
#include <repository/ARepositoryServer.h>

#include <ppdmodel/AStdoutRedirector.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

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
                std::error_code ignored;
                std::filesystem::remove_all(instance->repository, ignored);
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
        std::string const repository = MergedRepository();
        char const* argv[] = {"server",
                              "-manufacturer",
                              "Fixture",
                              "-icc-root",
                              icc.c_str(),
                              "-localization-root",
                              localization.c_str(),
                              repository.c_str()};
        server = new classic::ARepositoryServer(8, argv);
        // The reports of the fuzzer and the sanitizers keep the real standard
        // error; the status lines are read from the stream.
        AStdoutRedirector::Instance().fStderr.RedirectTo(nullptr, 0, 0);
    }

    // The server's fixture models and GETPPD's in one repository of their
    // own, beside the work folder; removed at exit.
    std::string MergedRepository()
    {
        namespace fs = std::filesystem;
        char pattern[] = "/tmp/trv-commandloop-models-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            std::abort();
        repository = pattern;
        for (char const* source : {"repository", "ppd"})
            fs::copy(Fixture(source), repository, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        return repository;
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
    std::string repository;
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

    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "EXIT")
            break;

        std::ostringstream status;
        std::streambuf* const kept = std::cerr.rdbuf(status.rdbuf());
        std::istringstream input(line);
        fixture->server->Run(input);
        std::cerr.rdbuf(kept);
        std::cout.flush();
        AStdoutRedirector::Instance().fStdout.RedirectTo(nullptr, 0, 0);

        std::vector<std::string> replies;
        std::istringstream written(status.str());
        for (std::string reply; std::getline(written, reply);)
            replies.push_back(reply);
        std::size_t const wanted = line.empty() ? 0 : 1;
        bool const getppd = command == "GETPPD";
        bool sound = getppd && !line.empty() ? !replies.empty() : replies.size() == wanted;
        for (std::size_t at = 0; sound && at < replies.size(); ++at) {
            std::string const kind = replies[at].substr(0, 4);
            bool const last = at + 1 == replies.size();
            sound = last ? kind == "FIN " || kind == "ERR " : getppd && (kind == "WAR " || kind == "ERR ");
        }
        if (!sound) {
            std::fprintf(stderr, "the replies to \"%s\":\n%s", line.c_str(), status.str().c_str());
            std::abort();
        }
    }
    char here[4096];
    if (::getcwd(here, sizeof here) == nullptr || fixture->work != here)
        std::abort();
    fixture->Clean();
    return 0;
}
