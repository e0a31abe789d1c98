// The paper sources' installable options and the constraints that tie a
// source to its accessory, to the page sizes it takes and to the cutter.
#include <repository/AGenerator.h>

#include <ppdmodel/AConstrain.h>
#include <ppdmodel/PPDValues.h>

#include <algorithm>

namespace PPD {

using namespace classic;

namespace {

bool IsListed(std::vector<AQVString> const& list, AQVString const& name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

// The accessory option that must be on for a source to be chosen, if any.
AQVString InstallOptionOf(AQVString const& source)
{
    // These sources have an accessory option of their own, named by a prefix: "Tray2" gives
    // "TRVOTray2". The prefix must be the one WriteInstallablePaperSources uses.
    for (char const* own : {"Tray1", "Tray2", "Tray3", "Hagaki", "Roll"})
        if (source == AQVString(own))
            return AQVString("TRVO") + source;
    // Both sources that draw on two trays depend on the second tray, so they share its option
    // instead of having one each.
    if (source == AQVString("UpperThenLower") || source == AQVString("LowerThenUpper"))
        return AQVString("TRVOTray2");
    // Any other source, "Automatic" for instance, gets an empty name, which the caller takes as
    // needing no accessory.
    return AQVString();
}

}  // namespace

void AGenerator::WriteInstallablePaperSources(AGroup& group) const
{
    AInvocationValue const blank(" ");
    for (APaperSourceUnique const& source : fPaperSources) {
        if (!source.GetIsInstallable())
            continue;
        AUI& block = *group.AddUI(AWord(AQVString("TRVO") + source.GetCodeName(), Localize(source.GetUserName())),
                                  AUI::kAutomatic);
        // An accessory that ships with the printer starts as installed. The choices True and False
        // carry blank code: they matter through the constraints, not through the page device.
        block.SetDefaultChoice(AWord(source.GetShipsWith() ? "True" : "False", AQVString()));
        block.AddDefaultChoice(blank, AWord("True", AQVString()), false);
        block.AddDefaultChoice(blank, AWord("False", AQVString()), false);
    }
}

void AGenerator::WritePaperSourceInstallConstraints(AGroup& group) const
{
    for (APaperSourceUnique const& source : fPaperSources) {
        AQVString const option = InstallOptionOf(source.GetCodeName());
        // The pair refuses the source while its accessory option stands at False.
        if (!option.IsEmpty())
            group.AddConstraint(AQVString("TRVPaperSource"), option, source.GetCodeName(), AQVString("False"), false);
    }
}

void AGenerator::WritePaperSourceSizeConstraints(AGroup& group) const
{
    for (APaperSourceUnique const& source : fPaperSources) {
        // Without a custom size in the PPD there is no CustomPageSize to refuse, so the source's
        // lack of support needs no statement.
        if (fHasCustomSize && !source.SupportsCustomPaperSizes())
            group.AddConstraint(AQVString("CustomPageSize"), AQVString("TRVPaperSource"), AQVString("True"),
                                source.GetCodeName(), true);
        std::vector<AQVString> const allowed = source.GetAllowedMediaSizes();
        // One test serves both kinds of list. With an allowed list, allowMode is true and a size
        // missing from it is refused (false != true). With a disallowed list, allowMode is false
        // and a size found in it is refused (true != false). If both lists are empty, nothing is
        // refused.
        bool const allowMode = !allowed.empty();
        std::vector<AQVString> const listed = allowMode ? allowed : source.GetDisallowedMediaSizes();
        for (APaperSizeUnique const& size : fPaperSizes) {
            if (size.IsCustom())
                continue;
            if (IsListed(listed, size.GetCodeName()) != allowMode)
                group.AddConstraint(AQVString("TRVPaperSource"), AQVString("PageSize"), source.GetCodeName(),
                                    size.GetCodeName(), false);
        }
    }
}

void AGenerator::WriteCutMediaConstraints() const
{
    for (APaperSourceUnique const& source : fPaperSources) {
        AQVString const code = source.GetCodeName();
        // The cutter stays available for the roll, and for the automatic source, which may turn
        // out to be the roll.
        if (code == AQVString("Roll") || code == AQVString("Automatic"))
            continue;
        // The choice of CutMedia is left empty, so the constraint names the option as a whole and
        // not one way of cutting.
        WriteStatement(AConstrain(AQVString("TRVPaperSource"), AQVString("CutMedia"), code, AQVString(), false));
    }
}

}  // namespace PPD
