// Runs one program as a print backend sees it and measures it: the child's
// standard output goes into a pipe that this program drains, at full speed
// or at a given rate (a printer that takes so many bytes a second), and
// hashes. Prints one line of figures:
//   wall=S cpu=S self_cpu=S peak_kb=N anon_kb=N file_kb=N tree_peak_kb=N
//   bytes=N fnv=HEX exit=N
// cpu: the child and every descendant it waited for (user + system);
// self_cpu: the child's own threads only (read from its zombie before it is
// reaped); peak_kb: the child's peak resident size (VmHWM, sampled every
// 2 ms), and of the sample with the child's largest resident size, its
// parts: anon_kb (heap and stacks) and file_kb (mapped programs and
// libraries); tree_peak_kb: the largest sum of the resident sizes of the child
// and its descendants seen at one sample. With --first NAME, also
//   first_s=S first_faults=N
// the time from the child's start until a descendant first runs the program
// NAME (its command name, seen by the same 2 ms samples), and the page faults
// the child had taken by that sample (minor and major); -1 when none ran.
// With --smaps FILE, the child's /proc/PID/smaps at the sample with its
// largest resident size is written to FILE (bench/rasterjob/smaps-summary.sh
// sums it per mapped object).
//   job_meter [--first NAME] [--rate BYTES_PER_SECOND] [--smaps FILE] -- PROGRAM [ARG ...]
// Standard input and the environment pass to the child unchanged.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A field of /proc/PID/status in kB, 0 when absent.
long StatusKb(pid_t pid, const char* field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::strtol(line.c_str() + n + 1, nullptr, 10);
    return 0;
}

// FNV-1a over the stream's 8-byte words (its last bytes one at a time),
// the same however the reads cut it: the drain must not be what holds a
// fast writer back (a byte at a time it took longer than the kernel's copy
// of a 96 MB raster).
class StreamHash {
public:
    void Add(const char* bytes, size_t count)
    {
        while (count != 0) {
            const size_t take = std::min(count, sizeof word_ - have_);
            std::memcpy(word_ + have_, bytes, take);
            have_ += take;
            bytes += take;
            count -= take;
            if (have_ == sizeof word_) {
                uint64_t word = 0;
                std::memcpy(&word, word_, sizeof word);
                fnv_ = (fnv_ ^ word) * 1099511628211ull;
                have_ = 0;
            }
        }
    }
    uint64_t Value() const
    {
        uint64_t fnv = fnv_;
        for (size_t k = 0; k < have_; ++k)
            fnv = (fnv ^ static_cast<unsigned char>(word_[k])) * 1099511628211ull;
        return fnv;
    }

private:
    uint64_t fnv_ = 14695981039346656037ull;
    char word_[8] = {};
    size_t have_ = 0;
};

void Descendants(pid_t pid, std::vector<pid_t>& out, int depth = 0)
{
    if (depth > 8)
        return;
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    pid_t child = 0;
    while (in >> child) {
        out.push_back(child);
        Descendants(child, out, depth + 1);
    }
}

// utime + stime of /proc/PID/stat (every thread of the process), in seconds.
bool SelfTime(pid_t pid, double& self)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(text.substr(close + 2));
    std::vector<std::string> f;
    std::string s;
    while (fields >> s)
        f.push_back(s);
    // Fields after the command: state is field 3, utime field 14.
    if (f.size() < 15)
        return false;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    self = (std::stod(f[11]) + std::stod(f[12])) / tick;
    return true;
}

// The command name of /proc/PID/comm (a program's file name after its exec).
std::string CommandName(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// Minor plus major page faults of /proc/PID/stat, -1 when unreadable.
long PageFaults(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::vector<std::string> f;
    std::string s;
    while (fields >> s)
        f.push_back(s);
    // Fields after the command: minflt is field 10, majflt field 12.
    if (f.size() < 10)
        return -1;
    return std::stol(f[7]) + std::stol(f[9]);
}

}  // namespace

int main(int argc, char** argv)
{
    double rate = 0;
    std::string first, smapsFile, smaps;
    int i = 1;
    for (; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rate") == 0 && i + 1 < argc)
            rate = std::strtod(argv[++i], nullptr);
        else if (std::strcmp(argv[i], "--first") == 0 && i + 1 < argc)
            first = argv[++i];
        else if (std::strcmp(argv[i], "--smaps") == 0 && i + 1 < argc)
            smapsFile = argv[++i];
        else if (std::strcmp(argv[i], "--") == 0) {
            ++i;
            break;
        } else {
            std::fprintf(
                stderr,
                "usage: job_meter [--rate BYTES_PER_SECOND] [--first NAME] [--smaps FILE] -- PROGRAM [ARG ...]\n");
            return 2;
        }
    }
    if (i >= argc) {
        std::fprintf(stderr, "job_meter: no program\n");
        return 2;
    }
    int out[2];
    if (pipe(out) != 0)
        return 2;
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execv(argv[i], argv + i);
        _exit(127);
    }
    close(out[1]);

    std::atomic<bool> done{false};
    long peak = 0, treePeak = 0, largest = 0, anon = 0, file = 0;
    double firstSeconds = -1;
    long firstFaults = -1;
    std::thread sampler([&] {
        while (!done.load()) {
            peak = std::max(peak, StatusKb(child, "VmHWM"));
            const long rss = StatusKb(child, "VmRSS");
            if (rss > largest) {
                largest = rss;
                anon = StatusKb(child, "RssAnon");
                file = StatusKb(child, "RssFile");
                if (!smapsFile.empty()) {
                    std::ifstream in("/proc/" + std::to_string(child) + "/smaps");
                    smaps.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                }
            }
            std::vector<pid_t> tree{child};
            Descendants(child, tree);
            long sum = 0;
            for (pid_t p : tree)
                sum += StatusKb(p, "VmRSS");
            if (!first.empty() && firstSeconds < 0) {
                for (size_t k = 1; k < tree.size(); ++k) {
                    if (CommandName(tree[k]) != first)
                        continue;
                    firstSeconds = std::chrono::duration<double>(Clock::now() - start).count();
                    firstFaults = PageFaults(child);
                    break;
                }
            }
            treePeak = std::max(treePeak, sum);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    // A printer takes the stream in pieces no larger than it reads at once.
    std::vector<char> buffer(64 * 1024);
    uint64_t bytes = 0;
    StreamHash hash;
    for (;;) {
        const ssize_t n = read(out[0], buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        hash.Add(buffer.data(), static_cast<size_t>(n));
        bytes += static_cast<uint64_t>(n);
        if (rate > 0)
            std::this_thread::sleep_until(
                start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bytes / rate)));
    }
    close(out[0]);

    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    double self = 0;
    SelfTime(child, self);
    done = true;
    sampler.join();
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("wall=%.3f cpu=%.3f self_cpu=%.3f peak_kb=%ld anon_kb=%ld file_kb=%ld tree_peak_kb=%ld bytes=%" PRIu64
                " fnv=%016" PRIx64 " exit=%d",
                wall, cpu, self, peak, anon, file, treePeak, bytes, hash.Value(), code);
    if (!first.empty())
        std::printf(" first_s=%.4f first_faults=%ld", firstSeconds, firstFaults);
    std::printf("\n");
    if (!smapsFile.empty()) {
        std::ofstream out(smapsFile);
        out << smaps;
    }
    return code;
}
