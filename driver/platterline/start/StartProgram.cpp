// The queue's filter program: the driver's start. For a raster job whose
// queue PPD gives the rasterizer's options, it keeps the print data, starts
// the rasterizer at once, and then runs the job program (PlatterlineJob,
// beside it in the bundle's MacOS folder) in this process with exec: the
// rasterizer renders while the job's libraries, its model and the printer's
// status load, and the job program takes the rasterizer over as its child
// (StartedRasterizer.h). Every other call, and a job it cannot start so,
// runs the driver program (PlatterlineDriver, beside it too) with the
// command line as it came. It links the C library alone (the C++ library
// linked in), so that it starts fast: it reads the queue's PPD and the
// job's options with its own readers (queueppd), which answer as libcups
// does or refuse; the rasterizer's program, arguments, environment and PPD
// copy are the ones the driver gives it, and the job compares them with its
// model's. The job's one question to the scheduler (its ring, which the
// scheduler hands filters only on request) is asked here too, through
// libcups loaded for it: the job program's process then never maps libcups.
#include <discring/DiscRingOption.h>
#include <frontend/FilterVariables.h>
#include <queueppd/JobOptionList.h>
#include <queueppd/QueuePPD.h>
#include <rasterjob/JobPPD.h>
#include <rasterjob/JobTempFile.h>
#include <rasterjob/StartOptions.h>
#include <rasterjob/StartedRasterizer.h>

#include "JobRequest.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

// The job is left to the driver program as it came; `why`, when not empty,
// goes to the job's log.
struct NoEarlyStart {
    std::string why;
};

constexpr unsigned kSystemVersion = 0x1068;
constexpr int kHeld[] = {SIGTERM, SIGCHLD, SIGUSR1};

// Strict UTF-8 without a byte order mark: the text the driver reads as it is.
bool IsPlainUTF8(char const* text)
{
    auto const* p = reinterpret_cast<unsigned char const*>(text);
    if (p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return false;
    while (*p != 0) {
        unsigned const c = *p;
        int more = 0;
        unsigned code = 0;
        if (c < 0x80) {
            ++p;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        ++p;
        for (int i = 0; i < more; ++i, ++p) {
            if ((*p & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (*p & 0x3F);
        }
        if ((more == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (more == 3 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
    }
    return true;
}

// An environment variable as the driver reads it (a leading '=' dropped);
// empty when unset.
std::string Read(char const* name)
{
    char const* value = std::getenv(name);
    if (value == nullptr)
        return {};
    if (*value == '=')
        ++value;
    if (!IsPlainUTF8(value))
        throw NoEarlyStart();
    return value;
}

std::string Text(char const* value)
{
    if (value == nullptr || !IsPlainUTF8(value))
        throw NoEarlyStart();
    return value;
}

long ToInteger(std::string const& text, long fallback)
{
    if (text.empty())
        return fallback;
    char* end = nullptr;
    long const value = std::strtol(text.c_str(), &end, 10);
    return end == text.c_str() ? fallback : value;
}

bool WriteAll(int fd, std::string const& bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t const put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// The print data of standard input in a temporary file: its path, or empty
// when standard input held no byte. NoEarlyStart when no file can be made;
// when the copy fails half-way, standard input becomes a descriptor whose
// reads fail, so that the driver fails the job as it does on such input.
std::string KeepPrintData()
{
    std::string name;
    int const fd = JobTempFile(name);
    if (fd < 0)
        throw NoEarlyStart();
    bool empty = true;
    bool ok = true;
    char buffer[64 << 10];
    ssize_t got = 0;
    while (ok && (got = ::read(0, buffer, sizeof buffer)) != 0) {
        if (got < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        empty = false;
        ok = WriteAll(fd, std::string(buffer, static_cast<std::size_t>(got)));
    }
    ::close(fd);
    if (!ok || got != 0 || empty) {
        ::unlink(name.c_str());
        if (!empty || got != 0) {
            int const failing = ::open("/dev/null", O_WRONLY);
            if (failing >= 0 && failing != 0) {
                ::dup2(failing, 0);
                ::close(failing);
            }
        }
        throw NoEarlyStart();
    }
    std::fprintf(stderr, "DEBUG: copying stdin data to temp print file \"%s\"\n", name.c_str());
    return name;
}

// The file's bytes (at most a queue PPD's bound); false when it cannot be
// read or is larger.
bool ReadFile(std::string const& path, std::string& text)
{
    text.clear();
    int const fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char piece[64 << 10];
    bool ok = true;
    for (;;) {
        ssize_t const got = ::read(fd, piece, sizeof piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        text.append(piece, static_cast<std::size_t>(got));
        if (text.size() > QueuePPD::kMaxBytes) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    return ok;
}

struct Launch {
    std::string program;
    std::vector<std::string> argv;
    std::vector<std::string> envp;
    std::string jobPPDPath;
    std::string jobPPDText;
    std::string masterPPDPath;  // the queue's PPD as read here, for the driver
    std::string masterPPDText;
    // The job's options name no ring: the scheduler is asked for one.
    bool askRing = false;
    frontend::JobRequestTarget job;

    std::string Describe() const
    {
        std::string launch = program + '\n';
        for (std::string const& arg : argv)
            launch += arg + '\n';
        for (std::string const& entry : envp)
            launch += (entry.rfind("PPD=", 0) == 0 && !jobPPDPath.empty() ? "PPD=(the job's copy)" : entry) + '\n';
        return launch + jobPPDText;
    }
};

// The scheduler's port as the scheduler gives it; where it does not, the
// driver asks libcups's settings, which this program does not read.
long IPPPort()
{
    long const port = ToInteger(Read("IPP_PORT"), -1);
    if (port == -1)
        throw NoEarlyStart{"no IPP_PORT"};
    return port;
}

// The environment the driver gives a filter.
std::vector<std::string> FilterEnvironment(std::string const& program, std::string const& ppd)
{
    std::string const dataDir = Read("CUPS_DATADIR");
    std::string fontPath = Read("CUPS_FONTPATH");
    if (fontPath.empty() && !dataDir.empty())
        fontPath = dataDir + "/fonts";
    bool const apple = !Read("APPLE_LANGUAGE").empty();
    std::string language = Read("APPLE_LANGUAGE");
    if (language.empty())
        language = Read("LANG");
    struct Item {
        char const* name;
        std::string value;
        bool required;
    } const items[] = {
        {"CHARSET", "utf-8", false},
        {"PPD", ppd, true},
        {"CUPS_SERVERROOT", Read("CUPS_SERVERROOT"), true},
        {"TMPDIR", Read("TMPDIR"), true},
        {"CUPS_DATADIR", dataDir, true},
        {"CUPS_FONTPATH", fontPath, true},
        {"CUPS_SERVER", Read("CUPS_SERVER"), true},
        {"IPP_PORT", std::to_string(IPPPort()), false},
        {"CONTENT_TYPE", Read("CONTENT_TYPE"), true},
        {"PRINTER", Read("PRINTER"), true},
        {"CLASS", Read("CLASS"), false},
        {"DEVICE_URI", Read("DEVICE_URI"), true},
        {"CLASSIFICATION", Read("CLASSIFICATION"), false},
        {"CFProcessPath", program, false},
        {"SOFTWARE", Read("SOFTWARE"), false},
        {apple ? "APPLE_LANGUAGE" : "LANG", language, true},
    };
    std::vector<std::string> envp;
    for (Item const& item : items) {
        if (item.required && item.value.empty())
            throw NoEarlyStart();
        envp.push_back(std::string(item.name) + "=" + item.value);
    }
    for (char const* name : kFilterFurtherVariables) {
        std::string const value = Read(name);
        if (!value.empty())
            envp.push_back(std::string(name) + "=" + value);
    }
    return envp;
}

// The job's copy of the PPD with the job's choices, in the temporary folder;
// none when it cannot be written (the rasterizer then reads the queue's).
void WriteJobPPD(Launch& launch, std::string const& master, std::string const& text, JobOptionList const& options)
{
    if (text.empty()) {
        std::fprintf(stderr, "DEBUG: The rasterizer reads the queue's PPD \"%s\"\n", master.c_str());
        return;
    }
    std::string const copy = JobPPDText(text, [&options](std::string const& keyword) {
        char const* value = options.Get(keyword.c_str());
        return std::string(value != nullptr ? value : "");
    });
    std::string name;
    int const fd = JobTempFile(name);
    bool const ok = fd >= 0 && WriteAll(fd, copy);
    if (fd >= 0)
        ::close(fd);
    if (!ok) {
        if (fd >= 0)
            ::unlink(name.c_str());
        std::fprintf(stderr, "DEBUG: No copy of the PPD for the job; the rasterizer reads \"%s\"\n", master.c_str());
        return;
    }
    launch.jobPPDPath = name;
    launch.jobPPDText = copy;
    std::fprintf(stderr, "DEBUG: The rasterizer reads the job's copy of the PPD \"%s\"\n", name.c_str());
}

// The rasterizer's launch for this job, from the queue's PPD and the job's
// options, with the print data kept; NoEarlyStart when they do not give it.
Launch PrepareLaunch(int argc, char** argv, std::string& dataFile)
{
    if (argc != 6)
        throw NoEarlyStart();  // a file argument: the driver reads it itself
    std::string const charset = Read("CHARSET");
    if ((!charset.empty() && strcasecmp(charset.c_str(), "utf-8") != 0) ||
        std::getenv("QV_CURRENT_SYSTEM_VERSION") != nullptr)
        throw NoEarlyStart();
    struct stat version {};
    if (::stat("/System/Library/CoreServices/SystemVersion.plist", &version) == 0)
        throw NoEarlyStart();
    long const jobId = ToInteger(Text(argv[1]), 0);
    std::string const user = Text(argv[2]);
    std::string const title = Text(argv[3]);
    long const copies = ToInteger(Text(argv[4]), 0);
    if (jobId == 0 || copies == 0 || user.empty() || title.empty())
        throw NoEarlyStart();
    std::string const master = Read("PPD");
    std::string serverBin = Read("CUPS_SERVERBIN");
    Launch launch;
    launch.program = (serverBin.empty() ? std::string("/usr/lib/cups") : serverBin) + "/filter/pdftoraster";
    // Checked before any data is read.
    (void)FilterEnvironment(launch.program, master);

    std::string text;
    if (!ReadFile(master, text))
        throw NoEarlyStart();
    std::string why;
    std::optional<QueuePPD> const ppd = QueuePPD::Read(text, why);
    if (!ppd)
        throw NoEarlyStart{"the queue's PPD is read by the driver alone: " + why};
    JobOptionList options(Text(argv[5]).c_str());
    launch.askRing = options.Get(discring::kOptionName) == nullptr;
    std::optional<RasterizerInputs> const inputs = EarlyRasterizerInputs(*ppd, options, kSystemVersion);
    if (!inputs)
        throw NoEarlyStart();

    dataFile = KeepPrintData();
    SetEarlyRasterizerOptions(*ppd, *inputs, options);
    WriteJobPPD(launch, master, text, options);
    launch.masterPPDPath = master;
    launch.masterPPDText = std::move(text);

    launch.argv = {Read("PRINTER"),        std::to_string(jobId),    user,    title,
                   std::to_string(copies), options.Representation(), dataFile};
    launch.envp = FilterEnvironment(launch.program, launch.jobPPDPath.empty() ? master : launch.jobPPDPath);
    bool const apple = !Read("APPLE_LANGUAGE").empty();
    launch.job = {Read("CUPS_SERVER"),
                  static_cast<int>(IPPPort()),
                  Read("PRINTER"),
                  static_cast<int>(jobId),
                  user,
                  "utf-8",
                  Read(apple ? "APPLE_LANGUAGE" : "LANG")};
    return launch;
}

// The job's ring as the scheduler holds it (as AJob::GetCollectionAttribute
// answers it): empty when the job has none or the scheduler does not
// answer.
std::string RingAtScheduler(frontend::JobRequestTarget const& job)
{
    frontend::LibcupsIPP const* const cups = frontend::SchedulerLibcups();
    ipp_t* response = nullptr;
    if (cups == nullptr ||
        !frontend::SendJobRequest(*cups, job, IPP_OP_GET_JOB_ATTRIBUTES, discring::kOptionName, 2000, response) ||
        response == nullptr)
        return {};
    std::string const ring = frontend::CollectionOptionText(*cups, response, discring::kOptionName);
    cups->ippDelete(response);
    return ring;
}

std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts the rasterizer as the driver starts a filter: the data file as its
// argument, /dev/null as input, its raster into `out`, its messages into
// `err`, the process's own signal mask and default actions.
pid_t Spawn(Launch& launch, int out, int err, sigset_t const& mask)
{
    int const in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    int rc = ::posix_spawn_file_actions_adddup2(&actions, in, 0);
    if (rc == 0)
        rc = ::posix_spawn_file_actions_adddup2(&actions, out, 1);
    if (rc == 0)
        rc = ::posix_spawn_file_actions_adddup2(&actions, err, 2);
    if (rc == 0)
        rc = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGCHLD, SIGTERM, SIGUSR1, SIGALRM})
        sigaddset(&defaults, s);
    if (rc == 0)
        rc = ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    if (rc == 0)
        rc = ::posix_spawnattr_setsigmask(&attributes, &mask);
    if (rc == 0)
        rc = ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    std::vector<char*> argv = Pointers(launch.argv);
    std::vector<char*> envp = Pointers(launch.envp);
    if (rc == 0)
        rc = ::posix_spawn(&pid, launch.program.c_str(), &actions, &attributes, argv.data(), envp.data());
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(in);
    return rc == 0 ? pid : -1;
}

// The bundle's MacOS folder, where the driver and job programs lie beside
// this one (the real path of this program), with its final '/'.
std::string ProgramFolder()
{
    char path[PATH_MAX];
    if (::realpath("/proc/self/exe", path) == nullptr)
        return {};
    std::string program = path;
    return program.substr(0, program.rfind('/') + 1);
}

}  // namespace

int main(int argc, char** argv)
{
    // A cancel, or the rasterizer's end, waits for the driver.
    sigset_t original;
    sigset_t block;
    sigemptyset(&block);
    for (int s : kHeld)
        sigaddset(&block, s);
    ::sigprocmask(SIG_BLOCK, &block, &original);
    std::string const folder = ProgramFolder();
    if (folder.empty()) {
        std::fprintf(stderr, "ERROR: The driver program cannot be found\n");
        return 1;
    }
    std::vector<std::string> arguments(argv, argv + argc);
    auto run = [&](char const* name, std::vector<std::string> args) {
        std::string const program = folder + name;
        std::vector<char*> pointers = Pointers(args);
        ::execve(program.c_str(), pointers.data(), environ);
        std::fprintf(stderr, "ERROR: The driver program \"%s\" cannot be run: %s\n", program.c_str(),
                     std::strerror(errno));
    };

    StartedRasterizer started;
    Launch launch;
    try {
        launch = PrepareLaunch(argc, argv, started.dataFile);
    } catch (NoEarlyStart const& left) {
        if (!left.why.empty())
            std::fprintf(stderr, "DEBUG: The start program leaves the job to the driver: %s\n", left.why.c_str());
        ::sigprocmask(SIG_SETMASK, &original, nullptr);
        run("PlatterlineDriver", arguments);
        return 1;
    }
    int raster[2] = {-1, -1};
    int messages[2] = {-1, -1};
    pid_t const pid = ::pipe2(raster, O_CLOEXEC) == 0 && ::pipe2(messages, O_CLOEXEC) == 0
        ? Spawn(launch, raster[1], messages[1], original)
        : -1;
    // What is left when the job program cannot take the rasterizer over.
    auto giveUp = [&](pid_t child) {
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        ::unlink(started.dataFile.c_str());
        if (!launch.jobPPDPath.empty())
            ::unlink(launch.jobPPDPath.c_str());
        return 1;
    };
    if (pid <= 0) {
        std::fprintf(stderr, "ERROR: Unable to run \"%s\": %s\n", launch.program.c_str(), std::strerror(errno));
        return giveUp(pid);
    }
    std::fprintf(stderr, "DEBUG: argv[5]=\"%s\"\n", launch.argv[5].c_str());
    std::fprintf(stderr, "DEBUG: Started filter: %s PID %d for job %s\n", launch.program.c_str(), static_cast<int>(pid),
                 launch.argv[1].c_str());
    std::fprintf(stderr, "DEBUG: The rasterizer started with the options of the queue's PPD\n");
    ::close(raster[1]);
    ::close(messages[1]);
    ::dup2(raster[0], 0);
    ::close(raster[0]);
    ::fcntl(messages[0], F_SETFD, 0);

    started.pid = pid;
    started.errorFd = messages[0];
    for (int s : kHeld) {
        if (sigismember(&original, s) == 0)
            started.heldSignals.push_back(s);
    }
    started.jobPPDPath = launch.jobPPDPath;
    started.jobPPDText = launch.jobPPDText;
    started.masterPPDPath = launch.masterPPDPath;
    started.masterPPDText = std::move(launch.masterPPDText);
    started.launch = launch.Describe();
    // While the rasterizer renders.
    if (launch.askRing)
        started.ringAtScheduler = RingAtScheduler(launch.job);
    int const record = ::memfd_create("started-rasterizer", 0);
    if (record < 0 || !WriteAll(record, WriteStartedRasterizer(started))) {
        std::fprintf(stderr, "ERROR: The job's rasterizer cannot be handed to the driver: %s\n", std::strerror(errno));
        return giveUp(pid);
    }
    arguments.insert(arguments.begin() + 1, kStartedRasterizerWord + std::to_string(record));
    run("PlatterlineJob", arguments);
    return giveUp(pid);
}
