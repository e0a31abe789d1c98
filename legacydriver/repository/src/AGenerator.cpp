// The generator's command options, its snapshot of the model, the order of
// the PPD's statements and the three checked writes.
#include <repository/AGenerator.h>

#include <repository/ARepositoryServer.h>
#include <repository/CommandArguments.h>

#include <ppdmodel/PPDOutput.h>
#include <ppdmodel/PPDReplyLines.h>
#include <ppdmodel/PPDValues.h>

#include <iostream>

namespace PPD {

using namespace classic;

namespace {

// A paper type whose user name is exactly this text is a separator: Setup drops it from the list
// and refuses it as the default.
char const kSeparatorName[] = "-";

// At the end of the line the extraction fails and the word stays empty, which is what ends the
// option loop in ReadArguments. Quotes have no meaning here, so values that may hold blanks go
// through ReadArgument instead.
std::string Word(std::istream& in)
{
    std::string word;
    in >> word;
    return word;
}

template <class T>
bool HasCodeName(std::vector<T> const& values, char const* name)
{
    for (T const& value : values)
        if (value.GetCodeName() == AQVString(name))
            return true;
    return false;
}

}  // namespace

// The whole line is parsed before Setup runs, so a bad option raises before standard output is
// redirected or the server changes its printer. The server must outlive the generator, which keeps
// plain pointers to it and to the printer information and job settings it lends.
AGenerator::AGenerator(std::istream& in, ARepositoryServer& server) : fServer(&server)
{
    std::string model, output, region, language, version;
    ReadArguments(in, model, output, region, language, version);
    Setup(model, output, region, language, version);
}

AGenerator::~AGenerator() = default;

void AGenerator::ReadArguments(std::istream& in, std::string& model, std::string& output, std::string& region,
                               std::string& language, std::string& version)
{
    ReadArgument(in, model);
    // Options may come in any order after the model. With "-r US -full", one pass takes "-r" and
    // its word "US", the next takes "-full" alone, and the empty word after it stops the loop.
    for (std::string option = Word(in); !option.empty(); option = Word(in)) {
        std::string value;
        if (option == "-o") {
            ReadArgument(in, output);
        } else if (option == "-filter") {
            ReadArgument(in, value);
            // Repeated "-filter" options add up in the order given, as do those of "-pde".
            fFilters.push_back(value);
        } else if (option == "-r") {
            region = Word(in);
        } else if (option == "-l") {
            language = Word(in);
        } else if (option == "-icon-root") {
            ReadArgument(in, fIconRoot);
        } else if (option == "-v") {
            ReadArgument(in, version);
        } else if (option == "-pde") {
            ReadArgument(in, value);
            fDialogExtensions.push_back(value);
        } else if (option == "-k" || option == "-k-plist") {
            ReadArgument(in, value);
            // The first non-empty path decides both file and form. In "-k a -k-plist b" the plain
            // list "a" is kept, and "b" is still read so that it is not taken for an option. The
            // file is loaded here, so an unusable one fails the command before any output.
            if (!fKeywordList && !value.empty()) {
                if (option == "-k")
                    fKeywordList = std::make_unique<ASimpleListFile>(value.c_str());
                else
                    fKeywordList = std::make_unique<APlistFile>(value.c_str());
            }
        } else if (option == "-js-cache") {
            ReadArgument(in, fSettingsCache);
        } else if (option == "-full") {
            fFull = true;
        } else if (option == "-utility") {
            // The test looks at the stored path, so an earlier "-utility" with an empty value does
            // not count as the one allowed.
            if (!fUtilityPath.empty())
                throw AQVInternalException("Invalid parameters: only one \"-utility\" option is allowed.", 0, nullptr);
            ReadArgument(in, fUtilityPath);
        } else if (option == "-ppd_err2war") {
            fErrorsAsWarnings = true;
        } else {
            throw AQVException(TamselError(-1), "Invalid arguments for GETPPD command.", 0, nullptr);
        }
    }
}

void AGenerator::Setup(std::string const& model, std::string const& output, std::string const& region,
                       std::string const& language, std::string const& version)
{
    // Redirecting comes first so that everything the PPD writes lands in the chosen file. An empty
    // path matters too: it returns standard output to the process's own after an earlier command's
    // "-o".
    RedirectCommandOutput(output);
    // An empty "-v" gives the same version as none: the header's file
    // version is never empty.
    fFileVersion = AQVString(version.empty() ? "1.0" : version.c_str());
    // This fills the two borrowed pointers, so it must come before every use of
    // fPrinterInformation below. The version is handed over as typed, possibly empty; the "1.0"
    // fallback is only for fFileVersion.
    fServer->SetupPrinter(model, &region, &version, &fPrinterInformation, &fJobSettings);
    fServer->GetStringTable().SetLanguage(AQVString(language.c_str()));

    AValueList<APaperSourceUnique> sources = fPrinterInformation->GetPaperSources();
    fPaperSources = std::move(sources.values);
    fDefaultPaperSource = sources.defaultValue;

    AValueList<APaperSizeUnique> sizes = fPrinterInformation->GetPaperSizes();
    fPaperSizes = std::move(sizes.values);
    fDefaultPaperSize = sizes.defaultValue;
    for (APaperSizeUnique const& size : fPaperSizes) {
        if (size.IsCustom()) {
            fHasCustomSize = true;
            break;
        }
    }

    AValueList<APaperTypeUnique> types = fPrinterInformation->GetPaperTypes();
    // Checked before the filtering, since a separator default would name an entry that the loop
    // below removes.
    if (types.defaultValue.GetUserName() == AQVString(kSeparatorName))
        throw AQVInternalException("Default media type is separator.", 0, nullptr);
    for (APaperTypeUnique const& type : types.values)
        if (!(type.GetUserName() == AQVString(kSeparatorName)))
            fPaperTypes.push_back(type);
    fDefaultPaperType = types.defaultValue;
    // Counted after the separators are gone: "Plain", "-", "Photo" leaves two and gives true,
    // while "Plain", "-" leaves one and gives false, and Generate then omits the media type option
    // and its constraints.
    fHasSeveralPaperTypes = fPaperTypes.size() > 1;

    fPrintQualities = fPrinterInformation->GetPrintQualities().values;

    AValueList<AEnumeratedValueType<ColorOptions>> colors = fPrinterInformation->GetColorModes();
    fColorOptions = std::move(colors.values);
    fDefaultColorOption = colors.defaultValue;
    fHasGrayscale = HasCodeName(fColorOptions, "grayscale");
    fHasColorSync = HasCodeName(fColorOptions, "colorsync");
}

// Writes straight to standard output in a fixed order, filling each group completely before
// WriteGroup validates and writes it. Exceptions end here as one error line and -1. Validation
// findings are only reported and do not change the result.
std::int32_t AGenerator::Generate()
{
    try {
        WriteHeader();
        WriteModelStatements();
        WritePrinterFileStatements();
        WriteFilterStatements();

        AKeyWordRecorder colorDevice("ColorDevice");
        colorDevice.AddMainWord(AStringValue(fPrinterInformation->SupportsColor() ? "True" : "False", nullptr),
                                AWord("", AQVString()));
        WriteStatement(colorDevice);

        AGroup installable(AStringValue("InstallableOptions", "Options Installed"));
        if (fPrinterInformation->SupportsAutoDuplex())
            WriteDuplexerOption(installable);
        WriteInstallablePaperSources(installable);
        WriteGroup(installable);

        WritePageSizeOptions();
        if (fHasCustomSize)
            WriteCustomPageSize();

        AKeyWordRecorder outputOrder("OutputOrder");
        outputOrder.SetDefault(
            AWord(fPrinterInformation->IsReversePageOrderDefault() ? "Reverse" : "Normal", AQVString()));
        WriteStatement(outputOrder);
        AKeyWordRecorder font("Font");
        font.AddMainWord(AStringValue("Standard \"(004.000)\" Standard Disk", nullptr), AWord("Courier", AQVString()));
        WriteStatement(font);

        // The group's keyword stays the same in every language; only its visible text is
        // translated.
        AGroup paper(AStringValue(AQVString("TRVPaper"), Translate("Paper")));
        if (fHasSeveralPaperTypes)
            AddMediaTypeOption(paper);
        AddQualityOption(paper);
        AddColorModeOption(paper);
        AddColorModelOption(paper);
        AddPaperSourceOption(paper);
        AddOutputBinOption(paper);
        if (fPrinterInformation->SupportsOptimization())
            WriteOptimizationOption(paper);
        if (fPrinterInformation->SupportsAutoCutter())
            WriteCutMediaOption(paper);
        WritePaperSourceInstallConstraints(paper);
        WritePaperSourceSizeConstraints(paper);
        // Same condition as for the option above, so no constraint refers to a media type option
        // that was left out.
        if (fHasSeveralPaperTypes)
            AddMediaTypeConstraints(paper);
        WritePageSizeQualityConstraints(paper);
        WriteMediaTypeQualityConstraints(paper);
        AddResolutionOption(paper);
        WriteSetting71Option(paper);
        WriteTrueBlackConstraints(paper);
        WriteGroup(paper);

        if (fPrinterInformation->SupportsAutoDuplex()) {
            WriteTwoSidedPrintingGroup();
            WriteDuplexStatements();
        }
        WriteDigitalPhotoGroup();
        // Tied to the same capability as the cut option added to the paper group, which these
        // constraints depend on.
        if (fPrinterInformation->SupportsAutoCutter())
            WriteCutMediaConstraints();

        AGroup color(AStringValue("TRVColorOptions", "Color Options"));
        if (fFull)
            AddColorAdjustmentOptions(color);
        if (fHasGrayscale)
            WriteGrayscaleOption(color);
        if (fPrinterInformation->SupportsPenConfigUI())
            AddPenConfigOption(color);
        WriteICCProfileOptions(color);
        WriteGroup(color);
        if (fFull && WantsBorderlessGroup())
            WriteBorderlessGroup();

        // Standard output is buffered, so it is flushed before the closing line lets the reader
        // take the PPD as complete. The keyword file is saved before that line as well, so a
        // failed save ends in "ERR" and not in "FIN".
        std::cout.flush();
        if (fKeywordList)
            fKeywordList->Save();
        PrintFinish(AQVString("GETPPD"));
        return 0;
    } catch (std::exception const& error) {
        // What was written before the failure is pushed out first, keeping it ahead of the error
        // line.
        std::cout.flush();
        PrintError(AQVString(error.what()));
    } catch (...) {
        std::cout.flush();
        PrintError(AQVString("Unknow error in ARepositoryServer::HandleGetPPD"));
    }
    return -1;
}

AQVString AGenerator::Translate(AQVString const& key) const
{
    AStringTable const& table = fServer->GetStringTable();
    // Texts marked as never translated return here, without a lookup and without a
    // missing-translation warning.
    if (!table.IsLocalizable(key))
        return key;
    bool found = false;
    AQVString text = table.GetString(key, &found);
    if (!found) {
        ReportMissingTranslation(key);
        return key;
    }
    return text;
}

void AGenerator::ReportMissingTranslation(AQVString const& key) const
{
    AQVString line("Localization string for \"");
    line.Append(key);
    line.Append("\" not found.");
    PrintWarning(line);
}

// Reports only; the callers write their statement whether or not the checks passed. The
// "-ppd_err2war" flag merely changes which kind of line each message becomes.
void AGenerator::ReportFindings(bool passed, AStatusReporter const& reporter) const
{
    if (!passed)
        reporter.ForEachMessage(fErrorsAsWarnings ? &PrintWarning : &PrintError);
}

void AGenerator::WriteStatement(AKeyWordRecorder const& recorder) const
{
    AStatusReporter reporter;
    // The reporter is passed by reference, so Validate has filled it by the time ReportFindings
    // reads it.
    ReportFindings(recorder.Validate(reporter), reporter);
    recorder.Write(std::cout, AQVString());
}

void AGenerator::WriteUI(AUI const& block) const
{
    AStatusReporter reporter;
    ReportFindings(block.Validate(reporter), reporter);
    // AddKeyword's answer is ignored because a keyword already in the list is no error; the list
    // holds it once.
    if (fKeywordList)
        fKeywordList->AddKeyword(block.GetWord().GetValue());
    block.Write(std::cout, AQVString());
}

void AGenerator::WriteGroup(AGroup const& group) const
{
    AStatusReporter reporter;
    ReportFindings(group.Validate(reporter), reporter);
    group.Write(std::cout, AQVString());
    // Only the option blocks inside the group are recorded, not the group's own name. As this
    // follows the write, a group whose writing raises adds no keywords.
    if (fKeywordList)
        for (AUI const& block : group.GetUIs())
            fKeywordList->AddKeyword(block.GetWord().GetValue());
}

}  // namespace PPD
