// The whole PPD text of a document: attributes, groups with the paper
// dimensions after "General", constraints, then the IPP reasons.
#include "APPD.h"

#include <ppdgen/PPDStatement.h>

namespace PPDGeneration {

namespace {

// A line that comes back empty, as a failed statement does, is left out together with its line
// break, so it leaves no blank line.
void AppendAttributes(AQVString& text, AttributeList const& attributes)
{
    for (IPPDAttribute* attribute : attributes) {
        AQVString line = attribute->ToString();
        if (!line.IsEmpty())
            text.Append(line).Append("\n");
    }
}

}  // namespace

AQVString APPD::ToString()
{
    AQVString const reasons("cupsIPPReason");
    AQVString text;
    // keywordOrder_ sets the order of the output and attributes_ only supplies the lists. A
    // keyword without an entry is passed over.
    for (AQVString const& keyword : keywordOrder_) {
        if (keyword == reasons)
            continue;
        auto found = attributes_.find(keyword);
        if (found != attributes_.end())
            AppendAttributes(text, found->second);
    }
    text.Append("\n");
    for (IPPDGroup* group : groups_) {
        AQVString groupText = group->ToString();
        if (!groupText.IsEmpty())
            text.Append(groupText).Append("\n");
        // Depends on the group's name alone, so the paper dimensions are written even when the
        // group itself gives no text.
        if (group->GetName() == AQVString("General"))
            text.Append(PaperDimensionBlock());
    }
    for (IPPDConstraint* constraint : constraints_) {
        AQVString line = constraint->ToString();
        if (!line.IsEmpty())
            text.Append(line).Append("\n");
    }
    auto found = attributes_.find(reasons);
    if (found != attributes_.end())
        AppendAttributes(text, found->second);
    return text + "\n";
}

// Gives two blocks, all imageable areas and then all paper dimensions, each followed by a blank
// line. Without a PageSize option it gives nothing.
AQVString APPD::PaperDimensionBlock()
{
    IPPDOption* pageSize = FindOption(AQVString("PageSize"));
    if (pageSize == nullptr)
        return AQVString();
    AQVString defaultSize = pageSize->GetDefaultChoice();
    AQVString area, dimension;
    AQVString const kArea("ImageableArea"), kDimension("PaperDimension");
    // The default line leads its block: for a default choice A4 the first block begins with
    // *DefaultImageableArea: A4. Without a default both blocks hold only the sizes.
    if (!defaultSize.IsEmpty()) {
        area = APPDStatement(AQVString("Default") + kArea, AQVString(), AQVString(), defaultSize, kStringValue,
                             AQVString())
                   .ToString() +
            "\n";
        dimension = APPDStatement(AQVString("Default") + kDimension, AQVString(), AQVString(), defaultSize,
                                  kStringValue, AQVString())
                        .ToString() +
            "\n";
    }
    for (IPPDPaperSize* size : paperSizes_) {
        // One object writes both of its lines, so the kind must be set before each ToString. Every
        // size is left set to PaperDimension afterwards.
        size->SetKind(kArea);
        AQVString line = size->ToString();
        if (!line.IsEmpty())
            area.Append(line).Append("\n");
        size->SetKind(kDimension);
        line = size->ToString();
        if (!line.IsEmpty())
            dimension.Append(line).Append("\n");
    }
    return area + "\n" + dimension + "\n";
}

}  // namespace PPDGeneration
