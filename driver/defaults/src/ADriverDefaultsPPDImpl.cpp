#include <defaults/ADriverDefaultsPPDImpl.h>

#include <trvutils/UTF8Text.h>

#include <frontend/ACUPSEnvironment.h>
#include <frontend/PPDFile.h>

#include <cups/cups.h>
#include <cups/ppd.h>

#include <cerrno>
#include <cstring>
#include <string>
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

}  // namespace

ADriverDefaultsPPDImpl::~ADriverDefaultsPPDImpl()
{
    Commit();
    cupsFreeOptions(pendingCount_, pending_);
    if (ppd_ != nullptr)
        ppdClose(ppd_);
}

bool ADriverDefaultsPPDImpl::Open(int mode)
{
    output_ = mode;
    if (ppd_ != nullptr) {
        ppdClose(ppd_);
        ppd_ = nullptr;
    }
    ACUPSEnvironment const& environment = ACUPSEnvironment::Instance();
    std::string const path = UTF8Text(environment.GetMasterPPDPath());
    if (path.empty())
        return false;
    // The bytes the job read of the queue's PPD, when it has: the file is not
    // read again (and the defaults are those of the PPD the job prints with).
    std::string const* const read = environment.GetPPDFileTextOf(path);
    if (read != nullptr && !read->empty())
        ppd_ = ReadPPDText(*read).release();
    if (ppd_ == nullptr)
        ppd_ = ppdOpenFile(path.c_str());
    return ppd_ != nullptr;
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
    ppd_attr_t* attribute = ppd_ != nullptr ? ppdFindAttr(ppd_, name.c_str(), nullptr) : nullptr;
    if (attribute == nullptr)
        return false;
    std::string const text = attribute->value != nullptr ? attribute->value : "";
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
    for (int i = 0; i < pendingCount_; ++i)
        length += std::strlen(pending_[i].name) + std::strlen(pending_[i].value) + 4;
    return length;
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
    pendingCount_ = cupsAddOption(name.c_str(), text.c_str(), pendingCount_, &pending_);
    cache_[name] = text;
    return true;
}

bool ADriverDefaultsPPDImpl::Commit()
{
    if (pendingCount_ == 0)
        return true;
    std::string line = "PPD:";
    for (int i = 0; i < pendingCount_; ++i) {
        line += pending_[i].name;
        line += "=\"";
        line += pending_[i].value;
        line += "\" ";
    }
    line += "\n";
    if (!WriteAll(output_, line))
        return false;
    ::fsync(output_);  // a pipe to the scheduler cannot be synchronised
    cupsFreeOptions(pendingCount_, pending_);
    pendingCount_ = 0;
    pending_ = nullptr;
    return true;
}
