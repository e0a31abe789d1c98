#include <rasterjob/APreFilters.h>

#include <rasterjob/PreFilterOptions.h>

#include <frontend/ACUPSEnvironment.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#ifndef TRV_IMAGER_PROGRAM
#define TRV_IMAGER_PROGRAM "/opt/Printers/Varnholt/cups/filters/pdftopdf.filter/Contents/MacOS/pdftopdf"
#endif

using trvutils::AQVString;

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
    if (server != nullptr && information != nullptr)
        SetRasterizerOptions(ReadRasterizerInputs(*server, *information), GetJob().GetOptions());
    return true;
}
