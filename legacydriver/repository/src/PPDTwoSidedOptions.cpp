// Automatic two-sided printing: the duplexer accessory's option, the
// two-sided group and the statements and constraints that follow it.
#include <repository/AGenerator.h>

#include <ppdmodel/AConstrain.h>
#include <ppdmodel/PPDValues.h>

namespace PPD {

using namespace classic;

void AGenerator::WriteDuplexerOption(AGroup& group) const
{
    // The keyword is the one the last constraint of WriteDuplexStatements refers to; the two must
    // be changed together.
    AUI& block = *group.AddUI(AWord("TRVODuplex", Localize(AQVString("QV two-sided printing accessory (duplexer)"))),
                              AUI::kAutomatic);
    // The accessory counts as installed from the start if the printer ships with it. Blank code
    // suffices for both choices, as the option acts through that constraint.
    block.SetDefaultChoice(AWord(fPrinterInformation->ShipsWithAutoDuplexer() ? "True" : "False", AQVString()));
    AInvocationValue const blank(" ");
    block.AddDefaultChoice(blank, AWord("True", AQVString()), false);
    block.AddDefaultChoice(blank, AWord("False", AQVString()), false);
}

void AGenerator::WriteTwoSidedPrintingGroup() const
{
    // The group is built locally and takes effect with WriteGroup at the end, after its option has
    // all its choices.
    AGroup group(AStringValue(AQVString("TRVTwoSidedPrinting"), Localize(AQVString("Two-Sided Printing"))));
    AUI& block = *group.AddUI(AWord("TRVDuplex", Localize(AQVString("Print Both Sides"))), AUI::kAutomatic);
    // "None" sets a key of its own, so the page device's Duplex entry stays
    // as it was.
    block.AddDefaultChoice(AInvocationValue("<</TRVDuplex false /Tumble false>>setpagedevice"),
                           AWord("None", Localize(AQVString("Off"))), true);
    // Tumble makes the difference between the two-sided choices: false turns the sheet like a
    // book's page, and true turns it over its top edge like a pad's.
    block.AddDefaultChoice(AInvocationValue("<</Duplex true /Tumble false>>setpagedevice"),
                           AWord("TRVDuplexNoTumble", Localize(AQVString("Binding on the side"))), false);
    block.AddDefaultChoice(AInvocationValue("<</Duplex true /Tumble true>>setpagedevice"),
                           AWord("TRVDuplexTumble", Localize(AQVString("Binding at the top"))), false);
    WriteGroup(group);
}

void AGenerator::WriteDuplexStatements() const
{
    // Both keywords become separate statements, each with the value True and no option keyword.
    for (char const* keyword : {"cupsFlipDuplex", "APDuplexRequiresFlippedMargin"}) {
        AKeyWordRecorder statement(keyword);
        statement.AddMainWord(AStringValue("True", nullptr), AWord("", AQVString()));
        WriteStatement(statement);
    }
    WriteDuplexPageSizeConstraints();
    // The media type constraints refer to the paper type option, so they are written only for a
    // model with several paper types.
    if (fHasSeveralPaperTypes)
        WriteDuplexMediaTypeConstraints();
    // Custom sizes are refused with two-sided printing unless the printer information describes
    // custom paper for the duplexer.
    if (fHasCustomSize && !fPrinterInformation->HasDuplexerCustomPaperInfo())
        WriteStatement(
            AConstrain(AQVString("CustomPageSize"), AQVString("TRVDuplex"), AQVString("True"), AQVString(), true));
    // In a PPD constraint, an option named without a choice stands for its choices other than None
    // and False. Without the accessory, both ways of binding are therefore refused, while "None"
    // stays available.
    WriteStatement(AConstrain(AQVString("TRVDuplex"), AQVString("TRVODuplex"), AQVString(), AQVString("False"), false));
}

}  // namespace PPD
