// Crafted hostile files through the real tools: each row makes a file, runs
// a tool on it under a time limit and a memory limit, and expects the exit
// status and a fragment of what the tool printed. A crash, a hang, a run
// that takes more than its bounds or a message of "bad_alloc" fails the row.
//
//   hostile_files_test TOOL=PATH...
//
// names the program of each tool the rows use (trv-plist=..., trv-attr=...,
// trv-jobsettings=..., trv-pcl=..., trv-options=..., trv-raster=...,
// trv-devicestate=..., Platterline=...), for the cache-file rows the folder
// of crafted cache files (crafted-caches=...) and the description folder
// they are loaded against (cache-db=...), and the folder of the crafted files
// kept as files (hostile-data=..., "{data}" in a row's environment).
// A row is a tool, its arguments ("{}" stands for the crafted file), the
// file's name and maker, the exit status and the fragment (see HostileRows.h);
// each *_rows.cpp source adds a table of rows.
#include "HostileRows.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOSTILE_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define HOSTILE_SANITIZED 1
#endif

namespace {

// Bounds of one run: a hostile input is refused or done within 3 s of CPU
// time and 256 MB. A sanitizer build runs several times slower and keeps
// freed memory in quarantine: there the bounds only tell a bounded run from
// a hang or a blow-up. A run that has not ended after ten times its CPU
// bound in wall time (a shared machine may be busy) hangs. Speed itself is
// for the benchmarks.
#ifdef HOSTILE_SANITIZED
constexpr int kSecondsLimit = 30;
constexpr long kMegabytesLimit = 1024;
#else
constexpr int kSecondsLimit = 3;
constexpr long kMegabytesLimit = 256;
#endif
constexpr int kWallSecondsLimit = 10 * kSecondsLimit;

// ---- file makers ------------------------------------------------------------

// A binary property list ("bplist00") of objects given by their bytes;
// references and offsets take 4 bytes. The objects are written one after
// the other as they are added.
class BinaryPlist {
public:
    static void AppendBigEndian(std::string& out, uint64_t v, size_t size)
    {
        const size_t at = out.size();
        out.resize(at + size);
        for (size_t k = size; k-- > 0; v >>= 8)
            out[at + k] = static_cast<char>(v & 0xFF);
    }
    static std::string BigEndian(uint64_t v, size_t size)
    {
        std::string out;
        AppendBigEndian(out, v, size);
        return out;
    }
    // A marker with its count: in the low bits, or as an integer that follows.
    static std::string Marker(int type, uint64_t count)
    {
        if (count < 15)
            return std::string(1, static_cast<char>(type << 4 | static_cast<int>(count)));
        return std::string(1, static_cast<char>(type << 4 | 0xF)) + '\x12' + BigEndian(count, 4);
    }
    static std::string Integer(uint8_t v) { return std::string("\x10", 1) + static_cast<char>(v); }
    static std::string Date() { return std::string("\x33", 1) + BigEndian(0, 8); }
    static std::string Ascii(const std::string& s) { return Marker(0x5, s.size()) + s; }

    uint64_t Add(const std::string& bytes)
    {
        offsets_.push_back(body_.size());
        body_ += bytes;
        return offsets_.size() - 1;
    }
    // An array of the objects `refs`.
    uint64_t AddArray(std::initializer_list<uint64_t> refs)
    {
        offsets_.push_back(body_.size());
        body_ += Marker(0xA, refs.size());
        for (uint64_t r : refs)
            AppendBigEndian(body_, r, 4);
        return offsets_.size() - 1;
    }

    std::string Bytes(uint64_t root) const
    {
        std::string out = "bplist00";
        out.reserve(out.size() + body_.size() + 4 * offsets_.size() + 32);
        out += body_;
        const uint64_t table = out.size();
        for (uint64_t at : offsets_)
            AppendBigEndian(out, 8 + at, 4);  // from the file's start, past "bplist00"
        out += std::string(6, '\0') + '\x04' + '\x04';
        AppendBigEndian(out, offsets_.size(), 8);
        AppendBigEndian(out, root, 8);
        AppendBigEndian(out, table, 8);
        return out;
    }

private:
    std::string body_;               // the objects, as they follow the header
    std::vector<uint64_t> offsets_;  // of each object in body_
};

// Forty arrays, each holding the next twice: 2^40 objects when expanded.
// With `libplistOnly` the leaf is a date, which only the complete reader reads.
std::string SharedChildren(bool libplistOnly)
{
    BinaryPlist p;
    const int levels = 40;
    for (int k = 0; k < levels; ++k)
        p.AddArray({uint64_t(k + 1), uint64_t(k + 1)});
    p.Add(libplistOnly ? BinaryPlist::Date() : BinaryPlist::Integer(7));
    return p.Bytes(0);
}

// 100,000 arrays, each holding the next.
std::string DeepBinary(bool libplistOnly)
{
    BinaryPlist p;
    const int levels = 100000;
    for (int k = 0; k < levels; ++k)
        p.AddArray({uint64_t(k + 1)});
    p.Add(libplistOnly ? BinaryPlist::Date() : BinaryPlist::Integer(7));
    return p.Bytes(0);
}

std::string XMLPlist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

std::string DeepXML(const std::string& open, const std::string& close)
{
    return XMLPlist(Repeat(open, 100000) + Repeat(close, 100000));
}

// A string of one character in a binary property list.
std::string BinaryString(const std::string& utf16be)
{
    BinaryPlist p;
    p.Add(BinaryPlist::Marker(0x6, utf16be.size() / 2) + utf16be);
    return p.Bytes(0);
}

// A description that declares an entity of 1,000 characters and uses it in
// 30,000 references: 30 MB of text if each reference were read again.
std::string EntityDescription()
{
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE tamsel [<!ENTITY e \"" + Repeat("lol", 333) +
        "\">]>\n<tamsel>\n"
        "<text Type=\"STRING\">" +
        Repeat("&e;", 30000) + "</text>\n</tamsel>\n";
}

// Elements are written with an end tag: an empty-element tag carries no
// attributes in the description reader.
//
// 20,000 nodes, each linked to the next (200,000 behave alike, and take ten
// times as long to load).
std::string LinkChain()
{
    const int links = 20000;
    std::string out = "<?xml version=\"1.0\"?>\n<tamsel>\n";
    out.reserve(size_t{links} * 32);
    for (int k = 0; k < links; ++k)
        Append(out, "<n", k, " Link=\"tamsel n", k + 1, "\"></n", k, ">\n");
    Append(out, "<n", links, " Type=\"STRING\">end</n", links, ">\n</tamsel>\n");
    return out;
}

// 20,000 nodes, each holding a node linked to the next: every link is
// short, the nesting they make is not.
std::string NestedLinks()
{
    const int links = 20000;
    std::string out = "<?xml version=\"1.0\"?>\n<tamsel>\n";
    out.reserve(size_t{links} * 40);
    for (int k = 0; k < links; ++k)
        Append(out, "<n", k, "><c Link=\"tamsel n", k + 1, "\"></c></n", k, ">\n");
    Append(out, "<n", links, "><v Type=\"STRING\">end</v></n", links, ">\n</tamsel>\n");
    return out;
}

// Forty nodes, each holding two nodes linked to the next: 2^40 nodes to
// copy when the first is printed.
std::string FannedLinks()
{
    const int levels = 40;
    std::string out = "<?xml version=\"1.0\"?>\n<tamsel>\n";
    for (int k = 0; k < levels; ++k) {
        const std::string next = "tamsel n" + std::to_string(k + 1);
        out += "<n" + std::to_string(k) + "><a Link=\"" + next + "\"></a><b Link=\"" + next + "\"></b></n" +
            std::to_string(k) + ">\n";
    }
    out += "<n" + std::to_string(levels) + "><v Type=\"STRING\">end</v></n" + std::to_string(levels) + ">\n</tamsel>\n";
    return out;
}

// Crafted job-settings cache files are kept as files of their own (small
// property lists written by hand); a row reads one from this folder.
std::string gCraftedCaches;

std::string CraftedCache(const std::string& name)
{
    std::ifstream in(gCraftedCaches + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A printer stream of about a KB whose page is a picture of 4 GB: a skip of
// 65000 rows, then one row of 64 KiB in method-2 runs.
std::string TallPage()
{
    return "\x1b*b65000Y\x1b*b2m1024W" + Repeat(std::string("\x81\x00", 2), 512);
}

// ---- rows -------------------------------------------------------------------

std::vector<Row> FileRows()
{
    auto plist = [](const char* name, const char* file, std::function<std::string()> make, const char* fragment,
                    std::vector<std::string> args = {"{}"}) {
        return Row{name, "trv-plist", std::move(args), file, std::move(make), 1, fragment};
    };
    auto xmlValue = [&](const char* name, const char* body, const char* fragment) {
        return plist(
            name, "value.plist", [body] { return XMLPlist(body); }, fragment);
    };
    // A cache file is loaded from the Settings folder of a description folder
    // that holds the model.
    auto cache = [](const char* name, const char* file, const char* fragment) {
        return Row{name,
                   "trv-jobsettings",
                   {"{}", "Parser_Test_Model"},
                   std::string("XMLData/Settings/") + file,
                   [file] { return CraftedCache(file); },
                   1,
                   fragment};
    };
    return {
        plist(
            "binary shared children", "shared.plist", [] { return SharedChildren(false); },
            "shared objects expand past the size the file can hold"),
        plist(
            "binary shared children, complete reader", "shared-date.plist", [] { return SharedChildren(true); },
            "shared objects expand past the size the file can hold"),
        plist("binary shared children written back", "shared.plist", [] { return SharedChildren(false); },
              "shared objects expand past the size the file can hold", {"--binary", "{}"}),
        plist(
            "binary nesting", "deep.plist", [] { return DeepBinary(false); }, "nesting too deep"),
        plist(
            "binary nesting, complete reader", "deep-date.plist", [] { return DeepBinary(true); }, "nesting too deep"),
        plist(
            "XML nesting", "deep.xml", [] { return DeepXML("<array>", "</array>"); }, "nesting too deep"),
        plist(
            "XML nesting, white space in tags", "deep-space.xml", [] { return DeepXML("<array\n>", "</array >"); },
            "nesting too deep"),
        plist(
            "XML nesting, dictionaries", "deep-dict.xml", [] { return DeepXML("<dict\t><key>k</key>", "</dict>"); },
            "nesting too deep"),
        plist(
            "XML nesting, closing tags in comments", "deep-comment.xml",
            [] { return DeepXML("<array><!-- </array> -->", "</array>"); }, "nesting too deep"),
        xmlValue("XML integer past 64 bits", "<integer>18446744073709551616</integer>",
                 "integer malformed or out of range"),
        xmlValue("XML integer below -2^63", "<integer>-9223372036854775809</integer>",
                 "integer malformed or out of range"),
        xmlValue("XML integer with two signs", "<integer>--5</integer>", "integer malformed or out of range"),
        xmlValue("XML real garbage", "<real>1.5 inches</real>", "real number malformed"),
        xmlValue("XML data garbage", "<data>not*base64</data>", "data not in base64"),
        xmlValue("XML date garbage", "<date>yesterday</date>", "date malformed or out of range"),
        xmlValue("XML date past 32-bit seconds", "<date>2100-01-01T00:00:00Z</date>", "date malformed or out of range"),
        plist(
            "control character written as XML", "control.plist", [] { return BinaryString(std::string("\0\x01", 2)); },
            "string holds a character an XML property list cannot carry"),
        plist(
            "U+FFFF written as XML", "ffff.plist", [] { return BinaryString("\xFF\xFF"); },
            "string holds a character an XML property list cannot carry"),
        Row{"carriage return kept in XML",
            "trv-plist",
            {"{}"},
            "cr.plist",
            [] { return BinaryString(std::string("\0a\0\r\0b", 6)); },
            0,
            "<string>a&#13;b</string>"},
        Row{"description with an entity used many times",
            "trv-attr",
            {"{}", "tamsel text"},
            "entity.xml",
            EntityDescription,
            0,
            "\n"},
        Row{"description with a chain of links",
            "trv-attr",
            {"{}", "tamsel n0"},
            "chain.xml",
            LinkChain,
            1,
            "Link chain deeper than 64 links"},
        Row{"description with links nested in children",
            "trv-attr",
            {"{}", "tamsel n0"},
            "nested.xml",
            NestedLinks,
            1,
            "levels in AAttribute::CopyToDictionary"},
        Row{"description with links fanning out",
            "trv-attr",
            {"{}", "tamsel n0"},
            "fanned.xml",
            FannedLinks,
            1,
            "nodes in AAttribute::CopyToDictionary"},
        cache("cache file whose SettingMaxValueRef is 0", "maxref-zero.jtz", "refs above its SettingMaxValueRef"),
        cache("cache file whose SettingMaxValueRef is below its refs", "maxref-below-refs.jtz",
              "refs above its SettingMaxValueRef"),
        cache("cache file with a negative ref", "ref-negative.jtz", "not a whole number"),
        cache("cache file with a ref past 32 bits", "ref-past-32-bits.jtz", "not a whole number"),
        cache("cache file with a dependency on a missing setting", "missing-dependency.jtz",
              "a setting that the file does not hold"),
        cache("cache file that is no property list", "not-a-property-list.jtz", "is not a property list"),
        Row{"printer stream drawn as a page of 4 GB",
            "trv-pcl",
            {"--png", "/dev/null/page", "{}"},
            "tall.prn",
            TallPage,
            1,
            "more than 134217728"},
    };
}

const RowTable fileRows(FileRows);

// ---- running ----------------------------------------------------------------

struct Outcome {
    bool finished = false;  // exited by itself (not killed, not timed out)
    int status = -1;
    int signal = 0;
    double seconds = 0;
    long megabytes = 0;
    std::string output;
    std::string failure;  // the run could not be started or watched
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The program the limits of a run are set by before it starts the tool,
// in the same process (util-linux).
constexpr const char* kLimitsProgram = "/usr/bin/prlimit";

Outcome Run(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::string& outPath)
{
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    // The environment: this program's, with the row's and the bounds' names
    // set over it.
    std::map<std::string, std::string> names;
    for (char** e = environ; *e != nullptr; ++e) {
        const char* equals = std::strchr(*e, '=');
        if (equals != nullptr)
            names[std::string(*e, static_cast<size_t>(equals - *e))] = equals + 1;
    }
    std::vector<std::string> limits = {
        kLimitsProgram, "--cpu=" + std::to_string(kSecondsLimit) + ":" + std::to_string(kSecondsLimit + 1)};
#ifdef HOSTILE_SANITIZED
    // The sanitizer reserves terabytes of address space; it bounds the
    // resident memory itself.
    std::string options = "hard_rss_limit_mb=" + std::to_string(kMegabytesLimit);
    if (auto given = names.find("ASAN_OPTIONS"); given != names.end())
        options = given->second + ":" + options;
    names["ASAN_OPTIONS"] = options;
#else
    // The bound is on address space. glibc reserves 64 MB of it for each
    // thread's own heap, used or not: two heaps keep a threaded tool's
    // reservations to what it uses.
    names["MALLOC_ARENA_MAX"] = "2";
    const unsigned long long bytes = static_cast<unsigned long long>(kMegabytesLimit) << 20;
    limits.push_back("--as=" + std::to_string(bytes) + ":" + std::to_string(bytes));
#endif
    for (const std::string& e : env) {
        const size_t equals = e.find('=');
        if (equals != std::string::npos)
            names[e.substr(0, equals)] = e.substr(equals + 1);
    }
    std::vector<std::string> environment;
    for (const auto& [name, value] : names)
        environment.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    limits.push_back("--");
    limits.push_back(program);
    limits.insert(limits.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : limits)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Spawned rather than forked: a fork copies the map of this program's
    // heap (large in a sanitizer build) for every row, to be thrown away by
    // the exec.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, kLimitsProgram, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        outcome.failure = std::string("cannot start ") + kLimitsProgram + ": " + std::strerror(spawned);
        return outcome;
    }
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR) {
            outcome.failure = std::string("cannot wait for the run: ") + std::strerror(errno);
            return outcome;
        }
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(kWallSecondsLimit)) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            outcome.output = ReadAll(outPath);
            outcome.seconds = kWallSecondsLimit;
            return outcome;  // not finished: a hang
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // CPU time: the rlimit ends a run past its bound with SIGXCPU.
    outcome.seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    outcome.megabytes = usage.ru_maxrss / 1024;
    outcome.output = ReadAll(outPath);
    if (WIFEXITED(status)) {
        outcome.finished = true;
        outcome.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
    }
    return outcome;
}

}  // namespace

int main(int argc, char** argv)
{
    std::map<std::string, std::string> tools;
    for (int k = 1; k < argc; ++k) {
        const char* equals = std::strchr(argv[k], '=');
        if (equals == nullptr) {
            std::fprintf(stderr, "usage: hostile_files_test TOOL=PATH...\n");
            return 2;
        }
        tools[std::string(argv[k], static_cast<size_t>(equals - argv[k]))] = equals + 1;
    }
    char folder[] = "/tmp/hostile-files-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        std::perror("mkdtemp");
        return 2;
    }
    // The cache-file rows load against a copy of the description folder.
    if (auto found = tools.find("crafted-caches"); found != tools.end())
        gCraftedCaches = found->second;
    if (auto found = tools.find("cache-db"); found != tools.end()) {
        std::error_code error;
        std::filesystem::create_directories(std::string(folder) + "/XMLData/Settings", error);
        std::filesystem::copy(found->second + "/Printers", std::string(folder) + "/XMLData/Printers",
                              std::filesystem::copy_options::recursive, error);
        if (error) {
            std::fprintf(stderr, "cannot copy %s: %s\n", found->second.c_str(), error.message().c_str());
            return 2;
        }
    }
    int passed = 0, failed = 0;
    for (const Row& row : RowTable::All()) {
        std::string problem;
        Outcome outcome;
        const std::string file = std::string(folder) + "/" + row.file;
        auto tool = tools.find(row.tool);
        if (tool == tools.end()) {
            problem = std::string("no program given for ") + row.tool;
        } else {
            if (!row.file.empty()) {
                std::ofstream out(file, std::ios::binary | std::ios::trunc);
                const std::string bytes = row.make();
                out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            }
            std::vector<std::string> args, env;
            for (std::string a : row.args) {
                if (a == "{}")
                    a = file;
                if (a == "{dir}")
                    a = folder;  // the folder that holds the crafted file
                if (const size_t at = a.find("{data}"); at != std::string::npos)
                    a.replace(at, 6, tools["hostile-data"]);
                args.push_back(a);
            }
            for (std::string e : row.env) {
                if (const size_t at = e.find("{}"); at != std::string::npos)
                    e.replace(at, 2, file);
                if (const size_t at = e.find("{data}"); at != std::string::npos)
                    e.replace(at, 6, tools["hostile-data"]);
                env.push_back(e);
            }
            outcome = Run(tool->second, args, env, std::string(folder) + "/output");
            if (!row.file.empty())
                std::remove(file.c_str());
            if (!outcome.failure.empty())
                problem = outcome.failure;
            else if (!outcome.finished && outcome.signal == 0)
                problem = "did not finish within " + std::to_string(kWallSecondsLimit) + " s";
            else if (!outcome.finished)
                problem = std::string("ended by signal ") + strsignal(outcome.signal);
            else if (outcome.status != row.status)
                problem = "exit status " + std::to_string(outcome.status) + " instead of " + std::to_string(row.status);
            else if (outcome.output.find(row.fragment) == std::string::npos)
                problem = std::string("no \"") + row.fragment + "\" in what it printed";
            else if (outcome.output.find("bad_alloc") != std::string::npos)
                problem = "\"bad_alloc\" in what it printed";
            else if (outcome.megabytes > kMegabytesLimit)
                problem = "took " + std::to_string(outcome.megabytes) + " MB";
        }
        std::printf("%s: %s (%.2f s of CPU, %ld MB)\n", problem.empty() ? "ok" : "FAIL", row.name, outcome.seconds,
                    outcome.megabytes);
        if (!problem.empty()) {
            std::string shown = outcome.output.substr(0, 400);
            std::printf("  %s\n  output: %s\n", problem.c_str(), shown.c_str());
            ++failed;
        } else {
            ++passed;
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
