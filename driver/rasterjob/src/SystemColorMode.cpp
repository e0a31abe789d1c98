#include <rasterjob/SystemColorMode.h>

#include <cups/ppd.h>

#include <cstring>

namespace {

char const kColorMode[] = "TRVColorMode";
char const kGrey[] = "grayscale";

}  // namespace

std::optional<std::string> ColorModeOfSystemSwitch(ppd_file_t* ppd, char const* printColorMode,
                                                   char const* jobColorMode)
{
    if (ppd == nullptr || printColorMode == nullptr || std::strcmp(printColorMode, "monochrome") != 0 ||
        (jobColorMode != nullptr && *jobColorMode != '\0'))
        return std::nullopt;
    ppd_option_t* const option = ppdFindOption(ppd, kColorMode);
    if (option == nullptr || ppdFindChoice(option, kGrey) == nullptr)
        return std::nullopt;
    return std::string(kGrey);
}
