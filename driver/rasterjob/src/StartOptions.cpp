/*
 * Works out a rasterizer's inputs from the PPD and the job's options, and writes the options that
 * belong to such inputs. Both functions change the caller's option list in place.
 */
#include <rasterjob/StartOptions.h>

#include <queueppd/JobOptionList.h>
#include <queueppd/PPDView.h>
#include <queueppd/QueueDefaults.h>
#include <rasterjob/CustomDiameters.h>
#include <rasterjob/CustomDiscSize.h>
#include <rasterjob/PPDRasterizerOptions.h>
#include <rasterjob/SystemColorMode.h>

#include <discring/DiscRingOption.h>

std::optional<RasterizerInputs> EarlyRasterizerInputs(PPDView const& ppd, JobOptionList& options,
                                                      unsigned systemVersion)
{
    // A custom size gives no inputs; returning before the first Set leaves the list as it was.
    for (char const* name : {"PageSize", "media"}) {
        if (NamesCustomSize(options.Get(name)))
            return std::nullopt;
    }
    std::optional<std::string> const mode =
        ColorModeOfSystemSwitch(ppd, options.Get("print-color-mode"), options.Get("TRVColorMode"));
    if (mode)
        options.Set("TRVColorMode", mode->c_str());
    // Runs after the colour mode is set, so a mode set above counts as named and no queue default
    // replaces it.
    for (auto const& [name, choice] :
         QueueDefaultsNotNamed(ppd, [&options](char const* n) { return options.Get(n) != nullptr; }))
        options.Set(name.c_str(), choice.c_str());
    return ppdrasterizer::ReadPPDRasterizerInputs(ppd, options, systemVersion);
}

void SetEarlyRasterizerOptions(PPDView const& ppd, RasterizerInputs const& inputs, JobOptionList& options)
{
    // Read before the two calls below can change the option; it is put back only if the option is
    // still there.
    std::string const chosen = ppdrasterizer::ChosenProfile(ppd, options.Get(ppdrasterizer::kProfileOption));
    ppdrasterizer::SetRasterizerOptions(inputs, options);
    ppdrasterizer::NameResolutionAsQueue(ppd, options);
    if (!chosen.empty() && options.Get(ppdrasterizer::kProfileOption) != nullptr)
        options.Set(ppdrasterizer::kProfileOption, chosen.c_str());
    if (std::optional<DiametersHeld> const held = HoldCustomDiameters(ppd, options.Get(discring::kOptionName)))
        options.Set(discring::kOptionName, held->value.c_str());
}
