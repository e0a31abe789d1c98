/*
 * Turns printer events into status lines for CUPS on one descriptor: STATE lines that raise and
 * withdraw reasons, INFO, ERROR and WARNING messages, PAGE counts and ATTR attributes. ReportEvent
 * prefers STATE lines and falls back to a message line when CanReportReasons refuses them. The
 * reasons raised last stay in current_, with a reference held on them, so that the next event,
 * ReportRecovered or WithdrawRaisedReasons can take them back.
 */
#include <printerstatus/AStatusNotification.h>

#include <queueppd/JobOptionList.h>

#include <frontend/ACUPSEnvironment.h>

#include <trvutils/AQVException.h>
#include <trvutils/AUrl.h>

#include <CoreFoundation/CoreFoundation.h>

#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

using trvutils::AQVString;

namespace {

// A scheduler reads status lines into a buffer of a few kilobytes and cuts
// a longer line, making its tail a line of its own: longer lines are
// dropped instead.
constexpr std::size_t kMaxRawLine = 1023;

// The callers append a colon and the text, so type 4 gives "INFO: recoverable: text". Codes
// outside 1 to 5 throw, and ReportMessage calls this before its try block, so that exception
// reaches its caller.
char const* MessagePrefix(std::int32_t eventType)
{
    switch (eventType) {
    case 1:
    case 2:
    case 3:
        return "INFO";
    case 4:
        return "INFO: recoverable";
    case 5:
        return "ERROR";
    default:
        throw trvutils::AQVInternalException("Illegal event code");
    }
}

// The whole string as UTF-8, zero bytes included.
std::string ToUTF8(AQVString const& text)
{
    CFStringRef const string = text.GetCFString();
    if (string == nullptr)
        return std::string();
    CFIndex const length = CFStringGetLength(string);
    CFIndex bytes = 0;
    // This pass has no buffer and just counts the bytes; the second fills a string of that size.
    // What UTF-8 cannot hold, such as a lone surrogate, becomes '?'.
    CFStringGetBytes(string, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false, nullptr, 0, &bytes);
    std::string out(static_cast<std::size_t>(bytes), '\0');
    CFStringGetBytes(string, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false,
                     reinterpret_cast<UInt8*>(out.data()), bytes, &bytes);
    out.resize(static_cast<std::size_t>(bytes));
    return out;
}

bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

// A message line's text keeps to its one line: control characters become
// blanks.
std::string OneLine(std::string text)
{
    for (char& c : text)
        if (IsControl(static_cast<unsigned char>(c)))
            c = ' ';
    return text;
}

bool IsSendable(IIPPReason* reason)
{
    return reason != nullptr && reason->ShouldBeSent();
}

trvutils::ABundle BundleOfProcess(AQVString const& processPath)
{
    // The executable lies in X.bundle/Contents/MacOS/.
    std::string path = ToUTF8(processPath);
    // Three cuts take /a/X.bundle/Contents/MacOS/tool to /a/X.bundle. A shorter path such as
    // /a/b/c gets down to /a, whose slash is at 0, and gives an empty bundle.
    for (int i = 0; i < 3; ++i) {
        std::size_t const slash = path.rfind('/');
        if (slash == std::string::npos || slash == 0)
            return trvutils::ABundle();
        path.erase(slash);
    }
    return trvutils::ABundle(trvutils::AUrl(AQVString(path.c_str()), true, kCFURLPOSIXPathStyle));
}

}  // namespace

// A null ppd selects the queue's own PPD view. Either way just the pointer is kept, so the view
// must outlive the notification.
AStatusNotification::Environment AStatusNotification::JobEnvironment(PPDView const* ppd)
{
    ACUPSEnvironment& cups = ACUPSEnvironment::Instance();
    Environment environment;
    environment.cupsVersion = cups.GetCUPSVersion();
    environment.ppd = ppd != nullptr ? ppd : &cups.GetQueuePPDView();
    environment.language = ReasonLanguage();
    if (!cups.GetProcessPath().IsEmpty())
        environment.bundle = BundleOfProcess(cups.GetProcessPath());
    return environment;
}

AStatusNotification::AStatusNotification(int descriptor) : AStatusNotification(descriptor, JobEnvironment()) {}

AStatusNotification::AStatusNotification(int descriptor, Environment environment)
    : descriptor_(descriptor), environment_(std::move(environment))
{
}

AStatusNotification::~AStatusNotification()
{
    ReleaseCurrent();
}

void AStatusNotification::ReleaseCurrent()
{
    for (IIPPReason* reason : current_)
        if (reason != nullptr)
            reason->Release();
    current_.clear();
}

// Goes on after a short write from the first unsent byte, and retries a write that a signal
// interrupted.
void AStatusNotification::WriteAll(char const* data, std::size_t length)
{
    while (length > 0) {
        ssize_t const written = write(descriptor_, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;  // what the descriptor refuses is lost
        data += written;
        length -= static_cast<std::size_t>(written);
    }
}

// The descriptor is the job's status pipe, which the other filters and the
// backend write too: each line goes in one write, so that no line of
// theirs lands inside it (the pipe keeps a write of up to PIPE_BUF bytes
// whole).
void AStatusNotification::WriteState(char const* sign, IIPPReason* reason)
{
    std::string const line = sign + OneLine(ToUTF8(reason->GetKeyword())) + "\n";
    WriteAll(line.data(), line.size());
}

void AStatusNotification::WriteMessageLine(char const* prefix, std::string const& text)
{
    std::string const line = std::string(prefix) + ": " + OneLine(text) + "\n";
    WriteAll(line.data(), line.size());
}

void AStatusNotification::ClearReasons(ReasonList const& reasons)
{
    if (environment_.cupsVersion < 0x140)
        return;
    for (IIPPReason* reason : reasons)
        if (IsSendable(reason))
            WriteState("STATE: - ", reason);
    std::fflush(stderr);
}

// Unlike ReportRecovered this does not consult the PPD. Below the version limit no line is
// written, but the references are released all the same.
void AStatusNotification::WithdrawRaisedReasons()
{
    if (current_.empty())
        return;
    if (environment_.cupsVersion >= 0x140)
        for (IIPPReason* reason : current_)
            if (IsSendable(reason))
                WriteState("STATE: - ", reason);
    ReleaseCurrent();
    std::fflush(stderr);
}

void AStatusNotification::ReportRecovered(std::int32_t)
{
    if (CanReportReasons(current_)) {
        for (IIPPReason* reason : current_)
            if (IsSendable(reason))
                WriteState("STATE: - ", reason);
        ReleaseCurrent();
        return;
    }
    // Also reached with an empty current_, for which CanReportReasons is false: recovery from an
    // event that went out as a message line is told by a message line too.
    WriteMessageLine("WARNING: recovered", " ");
}

// The translated format reads the same arguments, so its conversions must match their types. A
// formatting failure is thrown and caught in here, and the message is dropped.
void AStatusNotification::ReportMessage(std::int32_t eventType, char const* format, ...)
{
    char const* const prefix = MessagePrefix(eventType);
    try {
        AQVString const localized = AQVString(format != nullptr ? format : "").Localize(environment_.bundle);
        std::string const pattern = ToUTF8(localized);
        va_list arguments;
        va_start(arguments, format);
        va_list copy;
        // Counting the length uses up an argument list, so it runs on a copy and leaves the
        // original for the real formatting.
        va_copy(copy, arguments);
        int const length = std::vsnprintf(nullptr, 0, pattern.c_str(), copy);
        va_end(copy);
        std::string text;
        if (length >= 0) {
            text.assign(static_cast<std::size_t>(length) + 1, '\0');
            std::vsnprintf(text.data(), text.size(), pattern.c_str(), arguments);
            text.resize(static_cast<std::size_t>(length));
        }
        va_end(arguments);
        if (length < 0)
            throw trvutils::AQVInternalException("Failed to create string from format");
        WriteMessageLine(prefix, text);
    } catch (trvutils::AQVException const&) {
    }
}

// Type 5 takes the message path even when it carries reasons, and current_ then stays as it was.
// On that path the localized arguments are joined without separators, and an empty result writes
// no line.
void AStatusNotification::ReportEvent(APrinterStatusInfo const& event)
{
    ReasonList const& reasons = event.GetIPPReasonList();
    if (event.GetEventType() != 5 && CanReportReasons(reasons)) {
        // Old reasons are withdrawn before new ones are raised: a reason in both lists gets "-"
        // and then "+", and so ends up raised. The other order would leave it withdrawn.
        for (IIPPReason* reason : current_)
            if (IsSendable(reason))
                WriteState("STATE: - ", reason);
        for (IIPPReason* reason : reasons)
            if (IsSendable(reason))
                WriteState("STATE: + ", reason);
        // The new references are taken before the old ones are given back; otherwise an object in
        // both lists could lose its last reference in between.
        for (IIPPReason* reason : reasons)
            reason->Retain();
        ReleaseCurrent();
        current_ = reasons;
        return;
    }
    char const* const prefix = MessagePrefix(event.GetEventType());
    std::string text;
    for (AQVString const& argument : event.GetMessageArguments())
        text += ToUTF8(argument.Localize(environment_.bundle));
    if (!text.empty())
        WriteMessageLine(prefix, text);
}

void AStatusNotification::ReportPage(unsigned long page, unsigned long copies)
{
    char line[64];
    int const length = std::snprintf(line, sizeof line, "PAGE: %lu %lu\n", page, copies);
    WriteAll(line, static_cast<std::size_t>(length));
}

void AStatusNotification::ReportProgress(unsigned long page, unsigned long percent)
{
    // The casts match the %d conversions, since variable arguments are not converted to suit the
    // format. Page 3 at 40 percent gives "INFO: Printing page 3, 40% complete..." when
    // untranslated.
    ReportMessage(2, "Printing page %d, %d%% complete...", static_cast<int>(page), static_cast<int>(percent));
    char line[64];
    int const length = std::snprintf(line, sizeof line, "ATTR: job-media-progress=%lu\n", percent);
    WriteAll(line, static_cast<std::size_t>(length));
}

// Keeps only ATTR lines whose options all have names starting with "marker-"; one other option, or
// none at all, drops the whole line. Of "ATTR: marker-levels=5", a line feed and "PAGE: 1 1", just
// the first line remains.
std::string AStatusNotification::SanitizeLevelReport(std::string const& text)
{
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Line feeds, carriage returns and zero bytes all end a line.
        std::size_t end = text.find_first_of(std::string("\n\r\0", 3), start);
        if (end == std::string::npos)
            end = text.size();
        std::string line;
        // Control characters go before the checks, so that these see the very bytes that would be
        // written.
        for (std::size_t i = start; i < end; ++i)
            if (!IsControl(static_cast<unsigned char>(text[i])))
                line += text[i];
        start = end + 1;
        std::size_t const first = line.find_first_not_of(' ');
        if (first == std::string::npos)
            continue;
        line.erase(0, first);
        if (line.size() > kMaxRawLine || line.compare(0, 5, "ATTR:") != 0)
            continue;
        JobOptionList const options(line.c_str() + 5);
        bool markersOnly = options.GetCount() > 0;
        for (JobOption const& option : options.GetOptions())
            markersOnly = markersOnly && option.name.compare(0, 7, "marker-") == 0;
        if (markersOnly)
            out += line + "\n";
    }
    return out;
}

void AStatusNotification::WriteRawText(AQVString const& text)
{
    std::string const lines = SanitizeLevelReport(ToUTF8(text));
    WriteAll(lines.data(), lines.size());
}

void AStatusNotification::SetBundle(trvutils::ABundle const& bundle)
{
    environment_.bundle = bundle;
}

trvutils::ABundle AStatusNotification::GetBundle() const
{
    return environment_.bundle;
}

// The answer covers the whole list: a single sendable, non-standard reason without a text in the
// PPD makes it false. Null, unsendable and standard entries need no text.
bool AStatusNotification::CanReportReasons(ReasonList const& reasons)
{
    if (reasons.empty() || environment_.cupsVersion < 0x130)
        return false;
    PPDView const* const ppd = environment_.ppd;
    if (ppd == nullptr)
        return false;
    if (char const* version = ppd->AttributeValue("cupsVersion", nullptr))
        if (std::strcmp(version, "1.4") < 0)
            return false;
    for (IIPPReason* reason : reasons) {
        if (!IsSendable(reason) || reason->IsStandard())
            continue;
        std::string const keyword = ToUTF8(reason->GetKeyword());
        // The PPD lookup takes a C string, which ends at the first zero byte and could match a
        // shorter keyword.
        if (keyword.empty() || keyword.find('\0') != std::string::npos)
            return false;
        if (!LocalizesReason(*ppd, environment_.language, keyword))
            return false;
    }
    return true;
}

std::string AStatusNotification::ReasonLanguage()
{
    // A null second argument reads the locale without changing it. A program that never set one
    // reads "C", and then the environment decides, the first non-empty variable winning.
    char const* name = std::setlocale(LC_MESSAGES, nullptr);
    if (name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0) {
        name = nullptr;
        for (char const* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            char const* const value = std::getenv(variable);
            if (value != nullptr && *value != '\0') {
                name = value;
                break;
            }
        }
    }
    if (name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0)
        return "C";
    std::string language(name);
    // "de_DE.UTF-8" becomes "de_DE". Without '.' or '@' the search gives npos, which min turns
    // into the size, so that erase removes nothing.
    language.erase(std::min(language.find_first_of(".@"), language.size()));
    return language.empty() ? "C" : language;
}

// For "de_DE" this tries de_DE.cupsIPPReason, de.cupsIPPReason and cupsIPPReason in turn; for "C"
// just the last.
bool AStatusNotification::LocalizesReason(PPDView const& ppd, std::string const& language, std::string const& keyword)
{
    static char const kName[] = "cupsIPPReason";
    // "ll_CC" first, then "ll", then the untranslated attribute.
    std::string const regional = language.substr(0, 5);
    std::string const plain = language.substr(0, 2);
    for (std::string const& prefix : {regional, plain}) {
        if (prefix.empty() || prefix == "C")
            continue;
        if (ppd.AttributeValue((prefix + "." + kName).c_str(), keyword.c_str()) != nullptr)
            return true;
    }
    return ppd.AttributeValue(kName, keyword.c_str()) != nullptr;
}
