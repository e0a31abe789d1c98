#include <defaults/ADriverDefaultsPPDImpl.h>

#include <trvutils/UTF8Text.h>

#include <frontend/ACUPSEnvironment.h>
#include <frontend/PPDFile.h>

#include <cups/cups.h>
#include <cups/ppd.h>

#include <cerrno>
#include <cstring>
#include <exception>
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

// An attribute's name as the PPD functions look it up: its first 40 bytes,
// ASCII letters in either case alike.
std::string AttributeKey(std::string name)
{
    constexpr std::size_t kMaximumName = PPD_MAX_NAME - 1;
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
    cupsFreeOptions(pendingCount_, pending_);
}

bool ADriverDefaultsPPDImpl::Open(int mode)
{
    output_ = mode;
    attributes_.clear();
    ACUPSEnvironment& environment = ACUPSEnvironment::Instance();
    std::string const path = UTF8Text(environment.GetMasterPPDPath());
    if (path.empty())
        return false;
    // The PPD the job read of that file, or the bytes the start program
    // read of it, when there are: the file is not read again (and the
    // defaults are those of the PPD the job prints with).
    ppd_file_t* ppd = environment.GetPPDReadOf(path);
    if (ppd == nullptr && environment.GetHandedPPDText() != nullptr) {
        try {
            ppd = environment.GetPPD();
        } catch (std::exception const&) {
        }
    }
    PPDHandle own;
    if (ppd == nullptr) {
        own.reset(ppdOpenFile(path.c_str()));
        ppd = own.get();
    }
    if (ppd == nullptr)
        return false;
    for (int i = 0; i < ppd->num_attrs; ++i) {
        ppd_attr_t const* const attribute = ppd->attrs[i];
        attributes_.try_emplace(AttributeKey(attribute->name), attribute->value != nullptr ? attribute->value : "");
    }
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
