/*
 * Walks a fixed list of options and pairs each one the job leaves unnamed with the PPD's default,
 * if the PPD offers that choice.
 */
#include <queueppd/QueueDefaults.h>

#include <queueppd/PPDView.h>

#include <string_view>

std::vector<std::pair<std::string, std::string>> QueueDefaultsNotNamed(PPDView const& ppd,
                                                                       std::function<bool(char const*)> const& named)
{
    static char const* const kOptions[] = {"PageSize", "MediaType", "OutputMode", "TRVColorMode", "TRVICCProfileId2"};
    std::vector<std::pair<std::string, std::string>> defaults;
    for (char const* name : kOptions) {
        // The page size a job asks for by either name.
        bool const page = std::string_view(name) == "PageSize";
        // "media" and "PageRegion" stand in for PageSize alone.
        if (named(name) || (page && (named("media") || named("PageRegion"))))
            continue;
        char const* const choice = ppd.DefaultChoice(name);
        // The default may be empty when the option has no default line.
        if (choice == nullptr || *choice == '\0' || !ppd.FindChoice(name, choice))
            continue;
        // Copies both strings, so the result does not depend on the PPD's lifetime.
        defaults.emplace_back(name, choice);
    }
    return defaults;
}
