/*
 * Passes on what arrives at a pipe to a target descriptor, line by line on its own thread, and
 * keeps the reason of the latest error line. Started closes this object's copy of the write end;
 * until then the pipe cannot reach its end. Drain waits for that end, after which Reason has seen
 * all the output.
 */
#include <rasterjob/PreFilterErrorRelay.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// A line longer than this is passed on in pieces; its reason is cut.
constexpr std::size_t kMaxLine = 2048;
constexpr std::size_t kMaxReason = 300;

void WriteAll(int fd, char const* data, std::size_t size)
{
    // A write may take only part of the data, so the rest is tried again; on an error it is
    // dropped.
    while (size > 0) {
        ssize_t const put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}

}  // namespace

PreFilterErrorRelay::PreFilterErrorRelay(int target) : target_(target)
{
    int ends[2] = {-1, -1};
    // Without a pipe no thread starts and both ends stay closed.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (...) {
        ::close(readEnd_);
        ::close(writeEnd_);
        readEnd_ = writeEnd_ = -1;
    }
}

// Takes over a read end opened elsewhere and closes it even if the thread cannot start.
PreFilterErrorRelay::PreFilterErrorRelay(int target, int readEnd) : target_(target), readEnd_(readEnd)
{
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (...) {
        ::close(readEnd_);
        readEnd_ = -1;
    }
}

PreFilterErrorRelay::~PreFilterErrorRelay()
{
    // The order matters: closing the write end lets the reader finish, the drain gives it up to
    // two seconds, and the flag stops it if another process still holds the pipe. The read end is
    // closed only after the join, as the thread polls it.
    Started();
    Drain(2000);
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (readEnd_ >= 0)
        ::close(readEnd_);
}

void PreFilterErrorRelay::Started()
{
    if (writeEnd_ >= 0) {
        ::close(writeEnd_);
        writeEnd_ = -1;
    }
}

void PreFilterErrorRelay::Drain(int milliseconds)
{
    // With no thread done_ would stay false and the wait would run its full time.
    if (!thread_.joinable())
        return;
    std::unique_lock<std::mutex> hold(lock_);
    ended_.wait_for(hold, std::chrono::milliseconds(milliseconds), [this] { return done_; });
}

std::string PreFilterErrorRelay::Reason() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return reason_;
}

std::string PreFilterErrorRelay::ReasonOf(std::string const& line)
{
    static char const* const kPrefixes[] = {"poppler/error: ", "ERROR: "};
    for (char const* prefix : kPrefixes) {
        std::string const p(prefix);
        if (line.compare(0, p.size(), p) == 0) {
            std::string reason = line.substr(p.size());
            while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
                reason.pop_back();
            // Cut after trimming, so trailing blanks do not use up the limit.
            if (reason.size() > kMaxReason)
                reason.resize(kMaxReason);
            return reason;
        }
    }
    return {};
}

void PreFilterErrorRelay::Line(std::string const& line)
{
    WriteAll(target_, line.data(), line.size());
    std::string reason = ReasonOf(line);
    // Lines without a reason leave the earlier one standing.
    if (!reason.empty()) {
        std::lock_guard<std::mutex> hold(lock_);
        reason_ = std::move(reason);
    }
}

void PreFilterErrorRelay::Run()
{
    std::string line;
    char buffer[4096];
    while (!stop_) {
        pollfd wait = {readEnd_, POLLIN, 0};
        // The timeout lets the loop look at stop_ every 100 ms on a silent pipe.
        int const ready = ::poll(&wait, 1, 100);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        ssize_t const got = ::read(readEnd_, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; ++i) {
            line.push_back(buffer[i]);
            if (buffer[i] == '\n' || line.size() >= kMaxLine) {
                Line(line);
                line.clear();
            }
        }
    }
    // A last line without a line end is still passed on, with one added.
    if (!line.empty())
        Line(line + "\n");
    std::lock_guard<std::mutex> hold(lock_);
    done_ = true;
    ended_.notify_all();
}
