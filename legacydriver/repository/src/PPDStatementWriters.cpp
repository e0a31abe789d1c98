// The PPD's statements outside the option groups: the header, the model,
// file and path statements, the page sizes and the custom page size.
#include <repository/AGenerator.h>

#include <repository/ARepositoryServer.h>
#include <repository/ModelNames.h>

#include <legacyprinterinfo/PrinterInfoDefs.h>
#include <ticketsettings/APDEManager.h>

#include <ppdmodel/PPDValueBuilders.h>
#include <ppdmodel/PPDValues.h>

#include <printerdb/AAttribVal.h>
#include <printerdb/AAttribute.h>
#include <printerdb/AAttributePath.h>

#include <algorithm>
#include <vector>

namespace PPD {

using namespace classic;

namespace {

// Stands in for the option keyword in statements that have just a main keyword and a value.
AWord const kNoWord("", AQVString());

// Makes a statement with a single value and no option keyword. Statements with several values,
// such as Product and cupsFilter, fill a recorder of their own.
AKeyWordRecorder Statement(char const* keyword, ABaseValue const& value)
{
    AKeyWordRecorder recorder(keyword);
    recorder.AddMainWord(value, kNoWord);
    return recorder;
}

// Raises an error for a value of another type, so a malformed model name stops the PPD from being
// written instead of ending up in it.
AQVString StringValue(AAttribVal const& value)
{
    if (value.GetType() != AAttribVal::kTypeString)
        throw AQVNotReadyException("Invalid type in AAttribVal::GetString", 0, nullptr);
    return value.GetString();
}

// The factor that stretches a borderless page's image over the overspray
// margins (1/2400 inch); 1 where the page has no area to stretch.
double BorderlessScalingFactor(APaperSizeUnique const& size, PMRect const& overspray)
{
    // The page is in points, 1/72 inch, and is brought to the margins' unit of 1/2400 inch: a
    // width of 612 points becomes 20400.
    PMRect const page = size.GetPageRect();
    double const width = (page.right - page.left) * 2400 / 72;
    double const height = (page.bottom - page.top) * 2400 / 72;
    // Written as a negation so that a width or height that is not a number also returns here,
    // ahead of the divisions.
    if (!(width > 0) || !(height > 0))
        return 1;
    // With a width of 20400 and 102 on either side, the factor is 20604 / 20400 = 1.01. A height
    // of 26400 with 66 at either end gives 1.005. The larger one, 1.01, is used for both axes, so
    // the image covers the margins in each direction and keeps its proportions.
    double const horizontal = (width + overspray.left + overspray.right) / width;
    double const vertical = (height + overspray.top + overspray.bottom) / height;
    return vertical > horizontal ? vertical : horizontal;
}

}  // namespace

void AGenerator::WriteHeader() const
{
    AInvocationValue const version("4.3");
    // The PPD format wants this statement at the very start of the file, so the header has to be
    // written before any other statement.
    WriteStatement(Statement("PPD-Adobe", version));
    WriteStatement(Statement("FormatVersion", version));
    WriteStatement(Statement("FileVersion", AInvocationValue(fFileVersion)));
    WriteStatement(Statement("LanguageEncoding", AStringValue("UTF-8", nullptr)));
    // The language comes from the server's string table, the one currently chosen there, so it
    // follows a change of language between runs.
    WriteStatement(Statement("LanguageVersion", AStringValue(fServer->GetStringTable().GetLanguage(), AQVString())));
    WriteStatement(Statement("PCFileName", AInvocationValue("unused.ppd")));
    WriteStatement(Statement("LanguageLevel", AInvocationValue("3")));
    WriteStatement(Statement("PSVersion", AInvocationValue("(3011.104) 0")));
    WriteStatement(Statement("cupsVersion", AStringValue("1.1", nullptr)));
    // Tells the CUPS filters to make the copies themselves, since the printer is not asked to
    // repeat pages.
    WriteStatement(Statement("cupsManualCopies", AStringValue("True", nullptr)));
}

void AGenerator::WriteModelStatements() const
{
    AQVString const& manufacturer = fServer->GetManufacturer();
    AAttribute& model = *fPrinterInformation->GetModelAttribute();
    WriteStatement(Statement("Manufacturer", AInvocationValue(manufacturer)));
    ModelNameSet names;
    CollectModelNames(model, names);
    // Two names may make one full name (a connection kind's name without the
    // maker, another's with it): each product is named once.
    AKeyWordRecorder product("Product");
    // Keeps the full names already used, since the collected names can differ and still become
    // equal once the maker is added.
    std::vector<AQVString> written;
    for (AQVString const& name : names) {
        AQVString const full = MakeFullModelName(name, manufacturer);
        if (std::find(written.begin(), written.end(), full) != written.end())
            continue;
        written.push_back(full);
        // The value of Product is a PostScript string, so its parentheses are part of the value.
        // All the names go into one recorder, which is written after the loop.
        product.AddMainWord(AInvocationValue(AQVString("(") + full + ")"), kNoWord);
    }
    WriteStatement(product);
    WriteStatement(Statement("TRVProductName", AQuotedValue(model.GetName())));

    // The ticket's entries are searched for two keys, and the rest are passed over. A key that is
    // absent leaves its statements out of the PPD, without an error.
    for (auto const& entry : fPrinterInformation->GetPrinterTicketStd()) {
        if (entry.first == AQVString("PMMakeAndModelName")) {
            // One entry feeds both ModelName and NickName, so the two cannot differ.
            AInvocationValue const name(StringValue(entry.second));
            WriteStatement(Statement("ModelName", name));
            WriteStatement(Statement("NickName", name));
        } else if (entry.first == AQVString("PMPrinterShortName")) {
            WriteStatement(Statement("ShortNickName", AInvocationValue(StringValue(entry.second))));
        }
    }
}

void AGenerator::WritePrinterFileStatements() const
{
    WriteStatement(Statement(
        "TRVPrinterFile", AInvocationValue(fPrinterInformation->GetModelAttribute()->GetFirstFileForThisAttribute())));
    // An empty path means no settings cache, and the statement is then left out instead of being
    // written with an empty value.
    if (!fSettingsCache.empty())
        WriteStatement(Statement("TRVSettingsCache", AInvocationValue(fSettingsCache.c_str())));
}

void AGenerator::WriteFilterStatements() const
{
    AKeyWordRecorder filters("cupsFilter");
    for (std::string const& filter : fFilters)
        filters.AddMainWord(AQuotedValue(filter.c_str()), kNoWord);
    WriteStatement(filters);

    // The icon needs both a root folder and an icon entry in the model. The two texts are joined
    // as they are, with no separator put between them.
    if (!fIconRoot.empty()) {
        AAttributePath path(PrinterInfoDefs::kPBMInfoAttr);
        path.AddPathComponent(AQVString(PrinterInfoDefs::kDefaultTagAttr));
        path.AddPathComponent(AQVString(PrinterInfoDefs::kIconFileAttr));
        if (AAttribute* const icon = fPrinterInformation->GetModelAttribute()->GetRelativeChildNoThrow(path, true))
            WriteStatement(
                Statement("APPrinterIconPath", AQuotedValue(AQVString(fIconRoot.c_str()) + icon->GetValueText(true))));
    }
    // The test keeps a recorder without values from being written as a statement.
    if (!fDialogExtensions.empty()) {
        AKeyWordRecorder extensions("APDialogExtension");
        for (std::string const& extension : fDialogExtensions)
            extensions.AddMainWord(AQuotedValue(extension.c_str()), kNoWord);
        WriteStatement(extensions);
    }
    if (!fUtilityPath.empty())
        WriteStatement(Statement("APPrinterUtilityPath", AQuotedValue(fUtilityPath.c_str())));
}

void AGenerator::WritePageSizeOptions() const
{
    // PageSize and PageRegion must offer the same choices, so one method writes both. The two
    // tables below cover the same sizes too, as the PPD format looks up a size in them by its
    // choice keyword.
    WritePageSizeUI(AQVString("PageSize"));
    WritePageSizeUI(AQVString("PageRegion"));
    // The two tables are gathered side by side in one loop and written after it, so each comes out
    // as one unbroken run of lines.
    AKeyWordRecorder area("ImageableArea");
    AKeyWordRecorder dimension("PaperDimension");
    area.SetDefault(AWord(fDefaultPaperSize.GetCodeName(), AQVString()));
    dimension.SetDefault(AWord(fDefaultPaperSize.GetCodeName(), AQVString()));
    for (APaperSizeUnique const& size : fPaperSizes) {
        if (size.IsCustom())
            continue;
        // The rectangles count downwards from the top, while the PPD counts upwards from the
        // paper's lower left corner. Take a page of 0, 0, 576, 720 (left, top, right, bottom) on
        // paper of -18, -36, 594, 756. The area becomes 18, 36, 594, 756 and the dimension 612 x
        // 792. The last number is the paper's bottom as it stands, which is the page's upper edge
        // for a page whose top is 0.
        PMRect const page = size.GetPageRect();
        PMRect const paper = size.GetPaperRect();
        AWord const word(size.GetCodeName(), Translate(size.GetCodeName()));
        area.AddMainWord(AInvocationValue(TwoDecimals(page.left - paper.left) + " " +
                                          TwoDecimals(paper.bottom - page.bottom) + " " +
                                          TwoDecimals(page.right - paper.left) + " " + TwoDecimals(paper.bottom)),
                         word);
        dimension.AddMainWord(
            AInvocationValue(TwoDecimals(paper.right - paper.left) + " " + TwoDecimals(paper.bottom - paper.top)),
            word);
    }
    WriteStatement(area);
    WriteStatement(dimension);
}

void AGenerator::WritePageSizeUI(AQVString const& keyword) const
{
    // This block belongs to no group: it is built locally and written by WriteUI once its choices
    // are complete.
    AUI block(AWord(keyword, AQVString()), AUI::kAutomatic);
    block.SetDefaultChoice(AWord(fDefaultPaperSize.GetCodeName(), AQVString()));
    for (APaperSizeUnique const& size : fPaperSizes) {
        if (size.IsCustom())
            continue;
        bool const borderless = size.IsFullBleed();
        // A size with borders keeps the factor 0; a borderless one gets at least the value
        // computed from its margins.
        double factor = 0;
        if (borderless) {
            // A borderless size without overspray margins is printed at
            // its own size.
            AAttributePath path(PrinterInfoDefs::kMediaSizeAttr);
            path.AddPathComponent(size.GetCodeName());
            path.AddPathComponent(AQVString(PrinterInfoDefs::kOversprayAttr));
            // Margins of zero give (width + 0) / width = 1, which is how a size without the
            // overspray attribute keeps its own size. The attribute is checked first, so the
            // margins are asked for only where the model has them.
            PMRect overspray = {0, 0, 0, 0};
            if (fPrinterInformation->GetModelAttribute()->RelativeChildExists(path, true))
                overspray = fPrinterInformation->GetOverspraySize(size.GetCodeName(), 4);
            factor = BorderlessScalingFactor(size, overspray);
        }
        block.AddDefaultChoice(APaperValue(false, size.GetPaperRect(), borderless, factor),
                               AWord(size.GetCodeName(), Translate(size.GetCodeName())), false);
    }
    WriteUI(block);
}

void AGenerator::WriteCustomPageSize() const
{
    // The limits travel in a rectangle used as two ranges: left to right is the smallest to the
    // largest width, and top to bottom the smallest to the largest height.
    PMRect limits = {};
    PMRect margins = {};
    APDEManager().GetCustomPaperSizeLimits(fPrinterInformation, limits, margins);

    AKeyWordRecorder custom("CustomPageSize");
    custom.AddMainWord(AInvocationValue(" "), AWord("True", AQVString()));
    // The first argument numbers the parameters from 1 to 5, the order in which the PostScript
    // code would receive them.
    custom.AddParamWord(ACustomPageSizeValue(1, limits.left, limits.right), AWord("Width", AQVString()));
    custom.AddParamWord(ACustomPageSizeValue(2, limits.top, limits.bottom), AWord("Height", AQVString()));
    // A range from 0 to 0 leaves no choice: both offsets are fixed at zero, and so is the
    // orientation below.
    custom.AddParamWord(ACustomPageSizeValue(3, 0.0, 0.0), AWord("WidthOffset", AQVString()));
    custom.AddParamWord(ACustomPageSizeValue(4, 0.0, 0.0), AWord("HeightOffset", AQVString()));
    custom.AddParamWord(ACustomPageSizeValue(5, 0L, 0L), AWord("Orientation", AQVString()));
    WriteStatement(custom);
    // The maxima repeat the upper ends of the Width and Height ranges, so both must come from the
    // same limits.
    WriteStatement(Statement("MaxMediaWidth", AInvocationValue(TwoDecimals(limits.right))));
    WriteStatement(Statement("MaxMediaHeight", AInvocationValue(TwoDecimals(limits.bottom))));
    WriteStatement(Statement("CenterRegistered", AStringValue("False", nullptr)));
    // The PPD format fixes this order of margins as left, bottom, right, top, which is not the
    // order of the rectangle's fields.
    WriteStatement(Statement("HWMargins",
                             AStringValue(TwoDecimals(margins.left) + " " + TwoDecimals(margins.bottom) + " " +
                                              TwoDecimals(margins.right) + " " + TwoDecimals(margins.top),
                                          AQVString())));
}

}  // namespace PPD
