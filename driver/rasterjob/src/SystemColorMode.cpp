/*
 * Turns a monochrome print-color-mode into the PPD's grayscale choice. A job's own non-empty
 * colour mode wins, and a PPD without that choice gives nothing.
 */
#include <rasterjob/SystemColorMode.h>

#include <queueppd/PPDView.h>

#include <cstring>

namespace {

char const kColorMode[] = "TRVColorMode";
char const kGrey[] = "grayscale";

}  // namespace

std::optional<std::string> ColorModeOfSystemSwitch(PPDView const& ppd, char const* printColorMode,
                                                   char const* jobColorMode)
{
    if (printColorMode == nullptr || std::strcmp(printColorMode, "monochrome") != 0 ||
        (jobColorMode != nullptr && *jobColorMode != '\0'))
        return std::nullopt;
    if (!ppd.FindChoice(kColorMode, kGrey))
        return std::nullopt;
    return std::string(kGrey);
}
