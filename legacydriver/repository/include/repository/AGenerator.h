// The writer of one model's PPD for a GETPPD command of the repository
// server: reads the command's options, takes a snapshot of the model's
// paper sources, sizes, media types, qualities and colour modes, and writes
// the PPD's statements in their fixed order. Every statement is checked
// before it is written; what the checks find becomes "ERR " lines (or "WAR "
// lines under "-ppd_err2war") on standard error, and the main keyword of
// every option block written goes into the optional keyword file.
#ifndef REPOSITORY_AGENERATOR_H
#define REPOSITORY_AGENERATOR_H

#include <repository/IPPDKeywordsFile.h>

#include <legacyprinterinfo/IPrinterInformation.h>
#include <legacyutility/AJobSettings.h>
#include <legacyutility/ATamselValueTypeUnique.h>
#include <legacyutility/ClassicTypes.h>
#include <legacyutility/Variant.h>

#include <ppdmodel/AGroup.h>
#include <ppdmodel/AKeyWordRecorder.h>
#include <ppdmodel/AStatusReporter.h>
#include <ppdmodel/AUI.h>

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class AAttribute;

namespace classic {
class ARepositoryServer;
}

namespace PPD {

using classic::AQVString;

// A setting value to the text of one of its choices.
using ValueConverter = AQVString (*)(classic::ASettingValue const& value);

class AGenerator {
public:
    // `in` stands after the word GETPPD. Raises on bad arguments, a default
    // media type that is a separator, and a model the server cannot set up.
    AGenerator(std::istream& in, classic::ARepositoryServer& server);
    ~AGenerator();
    AGenerator(AGenerator const&) = delete;
    AGenerator& operator=(AGenerator const&) = delete;

    // 0 after "FIN GETPPD"; -1 after one "ERR " line, the keyword file then
    // left as it was.
    std::int32_t Generate();

    // The translation of a user-visible text in the command's language; the
    // key itself, with one warning line, when the table lacks it.
    AQVString Translate(AQVString const& key) const;
    AQVString Translate(char const* key) const { return Translate(AQVString(key)); }
    AQVString Localize(AQVString const& key) const { return Translate(key); }
    void ReportMissingTranslation(AQVString const& key) const;

    // Check, report, write to standard output; the UI block's keyword is
    // recorded before it is written, a group's after.
    void WriteStatement(AKeyWordRecorder const& recorder) const;
    void WriteUI(AUI const& block) const;
    void WriteGroup(AGroup const& group) const;

    // The statements and options of the PPD, in the order Generate calls them.
    void WriteHeader() const;
    void WriteModelStatements() const;
    void WritePrinterFileStatements() const;
    void WriteFilterStatements() const;
    void WritePageSizeOptions() const;
    void WritePageSizeUI(AQVString const& keyword) const;
    void WriteCustomPageSize() const;
    void AddMediaTypeOption(AGroup& group) const;
    void AddQualityOption(AGroup& group) const;
    void AddColorModeOption(AGroup& group) const;
    void AddColorModelOption(AGroup& group) const;
    void AddPaperSourceOption(AGroup& group) const;
    void AddOutputBinOption(AGroup& group) const;
    void AddMediaTypeConstraints(AGroup& group) const;
    void AddResolutionOption(AGroup& group) const;
    void AddColorAdjustmentOptions(AGroup& group) const;
    void AddJobSettingOption(AGroup& group, AAttribute& description, char const* translationKey,
                             std::vector<AQVString> const& colorModes) const;
    void AddPenConfigOption(AGroup& group) const;
    // One option of a job setting whose choices set the page device; nothing
    // when the model lacks the setting or it has no valid values.
    void WriteSetPageDeviceOption(AGroup& group, std::uint32_t settingCode, AQVString const* translation,
                                  AQVString const* keyword, ValueConverter toCode, ValueConverter toUser) const;

    // The installable accessories, the setting-code and photo options, the
    // two-sided and borderless groups, the colour profiles and the
    // constraints between options; each adds to the group it is given or
    // writes its statements at once.
    void WriteDuplexerOption(AGroup& group) const;
    void WriteInstallablePaperSources(AGroup& group) const;
    void WriteOptimizationOption(AGroup& group) const;
    void WriteCutMediaOption(AGroup& group) const;
    void WritePaperSourceInstallConstraints(AGroup& group) const;
    void WritePaperSourceSizeConstraints(AGroup& group) const;
    void WritePageSizeQualityConstraints(AGroup& group) const;
    void WriteMediaTypeQualityConstraints(AGroup& group) const;
    void WriteSetting71Option(AGroup& group) const;
    void WriteTrueBlackConstraints(AGroup& group) const;
    void WriteColorModeBlackInkConstraints(AGroup& group,
                                           classic::AEnumeratedValueType<classic::ColorOptions> const& option) const;
    void WriteTwoSidedPrintingGroup() const;
    void WriteDuplexStatements() const;
    void WriteDuplexPageSizeConstraints() const;
    void WriteDuplexMediaTypeConstraints() const;
    void WriteDigitalPhotoGroup() const;
    void WriteCutMediaConstraints() const;
    void WriteGrayscaleOption(AGroup& group) const;
    void WriteICCProfileOptions(AGroup& group) const;
    bool WantsBorderlessGroup() const;
    void WriteBorderlessGroup() const;
    // One option of a job setting whose choices carry a blank invocation;
    // nothing when the model lacks the setting or hides it.
    void WriteJobSettingOption(AGroup& group, std::uint32_t settingCode) const;

    bool IsFull() const { return fFull; }

private:
    void ReadArguments(std::istream& in, std::string& model, std::string& output, std::string& region,
                       std::string& language, std::string& version);
    void Setup(std::string const& model, std::string const& output, std::string const& region,
               std::string const& language, std::string const& version);
    void ReportFindings(bool passed, AStatusReporter const& reporter) const;

    classic::ARepositoryServer* fServer;
    std::vector<std::string> fFilters;
    std::vector<std::string> fDialogExtensions;
    std::string fUtilityPath;
    std::string fIconRoot;
    std::unique_ptr<classic::IPPDKeywordsFile> fKeywordList;
    std::string fSettingsCache;
    bool fFull = false;
    AQVString fFileVersion;
    classic::IPrinterInformation* fPrinterInformation = nullptr;
    classic::AJobSettings* fJobSettings = nullptr;
    std::vector<classic::APaperSourceUnique> fPaperSources;
    classic::APaperSourceUnique fDefaultPaperSource;
    std::vector<classic::APaperSizeUnique> fPaperSizes;
    classic::APaperSizeUnique fDefaultPaperSize;
    bool fHasCustomSize = false;
    std::vector<classic::APaperTypeUnique> fPaperTypes;
    classic::APaperTypeUnique fDefaultPaperType;
    bool fHasSeveralPaperTypes = false;
    std::vector<classic::AEnumeratedValueType<classic::PrintQualityMode>> fPrintQualities;
    std::vector<classic::AEnumeratedValueType<classic::ColorOptions>> fColorOptions;
    classic::AEnumeratedValueType<classic::ColorOptions> fDefaultColorOption;
    bool fHasGrayscale = false;
    bool fHasColorSync = false;
    bool fErrorsAsWarnings = false;
};

// The first pair within 0.0001 on both axes, or `end`.
std::vector<std::pair<double, double>>::const_iterator
FindResolution(std::vector<std::pair<double, double>>::const_iterator begin,
               std::vector<std::pair<double, double>>::const_iterator end, std::pair<double, double> const& wanted);

// The English text of an optimisation value: its name in the library's
// table, or its decimal number when the table has no row for it.
AQVString OptimizationToUserString(classic::ASettingValue const& value);

// The output-bin option's choice keyword and English text of a value.
AQVString OutputBinToCodeString(classic::ASettingValue const& value);
AQVString OutputBinToUserString(classic::ASettingValue const& value);

// The optimisation option's choice keyword: the enumerator in decimal.
AQVString OptimizationToCodeString(classic::ASettingValue const& value);
// The grayscale option's choice keyword and English text of a value.
AQVString GrayscaleQualityToCodeString(classic::ASettingValue const& value);
AQVString GrayscaleQualityToUserString(classic::ASettingValue const& value);

}  // namespace PPD

#endif
