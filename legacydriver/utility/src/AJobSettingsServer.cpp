/*
 * Tells whether a paper size has a borderless counterpart among the valid values of the paper
 * setting. A full-bleed value of nearly the same dimensions settles it; otherwise a custom size
 * may still qualify through the custom-borderless entry.
 */
#include <legacyutility/AJobSettingsServer.h>

#include <legacyutility/AJobSettings.h>
#include <legacyutility/SettingCodeNames.h>

#include <cmath>
#include <cstdlib>

namespace classic {

namespace {

struct Dimensions {
    long long width;
    long long height;
};

Dimensions RoundedDimensions(APaperSizeUnique const& size)
{
    PMRect const paper = size.GetPaperRect();
    return {std::llround(paper.right - paper.left), std::llround(paper.bottom - paper.top)};
}

}  // namespace

bool AJobSettingsServer::GetPaperSizeBorderlessAnalog(APaperSizeUnique const& size)
{
    ASetting* const setting = settings_.SettingFromCodeName(AQVString(kSettingCodeNames[kSettingPaperInfo]));
    if (setting == nullptr)
        throw AQVNotFoundException("No paper size setting in AJobSettingsServer::GetPaperSizeBorderlessAnalog", 0,
                                   nullptr);
    Dimensions const wanted = RoundedDimensions(size);
    bool sameSizeFramed = false;
    bool customTemplate = false;
    for (auto const& entry : setting->GetAllValidValues()) {
        if (entry.second.empty() || !(entry.second.get()->getType() == TypeInfoOf<APaperSizeUnique>()))
            continue;
        APaperSizeUnique const& candidate = variant_cast<APaperSizeUnique>(entry.second);
        // Noted before the dimensions are compared, because this entry counts whatever its own
        // size is.
        if (candidate.GetCodeName() == AQVString("custom-borderless"))
            customTemplate = true;
        Dimensions const found = RoundedDimensions(candidate);
        // One unit of difference per side is tolerated: for 595 by 842, 594 by 843 matches and 597
        // by 842 does not.
        if (std::llabs(found.width - wanted.width) > 1 || std::llabs(found.height - wanted.height) > 1)
            continue;
        if (!candidate.IsFullBleed()) {
            // The search goes on, since a full-bleed value of this size may follow.
            sameSizeFramed = true;
            continue;
        }
        return true;
    }
    return size.IsCustom() && !sameSizeFramed && customTemplate;
}

}  // namespace classic
