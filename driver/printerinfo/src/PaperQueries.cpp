// Paper sizes, types and sources, custom sizes and overspray.
#include <printerinfo/APrinterInformation.h>

#include "NodeHelpers.h"

#include <printerdb/AAttribute.h>

#include <trvutils/AQVException.h>

#include <algorithm>

using trvutils::AQVString;

namespace {

// The three lists share one layout: a child for each code name, and possibly a "Default" child
// that isn't itself a size, type or source.
char const* const kPaperInfo = "job-template custom PMPaperInfo";
char const* const kPaperType = "job-template custom PMPaperType";
char const* const kPaperSource = "job-template custom PMPaperSource";

// Sets `place` to the integer at `path` scaled by dpi / 2400; a missing or
// non-integer value leaves it unchanged.
void ReadScaled(AAttribute* node, char const* path, double dpi, double& place)
{
    try {
        // The stored lengths count 2400 to the inch, so 20400 at 72 dpi gives 612. The assignment
        // comes last, which is why a failed read leaves the preset value standing.
        place = static_cast<double>(node->GetIntegerValForChild(path)) * dpi / 2400.0;
    } catch (std::exception const&) {
    }
}

// Packs two sizes into one rectangle: top and left hold the smallest length and width, bottom and
// right the largest. It isn't an area on a page.
PMRect ReadCustomPaperSizeLimits(AAttribute* info, double horizontal, double vertical)
{
    // The presets stand for no limit: 0 as the minimum and the largest 32-bit number as the
    // maximum. They aren't scaled by the resolution, and each side keeps its preset if its own
    // value is missing.
    PMRect result = {0, 0, 4294967295.0, 4294967295.0};
    if (AAttribute* minimum = info->GetNamedChildNoThrow("minimum", true)) {
        ReadScaled(minimum, "Physical-Length", vertical, result.top);
        ReadScaled(minimum, "Physical-Width", horizontal, result.left);
    }
    if (AAttribute* maximum = info->GetNamedChildNoThrow("maximum", true)) {
        ReadScaled(maximum, "Physical-Length", vertical, result.bottom);
        ReadScaled(maximum, "Physical-Width", horizontal, result.right);
    }
    return result;
}

}  // namespace

// Replaces `names` with the child names at the path. A missing list gives an empty set, so callers
// can't tell it from a list that holds only "Default".
void APrinterInformation::GetChildNamesExceptDefault(AAttributePath const& path, NameSet& names)
{
    names.clear();
    AAttribute* node = FindNode(path);
    if (node == nullptr)
        return;
    std::vector<AAttribute*> children;
    node->GetChildrenByOrder(children);
    for (AAttribute* child : children) {
        AQVString name = child->GetName();
        if (name != AQVString("Default"))
            names.insert(name);
    }
}

void APrinterInformation::GetPaperSizeNames(NameSet& names)
{
    GetChildNamesExceptDefault(kPaperInfo, names);
}

void APrinterInformation::GetPaperTypeNames(NameSet& names)
{
    GetChildNamesExceptDefault(kPaperType, names);
}

void APrinterInformation::GetPaperSourceNames(NameSet& names)
{
    GetChildNamesExceptDefault(kPaperSource, names);
}

// An empty name is refused up front with a parameter error, separate from the lookup of a name the
// model doesn't know.
AAttribute* APrinterInformation::GetPaperSizeNode(AQVString const& size)
{
    if (size.IsEmpty())
        throw trvutils::AQVBadParameterException("Bad media size code name");
    return Node(Under(kPaperInfo, size));
}

// Returns the "data" child of the media type, where values such as the k-fortification are kept,
// and not the media type's own node.
AAttribute* APrinterInformation::GetPaperTypeDataNode(AQVString const& media)
{
    if (media.IsEmpty())
        throw trvutils::AQVBadParameterException("Bad media type code name");
    AAttributePath path = Under(kPaperType, media);
    path.AddPathComponent("data");
    return Node(path);
}

// Gives the paper as a rectangle from the origin, with the length as bottom and the width as
// right. The values stay in the units of the description; no resolution is applied.
PMRect APrinterInformation::GetPhysicalPaperSize(AQVString const& size)
{
    AAttribute* info = Node(Under(kPaperInfo, size))->GetNamedChild("size-information", true);
    return {0, 0, static_cast<double>(info->GetIntegerValForChild("Physical-Length")),
            static_cast<double>(info->GetIntegerValForChild("Physical-Width"))};
}

// Returns four separate margin widths, not a rectangle with an extent. A side the description
// leaves out counts as 0, and the job's overspray scale is applied before the result goes out.
PMRect APrinterInformation::GetOversprayMargins(AQVString const& size, std::int64_t scaleIndex)
{
    AAttribute* node = Node(Under(kPaperInfo, size));
    PMRect rect = {static_cast<double>(node->GetIntegerValForChild("Overspray-Size Top", 0)),
                   static_cast<double>(node->GetIntegerValForChild("Overspray-Size Left", 0)),
                   static_cast<double>(node->GetIntegerValForChild("Overspray-Size Bottom", 0)),
                   static_cast<double>(node->GetIntegerValForChild("Overspray-Size Right", 0))};
    ApplyOversprayMultipliers(rect, scaleIndex);
    return rect;
}

// Multiplies each margin by the factor the model gives for the chosen scale. With index 2 and a
// "less Top" factor of 0.5, a top margin of 120 becomes 60.
void APrinterInformation::ApplyOversprayMultipliers(PMRect& rect, std::int64_t scaleIndex)
{
    char const* scale = nullptr;
    switch (scaleIndex) {
    case 1:
        scale = "least";
        break;
    case 2:
        scale = "less";
        break;
    case 3:
        scale = "slightly-less";
        break;
    // An index other than 1 to 3 means full overspray: the margins stay as they are and no factor
    // is looked up.
    default:
        return;
    }
    AAttribute* multipliers = FindNode("other-printer-settings overspray-scale-mulipliers");
    if (multipliers == nullptr)
        return;
    auto factor = [&](char const* side) {
        AAttributePath path(scale);
        path.AddPathComponent(side);
        // A side without a factor of its own is multiplied by 1.0, so a model may list only the
        // sides that shrink.
        return multipliers->GetChildFloatVal(path, 1.0);
    };
    rect.top *= factor("Top");
    rect.left *= factor("Left");
    rect.bottom *= factor("Bottom");
    rect.right *= factor("Right");
}

// Only top and left carry values; bottom and right are 0. Both are amounts to add in the units of
// the description, which GetExtraSkipPixelRect scales and adds to the page's height and width.
PMRect APrinterInformation::GetTopLeftExtraSkip(AQVString const& size)
{
    AAttribute* node = Node(Under(kPaperInfo, size));
    return {static_cast<double>(node->GetIntegerValForChild("Top-Left-Extra-Skip Top-Margin", 0)),
            static_cast<double>(node->GetIntegerValForChild("Top-Left-Extra-Skip Left-Margin", 0)), 0, 0};
}

// A source takes custom paper if it has a "custom-paper-info" entry, whatever that entry holds.
bool APrinterInformation::SupportsCustomPaper(AQVString const& source)
{
    AAttributePath path = Under(kPaperSource, source);
    path.AddPathComponent("custom-paper-info");
    return HasNode(path);
}

// Narrower than SupportsCustomPaper: the source needs the entry, and the entry must lack the
// "dont-allow-printing-on-custom" child. The presence of that child forbids it, not its value.
bool APrinterInformation::AllowsPrintingOnCustomPaper(AQVString const& source)
{
    AAttributePath path = Under(kPaperSource, source);
    path.AddPathComponent("custom-paper-info");
    AAttribute* info = FindNode(path);
    return info != nullptr && info->GetNamedChildNoThrow("dont-allow-printing-on-custom", true) == nullptr;
}

// An unknown source gives an empty string instead of an error. For a known one, `banner` chooses
// which of the two keys is read.
AQVString APrinterInformation::GetPaperSourceKey(AQVString const& source, bool banner)
{
    AAttribute* sources = Node(kPaperSource);
    AAttribute* node = sources->GetNamedChildNoThrow(source, true);
    if (node == nullptr)
        return AQVString();
    return node->GetChildStringVal(banner ? "paper-source-banner-key" : "paper-source-key");
}

// The limits come back in dots of the given resolution, so 72 by 72 yields points. The rectangle
// holds minimum and maximum sizes, as ReadCustomPaperSizeLimits packs them.
PMRect APrinterInformation::GetCustomPaperLimits(AQVString const& source, PMResolution const& resolution)
{
    return GetCustomPaperLimitsFromNode(Node(Under(kPaperSource, source)), resolution.hRes, resolution.vRes);
}

PMRect APrinterInformation::GetCustomPaperLimitsFromNode(AAttribute* source, double horizontal, double vertical)
{
    return ReadCustomPaperSizeLimits(source->GetNamedChild("custom-paper-info", true), horizontal, vertical);
}

PMRect APrinterInformation::GetCustomPaperMargins(AQVString const& source, PMRect const& paper,
                                                  PMResolution const& resolution)
{
    return GetCustomPaperMarginsFromNode(Node(Under(kPaperSource, source)), paper, resolution.hRes, resolution.vRes);
}

// Reads the margins of custom paper from a source's node, scaled to the given resolution. The
// "custom-paper-info" child is looked up outside the first try block, so a failure there reaches
// the caller, while missing margin values don't.
PMRect APrinterInformation::GetCustomPaperMarginsFromNode(AAttribute* source, PMRect const& paper, double horizontal,
                                                          double vertical)
{
    PMRect result = {0, 0, 0, 0};
    AAttribute* info = source->GetNamedChild("custom-paper-info", true);
    // The order of the reads decides what a failure leaves behind: if "Left-Margin" is missing,
    // top is kept and the other three stay 0. The return in the handler also skips the swath step.
    try {
        AAttribute* m = info->GetNamedChild("margin-information", true);
        result.top = static_cast<double>(m->GetIntegerValForChild("Top-Margin")) * vertical / 2400.0;
        result.left = static_cast<double>(m->GetIntegerValForChild("Left-Margin")) * horizontal / 2400.0;
        result.bottom = static_cast<double>(m->GetIntegerValForChild("Bottom-Margin")) * vertical / 2400.0;
        result.right = static_cast<double>(m->GetIntegerValForChild("Right-Margin")) * horizontal / 2400.0;
    } catch (std::exception const&) {
        return result;  // the margins read so far stay
    }
    try {
        double swath = static_cast<double>(GetPrinterNode()->GetIntegerValForChild(
                           "other-printer-settings maximum-print-swath-width")) *
            horizontal / 2400.0;
        // The paper's width must be in dots of `horizontal`, because the margins and the swath it
        // is set against have been scaled to that.
        double room = (paper.right - paper.left) - (result.left + result.right);
        if (room > swath)
            result.left = result.right = (room - swath) * 0.5;
    } catch (std::exception const&) {
        // Without a swath the margins stay as read.
    }
    return result;
}

// Combines the custom paper of all sources into one range in points: the smallest minimum, the
// largest maximum and the smallest margin on each side. Both arguments are left unchanged when no
// source takes custom paper, so the caller should preset them.
void APrinterInformation::GetCustomPaperRange(PMRect& limits, PMRect& margins)
{
    PMResolution const points = {72, 72};
    NameSet sources;
    GetPaperSourceNames(sources);
    auto first =
        std::find_if(sources.begin(), sources.end(), [this](AQVString const& s) { return SupportsCustomPaper(s); });
    if (first == sources.end())
        return;
    // The first fitting source provides the starting values. Starting from zeros wouldn't work,
    // since the minimums and margins below could then never rise above 0.
    PMRect l = GetCustomPaperLimits(*first, points);
    // The margins are worked out for the largest paper of the source, whose length and width are
    // the bottom and right of its limits.
    PMRect m = GetCustomPaperMargins(*first, {0, 0, l.bottom, l.right}, points);
    for (AQVString const& source : sources) {
        if (!SupportsCustomPaper(source))
            continue;
        PMRect sl = GetCustomPaperLimits(source, points);
        PMRect sm = GetCustomPaperMargins(source, {0, 0, sl.bottom, sl.right}, points);
        // With widths of 216 to 612 in one source and 180 to 792 in another, the range becomes 180
        // to 792. Sides are merged one by one, so the result may match no single source. The first
        // source passes through again without effect.
        l.top = std::min(l.top, sl.top);
        l.left = std::min(l.left, sl.left);
        l.bottom = std::max(l.bottom, sl.bottom);
        l.right = std::max(l.right, sl.right);
        m.top = std::min(m.top, sm.top);
        m.left = std::min(m.left, sm.left);
        m.bottom = std::min(m.bottom, sm.bottom);
        m.right = std::min(m.right, sm.right);
    }
    // The results are stored only after all sources have been read, so an exception on the way
    // leaves the caller's rectangles as they were.
    limits = l;
    margins = m;
}
