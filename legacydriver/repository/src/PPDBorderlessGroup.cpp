// The borderless group of full PPDs: how far a borderless print overshoots
// the sheet, refused with the sizes that have no borderless form.
#include <repository/AGenerator.h>

#include <legacyprinterinfo/PrinterInfoDefs.h>
#include <legacyutility/AJobSettingsServer.h>

#include <ppdmodel/PPDValueBuilders.h>
#include <ppdmodel/PPDValues.h>

namespace PPD {

using namespace classic;

bool AGenerator::WantsBorderlessGroup() const
{
    AttributeTable const dialogExtensions = fPrinterInformation->GetPDEs();
    auto const entry = dialogExtensions.find(AQVString("BorderlessPrintingPde"));
    // An entry of another type raises "Invalid type in AAttribVal::GetBoolean".
    return entry != dialogExtensions.end() && entry->second.GetBoolean();
}

void AGenerator::WriteBorderlessGroup() const
{
    AQVString const keyword("TRVBorderlessOverspray");
    AGroup group(AStringValue(AQVString("TRVBorderlessPrinting"), Localize(AQVString("Borderless Printing"))));
    AUI& block = *group.AddUI(AWord(keyword, Localize(AQVString("Borderless Printing"))), AUI::kAutomatic);
    block.AddDefaultChoice(AInvocationHelper(keyword, AQVString("Off")), AWord("None", Localize(AQVString("Off"))),
                           true);
    struct Amount {
        char const* choice;
        char const* text;
        char const* value;
    } const amounts[] = {
        {"4", "100 %", "per-100"}, {"3", "75 %", "per-75"}, {"2", "50 %", "per-50"}, {"1", "25 %", "per-25"}};
    for (Amount const& amount : amounts)
        block.AddDefaultChoice(AInvocationHelper(keyword, AQVString(amount.value)),
                               AWord(amount.choice, AQVString(amount.text)), false);

    AJobSettingsServer server(*fJobSettings);
    for (APaperSizeUnique const& size : fPaperSizes) {
        // A banner never takes overspray; a borderless size is borderless
        // already; any other size only through its borderless analog.
        bool forbidden = false;
        if (size.IsBanner())
            forbidden = true;
        else if (!size.IsCustom() && size.IsFullBleed())
            forbidden = true;
        else
            forbidden = !server.GetPaperSizeBorderlessAnalog(size);
        if (forbidden)
            group.AddConstraint(keyword, AQVString("PageSize"), AQVString(), size.GetCodeName(), false);
    }
    WriteGroup(group);
}

}  // namespace PPD
