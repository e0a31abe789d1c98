/*
 * Holds the variables that the CUPS scheduler hands to a filter, read from the process environment
 * into one shared object. The constructor settles the character set first, because later reads
 * decode with it and the output functions encode with it again. The values go out either as an
 * array for a child process or back into this process with setenv. The object also finds the
 * queue's PPD on first request and keeps it: from text handed over by the caller, else through a
 * registered libcups reader, else from the named file.
 */
#include <frontend/ACUPSEnvironment.h>
#include <frontend/ACUPSLogStream.h>
#include <frontend/FilterVariables.h>
#include <frontend/PPDBytes.h>

#include <queueppd/QueuePPD.h>

#include <trvutils/AQVException.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

using trvutils::AQVBadParameterException;
using trvutils::AQVException;
using trvutils::AQVNotFoundException;
using trvutils::AQVNotReadyException;
using trvutils::AQVString;

namespace {

AQVString Decode(char const* bytes, unsigned int encoding)
{
    try {
        return AQVString(bytes, encoding);
    } catch (std::exception const&) {
        return AQVString();  // bytes that are no text in the encoding read as unset
    }
}

// Gives an empty string when the link cannot be resolved, so the process path then simply stays
// unset.
AQVString ExecutablePath()
{
    char path[PATH_MAX];
    if (::realpath("/proc/self/exe", path) == nullptr)
        return AQVString();
    return AQVString(path);
}

// The scheduler's port where the filter environment names none, as the
// scheduler's library gives it: the port of a "host:port" in CUPS_SERVER,
// else the "ipp" service's, else 631.
long DefaultIPPPort()
{
    char const* const server = std::getenv("CUPS_SERVER");
    if (server != nullptr && *server != '/') {
        // The last colon counts as a port separator only behind a closing bracket. "[::1]" has its
        // last colon inside the brackets and names no port, while "[::1]:8631" gives 8631. Text
        // after the digits is ignored.
        std::string const text(server);
        std::size_t const bracket = text.rfind(']');
        std::size_t const colon = text.rfind(':');
        if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
            long const port = ToInteger(text.c_str() + colon + 1, 0);
            if (port > 0)
                return port;
        }
    }
    // The services database keeps the port in network byte order, hence the conversion.
    if (servent const* const service = ::getservbyname("ipp", nullptr))
        return ntohs(static_cast<std::uint16_t>(service->s_port));
    return 631;
}

bool IsSetAndNotEmpty(char const* name)
{
    char const* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

// The environment is read once, at the first call. Variables changed afterwards do not reach the
// stored fields, though Read still looks at the live environment.
ACUPSEnvironment& ACUPSEnvironment::Instance()
{
    static ACUPSEnvironment shared;
    return shared;
}

AQVString ACUPSEnvironment::Read(char const* name) const
{
    char const* value = std::getenv(name);
    if (value == nullptr)
        return AQVString();
    // One leading '=' is dropped, so "=abc" reads as "abc".
    if (*value == '=')
        ++value;
    return Decode(value, encoding_);
}

ACUPSEnvironment::ACUPSEnvironment() : encoding_(kCFStringEncodingUTF8)
{
    // Must come before the other reads: Read decodes with encoding_, which is UTF-8 until this
    // call changes it. CHARSET itself is therefore decoded as UTF-8.
    SetEncodingFromName(Read("CHARSET"));
    masterPPDPath_ = Read("PPD");
    serverRoot_ = Read("CUPS_SERVERROOT");
    tempDir_ = Read("TMPDIR");
    dataDir_ = Read("CUPS_DATADIR");
    fontPath_ = Read("CUPS_FONTPATH");
    // The scheduler of CUPS 2 no longer sets a font path; CUPS 1 set the
    // fonts folder of its data folder.
    if (fontPath_.IsEmpty() && !dataDir_.IsEmpty())
        fontPath_ = dataDir_ + AQVString("/fonts");
    serverName_ = Read("CUPS_SERVER");
    // An unset or non-numeric IPP_PORT gives the default port, which is worked out in either case
    // because it is an argument.
    ippPort_ = ToInteger(Read("IPP_PORT"), encoding_, DefaultIPPPort());
    contentType_ = Read("CONTENT_TYPE");
    queueName_ = Read("PRINTER");
    class_ = Read("CLASS");
    deviceURI_ = Read("DEVICE_URI");
    classification_ = Read("CLASSIFICATION");
    processPath_ = Read("CFProcessPath");
    // The constructor falls back to this program's own path; a filter later replaces it in its own
    // copy with the path of the program it starts.
    if (processPath_.IsEmpty())
        processPath_ = ExecutablePath();
    SetSoftware(Read("SOFTWARE"));
    language_ = Read("APPLE_LANGUAGE");
    if (language_.IsEmpty())
        language_ = Read("LANG");
}

// Copies the variables but none of the PPD state, neither the view nor the handed text. A copy
// that is asked for the PPD has to find it again.
ACUPSEnvironment::ACUPSEnvironment(ACUPSEnvironment const& other)
    : encoding_(other.encoding_),
      language_(other.language_),
      masterPPDPath_(other.masterPPDPath_),
      serverRoot_(other.serverRoot_),
      tempDir_(other.tempDir_),
      dataDir_(other.dataDir_),
      fontPath_(other.fontPath_),
      serverName_(other.serverName_),
      ippPort_(other.ippPort_),
      contentType_(other.contentType_),
      queueName_(other.queueName_),
      class_(other.class_),
      deviceURI_(other.deviceURI_),
      classification_(other.classification_),
      processPath_(other.processPath_),
      software_(other.software_),
      cupsVersion_(other.cupsVersion_)
{
}

// The parameter is already a copy, so an allocation that fails does so before this object changes.
// The old contents end with the parameter, including a PPD view that GetQueuePPDView gave out by
// reference.
ACUPSEnvironment& ACUPSEnvironment::operator=(ACUPSEnvironment other) noexcept
{
    Swap(other);
    return *this;
}

ACUPSEnvironment::~ACUPSEnvironment() = default;

// Assignment works through this function alone, so a new member has to be added here, and to the
// copy constructor if copies are to carry it.
void ACUPSEnvironment::Swap(ACUPSEnvironment& other) noexcept
{
    std::swap(encoding_, other.encoding_);
    std::swap(ppd_, other.ppd_);
    std::swap(queuePPDView_, other.queuePPDView_);
    std::swap(queuePPDViewText_, other.queuePPDViewText_);
    ppdText_.swap(other.ppdText_);
    std::swap(ppdFromFile_, other.ppdFromFile_);
    ppdReadPath_.swap(other.ppdReadPath_);
    handedPPDPath_.swap(other.handedPPDPath_);
    handedPPDText_.swap(other.handedPPDText_);
    std::swap(tookHandedPPD_, other.tookHandedPPD_);
    language_.Swap(other.language_);
    masterPPDPath_.Swap(other.masterPPDPath_);
    serverRoot_.Swap(other.serverRoot_);
    tempDir_.Swap(other.tempDir_);
    dataDir_.Swap(other.dataDir_);
    fontPath_.Swap(other.fontPath_);
    serverName_.Swap(other.serverName_);
    std::swap(ippPort_, other.ippPort_);
    contentType_.Swap(other.contentType_);
    queueName_.Swap(other.queueName_);
    class_.Swap(other.class_);
    deviceURI_.Swap(other.deviceURI_);
    classification_.Swap(other.classification_);
    processPath_.Swap(other.processPath_);
    software_.Swap(other.software_);
    std::swap(cupsVersion_, other.cupsVersion_);
}

// Keeps the text and the version number parsed from it in step; set the software through here.
void ACUPSEnvironment::SetSoftware(AQVString const& software)
{
    software_ = software;
    cupsVersion_ = ParseCUPSVersion(software_);
}

// Packs the version into one hexadecimal digit per part: "CUPS/2.3.4" gives 0x234 and "CUPS/2.4"
// gives 0x240, as parts not found stay 0. Text that is empty, cannot be converted or does not
// match up to the first number counts as 0x120.
unsigned short ACUPSEnvironment::ParseCUPSVersion(AQVString const& software)
{
    if (software.IsEmpty())
        return 0x120;
    int major = 0, minor = 0, patch = 0;
    char separator1 = 0, separator2 = 0;
    char const* text = nullptr;
    try {
        text = software.GetUTF8String();
    } catch (std::exception const&) {
        return 0x120;
    }
    if (text == nullptr || std::sscanf(text, "CUPS/%d%c%d%c%d", &major, &separator1, &minor, &separator2, &patch) < 1)
        return 0x120;
    return static_cast<unsigned short>(((major & 0xF) << 8) | ((minor & 0xF) << 4) | (patch & 0xF));
}

// An empty or unknown name leaves the present encoding in place.
void ACUPSEnvironment::SetEncodingFromName(AQVString const& name)
{
    if (name.IsEmpty())
        return;
    CFStringEncoding encoding = CFStringConvertIANACharSetNameToEncoding(name.GetCFString());
    if (encoding != kCFStringEncodingInvalidId)
        encoding_ = encoding;
}

AQVString ACUPSEnvironment::GetCharsetName() const
{
    return AQVString(CFStringConvertEncodingToIANACharSetName(encoding_));
}

// Throws for the first missing entry in the order of the table. Class, classification, process
// path, software and port are not checked, so they may be empty without stopping an export.
void ACUPSEnvironment::Validate() const
{
    struct Check {
        bool missing;
        char const* message;
    } const checks[] = {
        {encoding_ == kCFStringEncodingInvalidId, "invalid Encoding set"},
        {language_.IsEmpty(), "no Language set"},
        {masterPPDPath_.IsEmpty(), "no Master PPD URL set"},
        {serverRoot_.IsEmpty(), "no CUPS Root Dir URL set"},
        {tempDir_.IsEmpty(), "no CUPS Temp Dir URL set"},
        {dataDir_.IsEmpty(), "no CUPS Data Dir URL set"},
        {fontPath_.IsEmpty(), "no CUPS Font Dir URL set"},
        {serverName_.IsEmpty(), "no CUPS Server Host Name set"},
        {contentType_.IsEmpty(), "no Content Type set"},
        {queueName_.IsEmpty(), "no Queue Name set"},
        {deviceURI_.IsEmpty(), "no Device URI set"},
    };
    for (Check const& check : checks) {
        if (check.missing)
            throw AQVNotReadyException(check.message);
    }
}

// Only stores the pair. The text is used later if the PPD variable names exactly this path, and is
// dropped otherwise.
void ACUPSEnvironment::TakePPDFileText(std::string path, std::string text)
{
    handedPPDPath_ = std::move(path);
    handedPPDText_ = std::move(text);
}

// Encodes the path back to bytes for comparing and opening. A path that cannot be encoded comes
// back empty, which the callers treat as not named.
std::string ACUPSEnvironment::NamedPPDPath() const
{
    try {
        return masterPPDPath_.GetCString(encoding_);
    } catch (std::exception const&) {
        return {};
    }
}

// Moves the handed text into ppdText_ when its path equals the named one. The handed pair is
// cleared in either case, so a mismatch is not tried again. Later calls still return true as long
// as the named path is the one taken, because tookHandedPPD_ and ppdReadPath_ remember it.
bool ACUPSEnvironment::TakeHandedPPDText(std::string const& named)
{
    if (!named.empty() && named == handedPPDPath_) {
        ppdText_ = std::move(handedPPDText_);
        tookHandedPPD_ = true;
        ppdFromFile_ = true;
        ppdReadPath_ = named;
    }
    handedPPDPath_.clear();
    handedPPDText_ = std::string();
    return tookHandedPPD_ && !named.empty() && named == ppdReadPath_;
}

// Where ppd_ is already open and did not come from handed text, the handed text is left alone and
// null is returned, so that the two sources do not mix.
std::string const* ACUPSEnvironment::GetHandedPPDText()
{
    return ppd_ && !tookHandedPPD_ ? nullptr : TakeHandedPPDText(NamedPPDPath()) ? &ppdText_ : nullptr;
}

namespace {

// Null in a program that registers no reader; GetQueuePPDView then parses the file itself.
ACUPSEnvironment::LibcupsReader libcupsReader = nullptr;

}  // namespace

// Has to be called before the first GetQueuePPDView to have an effect on it, since a view once
// built is kept.
void ACUPSEnvironment::SetLibcupsReader(LibcupsReader reader)
{
    libcupsReader = reader;
}

// Builds the view once and returns the same object afterwards. Handed text that does not parse is
// no error yet: the reason is logged and the next source is tried. With a reader registered, its
// answer is final, and a null view throws instead of going on to the file.
PPDView const& ACUPSEnvironment::GetQueuePPDView()
{
    if (queuePPDView_)
        return *queuePPDView_;
    std::string why;
    if (std::string const* text = GetHandedPPDText()) {
        if (std::optional<QueuePPD> read = QueuePPD::Read(*text, why)) {
            queuePPDView_ = std::make_unique<QueuePPD>(std::move(*read));
            queuePPDViewText_ = text;
            return *queuePPDView_;
        }
        ACUPSLogStream(lkDebug) << "The queue's PPD is read with libcups: " << why << std::endl;
    }
    if (libcupsReader != nullptr) {
        queuePPDView_ = libcupsReader(*this);
        if (!queuePPDView_)
            throw AQVNotFoundException("The queue has no PPD");
        queuePPDViewText_ = GetPPDFileText();
        return *queuePPDView_;
    }
    // A program without libcups reads the file itself.
    std::string const named = masterPPDPath_.IsEmpty() ? std::string() : NamedPPDPath();
    if (named.empty())
        throw AQVNotFoundException("The queue's PPD is not named (PPD)");
    // The bytes go into the member, not a local, because queuePPDViewText_ points at them for as
    // long as the view is kept.
    if (!ReadPPDBytes(named, ppdText_))
        throw AQVNotFoundException(("The queue's PPD \"" + named + "\" cannot be read").c_str());
    std::optional<QueuePPD> read = QueuePPD::Read(ppdText_, why);
    if (!read)
        throw AQVNotFoundException(("The queue's PPD \"" + named + "\" is not read: " + why).c_str());
    ppdFromFile_ = true;
    ppdReadPath_ = named;
    queuePPDView_ = std::make_unique<QueuePPD>(std::move(*read));
    queuePPDViewText_ = &ppdText_;
    return *queuePPDView_;
}

namespace {

struct Item {
    char const* name;
    AQVString value;
};

}  // namespace

// Throws through Validate before anything is built. The fixed items are added even when empty,
// while the further variables are read live from the process and skipped when unset or empty.
AStringArray ACUPSEnvironment::CreateEnvironmentArray(bool withFurtherVariables) const
{
    Validate();
    AStringArray array(100);
    Item const items[] = {
        {"CHARSET", GetCharsetName()},
        {"PPD", masterPPDPath_},
        {"CUPS_SERVERROOT", serverRoot_},
        {"TMPDIR", tempDir_},
        {"CUPS_DATADIR", dataDir_},
        {"CUPS_FONTPATH", fontPath_},
        {"CUPS_SERVER", serverName_},
        {"IPP_PORT", ToText(ippPort_)},
        {"CONTENT_TYPE", contentType_},
        {"PRINTER", queueName_},
        {"CLASS", class_},
        {"DEVICE_URI", deviceURI_},
        {"CLASSIFICATION", classification_},
        {"CFProcessPath", processPath_},
        {"SOFTWARE", software_},
        {IsSetAndNotEmpty("APPLE_LANGUAGE") ? "APPLE_LANGUAGE" : "LANG", language_},
    };
    // Values are encoded in the same character set that the CHARSET entry announces, so the
    // receiver can decode them.
    for (Item const& item : items) {
        std::string entry = item.name;
        entry += '=';
        entry += item.value.GetCString(encoding_);
        array.Append(entry.c_str());
    }
    if (withFurtherVariables) {
        for (char const* name : kFilterFurtherVariables) {
            AQVString value = Read(name);
            if (value.IsEmpty())
                continue;
            std::string entry = name;
            entry += '=';
            entry += value.GetCString(encoding_);
            array.Append(entry.c_str());
        }
    }
    return array;
}

// Leaves out the further variables, as those are read from this very process. If setenv fails, the
// entries before it are already set.
void ACUPSEnvironment::ExportToProcess() const
{
    AStringArray entries = CreateEnvironmentArray(false);
    for (std::size_t i = 0; i < entries.GetCount(); ++i) {
        std::string entry = entries[i];
        // Splits at the first '=' only, so a value such as a URI with "?a=b" stays whole.
        std::size_t equals = entry.find('=');
        if (::setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1) != 0)
            throw AQVException(static_cast<trvutils::TamselError>(-108), "Not enough memory", 0, nullptr);
    }
}

void ACUPSEnvironment::Unset(unsigned int encoding, AQVString const& name)
{
    ::unsetenv(name.GetCString(encoding));
}

// Reads leading decimal digits: "631x" gives 631, while null, empty or "x" gives the fallback.
long ToInteger(char const* text, long fallback)
{
    if (text == nullptr || *text == '\0')
        return fallback;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    return end == text ? fallback : value;
}

long ToInteger(AQVString const& text, unsigned int encoding, long fallback)
{
    if (text.IsEmpty())
        return fallback;
    return ToInteger(text.GetCString(encoding), fallback);
}

AQVString ToText(long number)
{
    return AQVString(std::to_string(number).c_str());
}

AQVString MaskURIPassword(AQVString const& uri)
{
    std::string text;
    try {
        text = uri.GetUTF8String();
    } catch (std::exception const&) {
        return uri;
    }
    std::size_t scheme = text.find("://");
    if (scheme == std::string::npos)
        return uri;
    std::size_t start = scheme + 3;
    std::size_t authorityEnd = text.find_first_of("/?#", start);
    if (authorityEnd == std::string::npos)
        authorityEnd = text.size();
    // Searches backwards from the end of the authority: an '@' in the path does not count, and a
    // password that itself contains '@' is masked up to the last one.
    std::size_t at = text.rfind('@', authorityEnd - 1);
    if (at == std::string::npos || at < start)
        return uri;
    // In "user@host:631" the first colon lies behind the '@', so it starts a port and not a
    // password.
    std::size_t colon = text.find(':', start);
    if (colon == std::string::npos || colon > at)
        return uri;
    text.replace(colon + 1, at - colon - 1, "****");
    return AQVString(text.c_str());
}
