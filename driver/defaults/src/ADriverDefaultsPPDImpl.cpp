#include <defaults/ADriverDefaultsPPDImpl.h>

#include <trvutils/UTF8Text.h>

#include <frontend/ACUPSEnvironment.h>

#include <queueppd/PPDView.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <unistd.h>

using trvutils::AQVString;

namespace {

constexpr std::size_t kMaximumPair = 252;
constexpr std::size_t kMaximumPending = 1016;

bool IsKeyAccepted(std::string const& key)
{
    for (unsigned char const byte : key) {
        if (byte < 0x21 || byte > 0x7E || byte == '|' || byte == '/' || byte == '\\')
            return false;
    }
    return true;
}

// A backslash would start an escape in the scheduler's reading of the line.
bool IsValueAccepted(std::string const& value)
{
    return value.find_first_of("\r\n\"\\") == std::string::npos;
}

bool WriteAll(int fd, std::string const& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t const n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// An attribute's name as the PPD functions look it up: its first 40 bytes,
// ASCII letters in either case alike.
std::string AttributeKey(std::string name)
{
    constexpr std::size_t kMaximumName = 40;
    if (name.size() > kMaximumName)
        name.resize(kMaximumName);
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

}  // namespace

ADriverDefaultsPPDImpl::~ADriverDefaultsPPDImpl()
{
    Commit();
}

bool ADriverDefaultsPPDImpl::Open(int mode)
{
    output_ = mode;
    attributes_.clear();
    ACUPSEnvironment& environment = ACUPSEnvironment::Instance();
    std::string const path = UTF8Text(environment.GetMasterPPDPath());
    if (path.empty())
        return false;
    // The PPD the job reads (the bytes the start program read of it, or the
    // file read once for the job): the file is not read again, and the
    // defaults are those of the PPD the job prints with.
    PPDView const* ppd = nullptr;
    try {
        ppd = &environment.GetQueuePPDView();
    } catch (std::exception const&) {
        return false;
    }
    for (PPDAttributeView const& attribute : ppd->AttributeList())
        attributes_.try_emplace(AttributeKey(attribute.name), attribute.value);
    return true;
}

bool ADriverDefaultsPPDImpl::GetValue(AQVString const& key, AQVString& value)
{
    std::string const name = UTF8Text(key);
    auto const cached = cache_.find(name);
    if (cached != cache_.end()) {
        value = AQVString(cached->second.c_str());
        return true;
    }
    value = AQVString();
    auto const found = attributes_.find(AttributeKey(name));
    if (found == attributes_.end())
        return false;
    std::string const text = found->second;
    try {
        value = AQVString(text.c_str());
    } catch (...) {
        return false;  // not UTF-8
    }
    cache_[name] = text;
    return true;
}

std::size_t ADriverDefaultsPPDImpl::PendingLength() const
{
    std::size_t length = 0;
    for (auto const& [name, value] : pending_)
        length += name.size() + value.size() + 4;
    return length;
}

void ADriverDefaultsPPDImpl::AddPending(std::string const& name, std::string const& value)
{
    // The scheduler's library keeps a job's options so: sorted by name,
    // ASCII letters in either case alike, a name given again replacing the
    // value; the two names of the print quality replace each other.
    char const* const quality[] = {"cupsPrintQuality", "print-quality"};
    for (int i = 0; i < 2; ++i) {
        char const* const other = quality[1 - i];
        if (CompareNames(name.c_str(), quality[i]) == 0)
            std::erase_if(pending_, [other](auto const& pair) { return CompareNames(pair.first.c_str(), other) == 0; });
    }
    auto const at =
        std::lower_bound(pending_.begin(), pending_.end(), name, [](auto const& pair, std::string const& n) {
            return CompareNames(pair.first.c_str(), n.c_str()) < 0;
        });
    if (at != pending_.end() && CompareNames(at->first.c_str(), name.c_str()) == 0)
        at->second = value;
    else
        pending_.emplace(at, name, value);
}

bool ADriverDefaultsPPDImpl::SetValue(AQVString const& key, AQVString const& value)
{
    std::string const name = UTF8Text(key);
    std::string const text = UTF8Text(value);
    if (name.empty() || !IsKeyAccepted(name) || !IsValueAccepted(text))
        return false;
    std::size_t const size = name.size() + text.size();
    if (size > kMaximumPair)
        return false;
    if (size + PendingLength() > kMaximumPending && !Commit())
        return false;
    AddPending(name, text);
    cache_[name] = text;
    return true;
}

bool ADriverDefaultsPPDImpl::Commit()
{
    if (pending_.empty())
        return true;
    std::string line = "PPD:";
    for (auto const& [name, value] : pending_) {
        line += name;
        line += "=\"";
        line += value;
        line += "\" ";
    }
    line += "\n";
    if (!WriteAll(output_, line))
        return false;
    ::fsync(output_);  // a pipe to the scheduler cannot be synchronised
    pending_.clear();
    return true;
}
