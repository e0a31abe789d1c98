#include <frontend/ACUPSLogStream.h>

#include <cerrno>
#include <climits>
#include <mutex>
#include <vector>

#include <sys/uio.h>
#include <unistd.h>

namespace {

char const* const kPrefixes[] = {
    "ALERT: ",  "ATTR: ", "CRIT: ",  "DEBUG: ", "DEBUG2: ",  "EMERG: ",   "ERROR: ",   "INFO: ",
    "NOTICE: ", "PAGE: ", "PAGE: #", "STATE: ", "STATE: + ", "STATE: - ", "WARNING: ",
};

// Serialises the flushes of all streams of the process: a flush may take
// several system calls (more lines than one gather write takes, a pipe
// that accepts part of a write), and no other line may land between them.
std::mutex& WriteLock()
{
    static std::mutex lock;
    return lock;
}

// Writes every entry, continuing after short writes and interruptions;
// gives up on any other error.
void WriteAll(int descriptor, std::vector<iovec>& entries)
{
#ifdef IOV_MAX
    constexpr std::size_t kMaxEntries = IOV_MAX;
#else
    constexpr std::size_t kMaxEntries = 1024;
#endif
    std::size_t first = 0;
    while (first < entries.size()) {
        std::size_t count = entries.size() - first;
        if (count > kMaxEntries)
            count = kMaxEntries;
        ssize_t written = ::writev(descriptor, &entries[first], static_cast<int>(count));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        auto left = static_cast<std::size_t>(written);
        while (first < entries.size() && left >= entries[first].iov_len) {
            left -= entries[first].iov_len;
            ++first;
        }
        if (left > 0) {
            entries[first].iov_base = static_cast<char*>(entries[first].iov_base) + left;
            entries[first].iov_len -= left;
        }
    }
}

}  // namespace

char const* GetLogPrefix(int kind) noexcept
{
    auto index = static_cast<unsigned>(kind);
    return index < sizeof kPrefixes / sizeof kPrefixes[0] ? kPrefixes[index] : "";
}

ACUPSLogBuffer::ACUPSLogBuffer(std::string prefix, int descriptor, bool duplicate)
    : std::stringbuf(std::ios_base::in | std::ios_base::out),
      prefix_(std::move(prefix)),
      descriptor_(duplicate ? ::dup(descriptor) : descriptor),
      ownsDescriptor_(duplicate)
{
}

ACUPSLogBuffer::~ACUPSLogBuffer()
{
    if (ownsDescriptor_ && descriptor_ >= 0)
        ::close(descriptor_);
}

int ACUPSLogBuffer::sync()
{
    char* begin = pbase();
    char* end = pptr();
    if (begin != nullptr && end > begin) {
        std::vector<iovec> entries;
        entries.reserve(static_cast<std::size_t>(end - begin) < 64 ? 2 * static_cast<std::size_t>(end - begin) : 128);
        char* line = begin;
        while (line < end) {
            char* stop = line;
            while (stop < end && *stop != '\n')
                ++stop;
            if (stop < end)
                ++stop;  // the line feed belongs to the line
            entries.push_back({const_cast<char*>(prefix_.data()), prefix_.size()});
            entries.push_back({line, static_cast<std::size_t>(stop - line)});
            line = stop;
        }
        std::lock_guard<std::mutex> hold(WriteLock());
        WriteAll(descriptor_, entries);
    }
    // Empty again: the put area starts over.
    str(std::string());
    return 0;
}

ACUPSLogStream::ACUPSLogStream(int kind, int descriptor, bool duplicate)
    : std::ostream(nullptr), buffer_(GetLogPrefix(kind), descriptor, duplicate)
{
    rdbuf(&buffer_);
}

ACUPSLogStream::~ACUPSLogStream() = default;
