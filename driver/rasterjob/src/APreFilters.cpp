/*
 * Finds the imager and rasterizer programs of a job and prepares what they are started with. Each
 * Create returns null instead of throwing, and PrepareOptions then fills in the job's options
 * before the program runs. For the rasterizer it also picks a PPD to consult, holds the custom
 * diameters and writes a temporary PPD copy whose path replaces the master path in the
 * environment. The copy comes last because it is built from the option values as they then stand.
 * A non-empty jobPPDPath_ marks that such a copy exists and that this object deletes it.
 */
#include <rasterjob/APreFilters.h>

#include <rasterjob/AlarmCleanup.h>
#include <rasterjob/CustomDiameters.h>
#include <rasterjob/JobPPD.h>
#include <rasterjob/JobTempFile.h>
#include <rasterjob/PPDRasterizerOptions.h>
#include <rasterjob/PreFilterOptions.h>

#include <frontend/ACUPSEnvironment.h>
#include <frontend/ACUPSLogStream.h>
#include <frontend/ACupsOptions.h>
#include <frontend/PPDBytes.h>
#include <queueppd/QueuePPD.h>

#include <discring/DiscRingOption.h>

#include <cerrno>
#include <cstdlib>
#include <strings.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#ifndef TRV_IMAGER_PROGRAM
#define TRV_IMAGER_PROGRAM "/opt/Printers/Varnholt/cups/filters/pdftopdf.filter/Contents/MacOS/pdftopdf"
#endif

using trvutils::AQVString;

using ppdrasterizer::kProfileOption;

AQVString RasterizerProgramPath()
{
    char const* serverBin = std::getenv("CUPS_SERVERBIN");
    // An unset and an empty variable both fall back to the default. With
    // CUPS_SERVERBIN=/usr/libexec/cups the result is /usr/libexec/cups/filter/pdftoraster.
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
        // stat follows symbolic links, so a link to a regular file is accepted, while a missing
        // path or a directory gives null.
        if (::stat(program.GetUTF8String(), &info) != 0 || !S_ISREG(info.st_mode))
            return nullptr;
        return new AImager(job, program);
    } catch (...) {
        return nullptr;
    }
}

bool AImager::PrepareOptions(IJobSettingsServer* server, IPrinterInformation* information)
{
    // Both pointers are tested here because they are dereferenced right below.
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
    // The queue's PPD as the job read it from this file, else read here.
    ACUPSEnvironment& job = ACUPSEnvironment::Instance();
    // The PPD view and text held for the job describe the job's own master PPD, so they are used
    // only when this filter's environment names the same path.
    bool const jobsFile = job.GetMasterPPDPath() == GetEnvironment().GetMasterPPDPath();
    PPDView const* ppd = jobsFile ? queuePPD_ : nullptr;
    std::string const* read = jobsFile ? queuePPDText_ : nullptr;
    std::string text;
    // ppd may point into this object, so it has to live until the last use of ppd at the end of
    // the method.
    std::optional<QueuePPD> own;
    if (ppd == nullptr && jobsFile) {
        try {
            ppd = &job.GetQueuePPDView();
            read = job.GetQueuePPDViewText();
        } catch (std::exception const&) {
            // the rasterizer reads the file itself
        }
    } else if (ppd == nullptr && ReadPPDBytes(master, text)) {
        std::string why;
        own = QueuePPD::Read(text, why);
        if (own)
            ppd = &*own;
    }
    // A profile the user chose in the queue's profile option wins over the
    // one the media type brings.
    std::string const chosen =
        ppd != nullptr ? ppdrasterizer::ChosenProfile(*ppd, options.Get(kProfileOption)) : std::string();
    if (inputs_)
        SetRasterizerOptions(*inputs_, options);
    else if (server != nullptr && information != nullptr)
        SetRasterizerOptions(ReadRasterizerInputs(*server, *information), options);
    if (ppd != nullptr)
        ppdrasterizer::NameResolutionAsQueue(*ppd, options);
    // The choice was read before SetRasterizerOptions could replace it and is put back now, but
    // only where the option is still present.
    if (!chosen.empty() && options.Get(kProfileOption) != nullptr)
        options.Set(kProfileOption, chosen.c_str());
    HoldDiameters(ppd);
    // When no PPD text could be had, text is empty and WriteJobPPD leaves the rasterizer on the
    // master file.
    WriteJobPPD(master, read != nullptr ? *read : text);
    return true;
}

// Takes over a rasterizer that is already running. Ownership of its PPD copy comes along with the
// path, so this object's destructor deletes the file.
void ARasterizer::Adopt(StartedRasterizer const& started)
{
    AdoptChild(started.pid);
    adoptedLaunch_ = started.launch;
    jobPPDPath_ = started.jobPPDPath;
    jobPPDText_ = started.jobPPDText;
    if (!jobPPDPath_.empty())
        colorProfile_ = JobProfilePath(jobPPDText_);
}

// Gives the launch as one text: program, arguments and environment, one per line, then the PPD
// text. An adopted rasterizer answers with the text recorded at its start.
std::string ARasterizer::DescribeLaunch()
{
    if (!adoptedLaunch_.empty())
        return adoptedLaunch_;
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
        // The temporary file's name would make two otherwise equal launches differ, so a fixed
        // phrase stands in for it. The rfind at position 0 is a prefix test: "PPD=/x" matches,
        // "MYPPD=/x" does not.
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

void ARasterizer::HoldDiameters(PPDView const* ppd)
{
    if (ppd == nullptr)
        return;
    ACupsOptions& options = GetJob().GetOptions();
    std::optional<DiametersHeld> const held = HoldCustomDiameters(*ppd, options.Get(discring::kOptionName));
    if (!held)
        return;
    // Kept even when quiet_ suppresses the log lines below.
    heldMessages_ = held->messages;
    for (std::string const& message : held->messages) {
        if (!quiet_)
            ACUPSLogStream(lkWarning) << message << std::endl;
    }
    options.Set(discring::kOptionName, held->value.c_str());
}

void ARasterizer::WriteJobPPD(std::string const& master, std::string const& text)
{
    // An existing copy, written earlier or adopted, is never replaced.
    if (master.empty() || !jobPPDPath_.empty())
        return;
    if (text.empty()) {
        ACUPSLogStream(lkDebug) << "The rasterizer reads the queue's PPD \"" << master << "\"" << std::endl;
        return;
    }
    ACupsOptions const& options = GetJob().GetOptions();
    // An option the job lacks is passed on as an empty string.
    std::string const copy = JobPPDText(text, [&options](std::string const& keyword) {
        char const* value = options.Get(keyword.c_str());
        return std::string(value != nullptr ? value : "");
    });
    std::string name;
    int const fd = JobTempFile(name);
    if (fd < 0) {
        ACUPSLogStream(lkDebug) << "No copy of the PPD for the job; the rasterizer reads \"" << master << "\""
                                << std::endl;
        return;
    }
    jobPPDPath_ = name;
    jobPPDText_ = copy;
    // Registered before the first write, so the cleanup already knows the file while it is only
    // partly written.
    AlarmCleanup::SetJobPPDFile(name.c_str());
    bool ok = true;
    // write may take less than asked. Of 10000 bytes a first call may take 4096, and the next then
    // asks for 5904. A result of 0 counts as failure, which keeps the loop from spinning.
    for (std::size_t done = 0; ok && done < copy.size();) {
        ssize_t const put = ::write(fd, copy.data() + done, copy.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        ok = put > 0;
        done += ok ? static_cast<std::size_t>(put) : 0;
    }
    ::close(fd);
    if (!ok) {
        ::unlink(name.c_str());
        // An empty path keeps the destructor from unlinking this name again.
        jobPPDPath_.clear();
        AlarmCleanup::SetJobPPDFile(nullptr);
        ACUPSLogStream(lkDebug) << "No copy of the PPD for the job; the rasterizer reads \"" << master << "\""
                                << std::endl;
        return;
    }
    // Switched only once the copy is complete; each earlier return leaves the master path in
    // place.
    GetEnvironment().SetMasterPPDPath(AQVString(name.c_str()));
    ACUPSLogStream(lkDebug) << "The rasterizer reads the job's copy of the PPD \"" << jobPPDPath_ << "\"" << std::endl;
    colorProfile_ = JobProfilePath(copy);
}
