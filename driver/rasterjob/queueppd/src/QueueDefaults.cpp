#include <queueppd/QueueDefaults.h>

#include <queueppd/PPDView.h>

std::vector<std::pair<std::string, std::string>> QueueDefaultsNotNamed(PPDView const& ppd,
                                                                       std::function<bool(char const*)> const& named)
{
    static char const* const kOptions[] = {"MediaType", "OutputMode", "TRVColorMode", "TRVICCProfileId2"};
    std::vector<std::pair<std::string, std::string>> defaults;
    for (char const* name : kOptions) {
        if (named(name))
            continue;
        char const* const choice = ppd.DefaultChoice(name);
        if (choice == nullptr || *choice == '\0' || !ppd.FindChoice(name, choice))
            continue;
        defaults.emplace_back(name, choice);
    }
    return defaults;
}
