// The hand-over record: a line per number field, and each text as its length
// on a line followed by its bytes and a newline, always in the same order.
#include <rasterjob/StartedRasterizer.h>

#include <cerrno>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <signal.h>
#include <unistd.h>

namespace {

// The names in record order. The writer's and the reader's arrays of texts must follow the same
// order, since the static_asserts compare only the counts.
constexpr char const* kRecordTexts[] = {"data", "master", "mastertext", "ppd", "ppdtext", "launch", "ring"};
constexpr std::size_t kRecordTextCount = sizeof kRecordTexts / sizeof kRecordTexts[0];

// The size counts bytes, so a text may itself hold newlines: name "data" with text "/a b" becomes
// "data 4", then "/a b" and a newline.
void PutRecordText(std::string& out, char const* name, std::string const& text)
{
    out += name;
    out += ' ';
    out += std::to_string(text.size());
    out += '\n';
    out += text;
    out += '\n';
}

// Reads the record front to back; at_ is the first byte not yet taken. It keeps a reference, so
// the bytes must outlive the reader.
class RecordReader {
public:
    explicit RecordReader(std::string const& bytes) : bytes_(bytes) {}

    // "NAME VALUE...\n" or "NAME\n": the values' text.
    std::optional<std::string> Line(char const* name)
    {
        std::size_t const end = bytes_.find('\n', at_);
        std::size_t const length = std::strlen(name);
        // The length test comes before the compare, so a line shorter than the name cannot match
        // by running into the next line.
        if (end == std::string::npos || end < at_ + length || bytes_.compare(at_, length, name) != 0)
            return std::nullopt;
        std::string value;
        if (end > at_ + length) {
            if (bytes_[at_ + length] != ' ')
                return std::nullopt;
            value = bytes_.substr(at_ + length + 1, end - at_ - length - 1);
        }
        at_ = end + 1;
        return value;
    }

    std::optional<std::string> Text(char const* name)
    {
        std::optional<std::string> const size = Line(name);
        std::size_t length = 0;
        // The length is held against the bytes left before it is subtracted, so the unsigned
        // difference cannot wrap. One more byte must remain for the closing newline.
        if (!size || !Number(*size, length) || length > bytes_.size() - at_ || bytes_.size() - at_ - length < 1 ||
            bytes_[at_ + length] != '\n')
            return std::nullopt;
        std::string text = bytes_.substr(at_, length);
        at_ += length + 1;
        return text;
    }

    bool AtEnd() const { return at_ == bytes_.size(); }

    // The whole text must be the number: "5x", " 5", "+5", an empty text and a value too large for
    // the type all fail.
    template <typename Value>
    static bool Number(std::string const& text, Value& value)
    {
        char const* const first = text.data();
        char const* const last = first + text.size();
        auto const [end, error] = std::from_chars(first, last, value);
        return error == std::errc() && end == last && !text.empty();
    }

private:
    std::string const& bytes_;
    std::size_t at_ = 0;
};

}  // namespace

std::string WriteStartedRasterizer(StartedRasterizer const& started)
{
    // Signals 2 and 15 give "held 2 15"; with none the line is just "held", which the reader takes
    // as an empty list.
    std::string out = "pid " + std::to_string(started.pid) + "\nerror " + std::to_string(started.errorFd) + "\nheld";
    for (int signal : started.heldSignals)
        out += " " + std::to_string(signal);
    out += '\n';
    std::string const* const texts[] = {&started.dataFile,       &started.masterPPDPath, &started.masterPPDText,
                                        &started.jobPPDPath,     &started.jobPPDText,    &started.launch,
                                        &started.ringAtScheduler};
    static_assert(sizeof texts / sizeof texts[0] == kRecordTextCount);
    for (std::size_t i = 0; i < kRecordTextCount; ++i)
        PutRecordText(out, kRecordTexts[i], *texts[i]);
    return out;
}

// Takes the fields in the order they were written. The first one that does not fit sets the error
// and ends the parse, so a half-filled result is not returned.
std::optional<StartedRasterizer> ParseStartedRasterizer(std::string const& bytes, std::string& error)
{
    RecordReader reader(bytes);
    StartedRasterizer started;
    std::optional<std::string> const pid = reader.Line("pid");
    std::optional<std::string> const errorFd = reader.Line("error");
    // Process numbers up to 1 are refused, because kill treats zero and negative ones as groups.
    // Descriptors 0 to 2 are the standard streams and cannot be the error descriptor.
    if (!pid || !RecordReader::Number(*pid, started.pid) || started.pid <= 1 || !errorFd ||
        !RecordReader::Number(*errorFd, started.errorFd) || started.errorFd < 3) {
        error = "no rasterizer process or error descriptor";
        return std::nullopt;
    }
    std::optional<std::string> const held = reader.Line("held");
    if (!held) {
        error = "no held signals";
        return std::nullopt;
    }
    for (std::size_t at = 0; at < held->size();) {
        // With "2 15" the pieces are 0 to 1 and 2 to 4; the last search finds no space, so the end
        // is the size, and at becomes 5, which ends the loop. Two spaces in a row make an empty
        // piece, which is no number.
        std::size_t const end = std::min(held->find(' ', at), held->size());
        int signal = 0;
        // The count is tested before the push, so eight signals are accepted and a ninth fails.
        if (!RecordReader::Number(held->substr(at, end - at), signal) || signal <= 0 || signal >= NSIG ||
            started.heldSignals.size() >= 8) {
            error = "a held signal is no signal";
            return std::nullopt;
        }
        started.heldSignals.push_back(signal);
        at = end + 1;
    }
    std::string* const texts[] = {&started.dataFile,       &started.masterPPDPath, &started.masterPPDText,
                                  &started.jobPPDPath,     &started.jobPPDText,    &started.launch,
                                  &started.ringAtScheduler};
    static_assert(sizeof texts / sizeof texts[0] == kRecordTextCount);
    for (std::size_t i = 0; i < kRecordTextCount; ++i) {
        std::optional<std::string> text = reader.Text(kRecordTexts[i]);
        if (!text) {
            error = std::string("no ") + kRecordTexts[i];
            return std::nullopt;
        }
        *texts[i] = std::move(*text);
    }
    // Bytes after the last text fail the record too, and so does an empty data file or launch
    // text. Other texts may be empty.
    if (!reader.AtEnd() || started.dataFile.empty() || started.launch.empty()) {
        error = "not one whole record";
        return std::nullopt;
    }
    if (started.masterPPDText.size() > kMaxStartedRasterizerPPDBytes ||
        started.jobPPDText.size() > kMaxStartedRasterizerPPDBytes) {
        error = "a PPD is too large";
        return std::nullopt;
    }
    if (!started.masterPPDText.empty() && started.masterPPDPath.empty()) {
        error = "the queue's PPD bytes without its path";
        return std::nullopt;
    }
    return started;
}

// Starts from the beginning wherever the descriptor stands, so it must be seekable: a pipe fails
// here. The descriptor is left open for the caller.
std::optional<StartedRasterizer> ReadStartedRasterizer(int fd, std::string& error)
{
    std::string bytes;
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        error = std::string("the record cannot be read: ") + std::strerror(errno);
        return std::nullopt;
    }
    char piece[64 << 10];
    for (;;) {
        ssize_t const got = ::read(fd, piece, sizeof piece);
        // An interrupted read has taken nothing, so it is simply tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = std::string("the record cannot be read: ") + std::strerror(errno);
            return std::nullopt;
        }
        if (got == 0)
            break;
        bytes.append(piece, static_cast<std::size_t>(got));
        // Tested after each piece, so the buffer grows past the limit by at most one piece before
        // the read is given up.
        if (bytes.size() > kMaxStartedRasterizerBytes) {
            error = "the record is too large";
            return std::nullopt;
        }
    }
    return ParseStartedRasterizer(bytes, error);
}
