#include <rasterjob/APreFilters.h>

#include <rasterjob/AlarmCleanup.h>
#include <rasterjob/CustomDiameters.h>
#include <rasterjob/JobPPD.h>
#include <rasterjob/PreFilterOptions.h>

#include <frontend/ACUPSEnvironment.h>
#include <frontend/ACUPSLogStream.h>
#include <frontend/ACupsOptions.h>

#include <cups/cups.h>
#include <cups/file.h>
#include <cups/ppd.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <strings.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#ifndef TRV_IMAGER_PROGRAM
#define TRV_IMAGER_PROGRAM "/opt/Printers/Varnholt/cups/filters/pdftopdf.filter/Contents/MacOS/pdftopdf"
#endif

using trvutils::AQVString;

namespace {

char const kProfileOption[] = "TRVICCProfileId2";

// The job's choice of the profile option when the PPD offers it and it
// names a profile (not "None"); empty otherwise.
std::string ChosenProfile(ppd_file_t* ppd, char const* value)
{
    if (ppd == nullptr || value == nullptr || strcasecmp(value, "None") == 0)
        return {};
    ppd_option_t* const option = ppdFindOption(ppd, kProfileOption);
    ppd_choice_t* const choice = option != nullptr ? ppdFindChoice(option, value) : nullptr;
    return choice != nullptr ? choice->choice : "";
}

// The queue's PPD, opened once for the job: its text for the job's copy
// (empty when the file is larger than a PPD can be) and libcups's reading of
// the same open file.
struct QueuePPD {
    std::string text;
    std::unique_ptr<ppd_file_t, void (*)(ppd_file_t*)> ppd{nullptr, [](ppd_file_t* p) { ppdClose(p); }};
};

QueuePPD ReadQueuePPD(std::string const& path)
{
    // A PPD is far smaller; a larger file is left to the program as it is.
    constexpr std::size_t kMaxPPDBytes = 16 << 20;
    QueuePPD queue;
    if (path.empty())
        return queue;
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return queue;
    // Read in pieces: the text grows only as large as the file (up to one
    // piece past the bound), not to the bound for every job.
    std::string text;
    char piece[64 << 10];
    for (;;) {
        ssize_t const got = ::read(fd, piece, sizeof piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got < 0)
                text.clear();
            break;
        }
        text.append(piece, static_cast<std::size_t>(got));
        if (text.size() > kMaxPPDBytes) {
            text.clear();
            break;
        }
    }
    queue.text = std::move(text);
    // libcups reads the same file from its start.
    cups_file_t* const file = ::lseek(fd, 0, SEEK_SET) == 0 ? cupsFileOpenFd(fd, "r") : nullptr;
    if (file == nullptr) {
        ::close(fd);
        queue.ppd.reset(ppdOpenFile(path.c_str()));
        return queue;
    }
    queue.ppd.reset(ppdOpen2(file));
    cupsFileClose(file);
    return queue;
}

}  // namespace

AQVString RasterizerProgramPath()
{
    char const* serverBin = std::getenv("CUPS_SERVERBIN");
    std::string path = serverBin != nullptr && *serverBin != '\0' ? serverBin : "/usr/lib/cups";
    path += "/filter/pdftoraster";
    return AQVString(path.c_str());
}

AQVString ImagerProgramPath()
{
    char const* overridden = std::getenv("TRV_IMAGER_PROGRAM");
    return AQVString(overridden != nullptr && *overridden != '\0' ? overridden : TRV_IMAGER_PROGRAM);
}

AImager* AImager::Create(AJob const& job)
{
    try {
        AQVString const program = ImagerProgramPath();
        struct stat info {};
        if (::stat(program.GetUTF8String(), &info) != 0 || !S_ISREG(info.st_mode))
            return nullptr;
        return new AImager(job, program);
    } catch (...) {
        return nullptr;
    }
}

bool AImager::PrepareOptions(IJobSettingsServer* server, IPrinterInformation* information)
{
    if (!AFilter::PrepareOptions(server, information) || GetProgramPath().IsEmpty() || server == nullptr ||
        information == nullptr)
        return false;
    return SetImagerOptions(ReadImagerInputs(*server, *information), GetJob().GetOptions());
}

ARasterizer* ARasterizer::Create(AJob const& job)
{
    try {
        return new ARasterizer(job, RasterizerProgramPath());
    } catch (...) {
        return nullptr;
    }
}

bool ARasterizer::PrepareOptions(IJobSettingsServer* server, IPrinterInformation* information)
{
    ACupsOptions& options = GetJob().GetOptions();
    std::string const master = GetEnvironment().GetMasterPPDPath().GetUTF8String();
    QueuePPD const queue = ReadQueuePPD(master);
    ppd_file_t* const ppd = queue.ppd.get();
    // A profile the user chose in the queue's profile option wins over the
    // one the media type brings.
    std::string const chosen = ChosenProfile(ppd, options.Get(kProfileOption));
    if (inputs_)
        SetRasterizerOptions(*inputs_, options);
    else if (server != nullptr && information != nullptr)
        SetRasterizerOptions(ReadRasterizerInputs(*server, *information), options);
    NameResolutionAsQueue(ppd, options);
    if (!chosen.empty() && options.Get(kProfileOption) != nullptr)
        options.Set(kProfileOption, chosen.c_str());
    HoldDiameters(ppd);
    WriteJobPPD(master, queue.text);
    return true;
}

std::string ARasterizer::DescribeLaunch()
{
    std::string launch = GetProgramPath().GetUTF8String();
    launch += '\n';
    AStringArray const argv = CreateArgv();
    for (std::size_t i = 0; i < argv.GetCount(); ++i) {
        launch += argv[i];
        launch += '\n';
    }
    AStringArray const envp = CreateEnvironment();
    for (std::size_t i = 0; i < envp.GetCount(); ++i) {
        std::string const entry = envp[i];
        launch += entry.rfind("PPD=", 0) == 0 && !jobPPDPath_.empty() ? "PPD=(the job's copy)" : entry;
        launch += '\n';
    }
    return launch + jobPPDText_;
}

ARasterizer::~ARasterizer()
{
    if (!jobPPDPath_.empty()) {
        ::unlink(jobPPDPath_.c_str());
        AlarmCleanup::SetJobPPDFile(nullptr);
    }
}

void ARasterizer::HoldDiameters(ppd_file_t* ppd)
{
    ACupsOptions& options = GetJob().GetOptions();
    std::optional<DiametersHeld> const held = HoldCustomDiameters(ppd, options.Get("TRVClippingDiameters"));
    if (!held)
        return;
    for (std::string const& message : held->messages) {
        if (!quiet_)
            ACUPSLogStream(lkWarning) << message << std::endl;
    }
    options.Set("TRVClippingDiameters", held->value.c_str());
}

void ARasterizer::WriteJobPPD(std::string const& master, std::string const& text)
{
    if (master.empty() || !jobPPDPath_.empty())
        return;
    if (text.empty()) {
        ACUPSLogStream(lkDebug) << "The rasterizer reads the queue's PPD \"" << master << "\"" << std::endl;
        return;
    }
    ACupsOptions const& options = GetJob().GetOptions();
    std::string const copy = JobPPDText(text, [&options](std::string const& keyword) {
        char const* value = options.Get(keyword.c_str());
        return std::string(value != nullptr ? value : "");
    });
    char name[1024] = {0};
    int const fd = cupsTempFd(name, sizeof name);
    if (fd < 0) {
        ACUPSLogStream(lkDebug) << "No copy of the PPD for the job; the rasterizer reads \"" << master << "\""
                                << std::endl;
        return;
    }
    jobPPDPath_ = name;
    jobPPDText_ = copy;
    AlarmCleanup::SetJobPPDFile(name);
    bool ok = true;
    for (std::size_t done = 0; ok && done < copy.size();) {
        ssize_t const put = ::write(fd, copy.data() + done, copy.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        ok = put > 0;
        done += ok ? static_cast<std::size_t>(put) : 0;
    }
    ::close(fd);
    if (!ok) {
        ::unlink(name);
        jobPPDPath_.clear();
        AlarmCleanup::SetJobPPDFile(nullptr);
        ACUPSLogStream(lkDebug) << "No copy of the PPD for the job; the rasterizer reads \"" << master << "\""
                                << std::endl;
        return;
    }
    GetEnvironment().SetMasterPPDPath(AQVString(name));
    ACUPSLogStream(lkDebug) << "The rasterizer reads the job's copy of the PPD \"" << jobPPDPath_ << "\"" << std::endl;
    colorProfile_ = JobProfilePath(copy);
}
