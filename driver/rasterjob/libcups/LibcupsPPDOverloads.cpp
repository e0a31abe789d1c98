// The job's PPD questions over libcups's records, for the driver program's
// other roles and the tests: the same answers through the PPD view.
#include <frontend/LibcupsPPDView.h>
#include <rasterjob/CustomDiameters.h>
#include <rasterjob/PPDRasterizerOptions.h>
#include <rasterjob/PreFilterOptions.h>
#include <rasterjob/SystemColorMode.h>

#include <frontend/ACupsOptions.h>
#include <trvutils/SystemVersion.h>

std::optional<DiametersHeld> HoldCustomDiameters(ppd_file_t* ppd, char const* value)
{
    if (ppd == nullptr)
        return std::nullopt;
    // The view is a temporary that lasts until the call returns; passing it selects the overload
    // taking a PPDView, so this is no call to itself.
    return HoldCustomDiameters(LibcupsPPDView(ppd), value);
}

std::optional<std::string> ColorModeOfSystemSwitch(ppd_file_t* ppd, char const* printColorMode,
                                                   char const* jobColorMode)
{
    if (ppd == nullptr)
        return std::nullopt;
    return ColorModeOfSystemSwitch(LibcupsPPDView(ppd), printColorMode, jobColorMode);
}

std::optional<RasterizerInputs> ReadPPDRasterizerInputs(ppd_file_t* ppd, ACupsOptions const& options)
{
    // Without a PPD there are no inputs at all, which the caller can tell from inputs that were
    // read.
    if (ppd == nullptr)
        return std::nullopt;
    // The system's version is asked here and handed in beside the PPD and the options.
    return ppdrasterizer::ReadPPDRasterizerInputs(LibcupsPPDView(ppd), options,
                                                  static_cast<unsigned>(trvutils::GetSystemVersion()));
}

void NameResolutionAsQueue(ppd_file_t* ppd, ACupsOptions& options)
{
    // Without a PPD the options stay as the caller gave them.
    if (ppd != nullptr)
        ppdrasterizer::NameResolutionAsQueue(LibcupsPPDView(ppd), options);
}

std::string ChosenProfile(ppd_file_t* ppd, char const* value)
{
    // A null PPD gives an empty string here, not an empty optional as above.
    return ppd != nullptr ? ppdrasterizer::ChosenProfile(LibcupsPPDView(ppd), value) : std::string();
}
