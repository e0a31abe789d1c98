// The constraints from the printer description's limits: page sizes and
// media types against qualities, the true-black mode against media without
// black ink, two-sided printing against sizes and media.
#include <repository/AGenerator.h>

#include <ppdmodel/AConstrain.h>

namespace PPD {

using namespace classic;

namespace {

using Quality = AEnumeratedValueType<PrintQualityMode>;

// Either an equal identifier or an equal code name is enough for a match.
bool SameQuality(Quality const& a, Quality const& b)
{
    return a.GetIdentifier() == b.GetIdentifier() || a.GetCodeName() == b.GetCodeName();
}

}  // namespace

// Refuses, size by size, the output modes that the printer information lists as disallowed for it.
void AGenerator::WritePageSizeQualityConstraints(AGroup& group) const
{
    // The sizes' lists are a query of this build's printer information.
    auto* const info = dynamic_cast<APrinterInformation*>(fPrinterInformation);
    // The cast gives null for another implementation of the interface; the group then simply gets
    // no such constraints.
    if (info == nullptr)
        return;
    for (APaperSizeUnique const& size : fPaperSizes) {
        // Custom sizes are passed over, so they are never constrained against a quality here.
        if (size.IsCustom())
            continue;
        std::vector<AQVString> disallowed;
        info->GetDisallowedQualitiesForPaperSize(size.GetCodeName(), disallowed);
        for (AQVString const& quality : disallowed)
            group.AddConstraint(AQVString("PageSize"), AQVString("OutputMode"), size.GetCodeName(), quality, false);
    }
}

// Works the other way round from the page sizes: the query returns the qualities a media type
// supports, and the refused ones are what remains of the model's list. With draft, normal and best
// in the model and only normal supported, draft and best are refused.
void AGenerator::WriteMediaTypeQualityConstraints(AGroup& group) const
{
    auto* const info = dynamic_cast<APrinterInformation*>(fPrinterInformation);
    if (info == nullptr)
        return;
    for (APaperTypeUnique const& type : fPaperTypes) {
        std::vector<Quality> const supported = info->GetPrintQualitiesForPaperType(type.GetCodeName());
        // With no choice of media type to constrain, nothing is written.
        if (!fHasSeveralPaperTypes)
            continue;
        // Each supported quality takes one equal entry off the model's list;
        // what is left is refused.
        std::vector<Quality> refused = fPrintQualities;
        // The list is copied afresh for each media type, so what one type removes is still there
        // for the next. A supported quality the model does not list removes nothing.
        for (Quality const& quality : supported) {
            for (auto at = refused.begin(); at != refused.end(); ++at) {
                if (SameQuality(*at, quality)) {
                    refused.erase(at);
                    // The erase invalidates the iterator, so the search has to end here.
                    break;
                }
            }
        }
        for (Quality const& quality : refused)
            group.AddConstraint(AQVString("MediaType"), AQVString("OutputMode"), type.GetCodeName(),
                                quality.GetCodeName(), false);
    }
}

// Looks for the true-black mode among the colour options and constrains it against media without
// black ink; a model without that mode gets nothing.
void AGenerator::WriteTrueBlackConstraints(AGroup& group) const
{
    if (!fHasSeveralPaperTypes)
        return;
    for (AEnumeratedValueType<ColorOptions> const& option : fColorOptions)
        if (option.GetCodeName() == AQVString("true-black"))
            WriteColorModeBlackInkConstraints(group, option);
}

// Writes one constraint per media type that reports no black ink, from the given colour mode to
// that type.
void AGenerator::WriteColorModeBlackInkConstraints(AGroup& group,
                                                   AEnumeratedValueType<ColorOptions> const& option) const
{
    for (APaperTypeUnique const& type : fPaperTypes)
        if (!type.GetBlackInk())
            group.AddConstraint(AQVString("TRVColorMode"), AQVString("MediaType"), option.GetCodeName(),
                                type.GetCodeName(), false);
}

// Refuses two-sided printing for sizes that cannot be turned automatically. The statements are
// written directly rather than collected in a group, and no particular duplex choice is named.
void AGenerator::WriteDuplexPageSizeConstraints() const
{
    for (APaperSizeUnique const& size : fPaperSizes)
        if (!size.IsCustom() && !size.IsAutoDuplex())
            WriteStatement(
                AConstrain(AQVString("TRVDuplex"), AQVString("PageSize"), AQVString(), size.GetCodeName(), false));
}

// The counterpart for media types, which have no custom kind to pass over.
void AGenerator::WriteDuplexMediaTypeConstraints() const
{
    for (APaperTypeUnique const& type : fPaperTypes)
        if (!type.GetAutoDuplex())
            WriteStatement(
                AConstrain(AQVString("TRVDuplex"), AQVString("MediaType"), AQVString(), type.GetCodeName(), false));
}

}  // namespace PPD
