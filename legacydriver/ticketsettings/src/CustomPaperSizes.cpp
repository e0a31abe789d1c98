// Custom paper sizes of a job checked against the paper source, and a
// model's custom paper range and margins.
#include <ticketsettings/APDEManager.h>

#include <legacyutility/SettingCodeNames.h>

namespace classic {

namespace {

// Custom paper is measured in points.
PMResolution const kPointResolution = {72, 72};

[[noreturn]] void BadValidateParameter()
{
    throw AQVBadParameterException("Bad parameter in APDEManager::ValidateCustomPaperSize", 0, nullptr);
}

// The code is used directly as an index into the table, so it must be one of the positions the
// table has.
AQVString CodeName(SettingCode code)
{
    return AQVString(kSettingCodeNames[code]);
}

}  // namespace

// Entry point for a job's settings, which looks for trouble in two stages. A size already flagged
// as invalid is reported and replaced by the default; otherwise the physical paper size is taken
// from the settings and, if it is the custom size, handed to the overload that checks its
// dimensions.
void APDEManager::ValidateCustomPaperSize(IPrinterInformation* info, IJobStateKeeper* status, AJobSettings* settings)
{
    if (info == nullptr || status == nullptr || settings == nullptr)
        BadValidateParameter();
    if (variant_cast<bool>(settings->GetSettingValue(CodeName(kSettingInvalidPaperSize)))) {
        status->SetJobState(6);
        // The default paper replaces the bad one, so later readers of the settings do not meet it.
        // The job state is set even when the settings hold no such entry.
        if (ASetting* const paperSize = settings->SettingFromCodeName(CodeName(kSettingPhysicalPaperSize)))
            paperSize->SetValue(paperSize->GetDefaultValue(), false, true);
        return;
    }
    APaperSizeUnique const paperSize =
        variant_cast<APaperSizeUnique>(settings->GetSettingValue(CodeName(kSettingPhysicalPaperSize)));
    if (paperSize == kCustomPaperSize)
        ValidateCustomPaperSize(paperSize, info, status, settings);
}

// Compares one custom paper with what the job's own paper source can take. State 5 means that the
// source takes no custom paper at all, state 6 that the dimensions are out of its range. The paper
// itself is not changed here.
void APDEManager::ValidateCustomPaperSize(APaperSizeUnique const& paperSize, IPrinterInformation* info,
                                          IJobStateKeeper* status, AJobSettings* settings)
{
    if (info == nullptr || status == nullptr || settings == nullptr)
        BadValidateParameter();
    if (info->DontValidateCustomPaperSize())
        return;
    APaperSourceUnique const source =
        variant_cast<APaperSourceUnique>(settings->GetSettingValue(CodeName(kSettingPaperSource)));
    if (!info->SupportsCustomPaperSize(source.GetCodeName())) {
        status->SetJobState(5);
        return;
    }
    // The rectangle is a pair of ranges, not an area: top to bottom bounds the height, left to
    // right the width. With top 200, bottom 1200, left 150 and right 900, a paper of 612 by 792
    // passes, while one 1300 high sets state 6.
    PMRect const limits = info->GetCustomPaperRange(source.GetCodeName(), kPointResolution);
    PMRect const paper = paperSize.GetPaperRect();
    double const height = paper.bottom - paper.top;
    double const width = paper.right - paper.left;
    // A size that is no number is out of every range.
    bool const within =
        height >= limits.top && height <= limits.bottom && width >= limits.left && width <= limits.right;
    if (!within)
        status->SetJobState(6);
}

// Merges the custom paper ranges of all sources that support custom paper into one enclosing
// range. A size inside it need not fit each source, which is why ValidateCustomPaperSize asks for
// the range of the job's source alone.
void APDEManager::GetCustomPaperSizeLimits(IPrinterInformation* info, PMRect& limits, PMRect& margins)
{
    if (info == nullptr)
        throw AQVBadParameterException("Bad parameter in APDEManager::GetCustomPaperSizeLimits", 0, nullptr);
    AValueList<APaperSourceUnique> const sources = info->GetPaperSources();
    APaperSourceUnique const* chosen = nullptr;
    // The default source is preferred as the starting point; otherwise the first supporting source
    // in the list serves.
    if (sources.defaultValue.SupportsCustomPaperSizes()) {
        chosen = &sources.defaultValue;
    } else {
        for (APaperSourceUnique const& source : sources.values) {
            if (source.SupportsCustomPaperSizes()) {
                chosen = &source;
                break;
            }
        }
    }
    if (chosen == nullptr)
        throw AQVNotReadyException("Not support custom paper size for PaperSources in APDEManager::CreateJobTemplate.",
                                   0, nullptr);

    // The range of one source and the margins it needs for its largest paper.
    auto const ofSource = [&](APaperSourceUnique const& source, PMRect& range, PMRect& edges) {
        range = info->GetCustomPaperRange(source.GetCodeName(), kPointResolution);
        // The upper ends of the range, bottom and right, become the height and width of a paper
        // that starts at 0, 0.
        PMRect const largest = {0, 0, range.bottom, range.right};
        edges = info->GetCustomPaperMargins(source.GetCodeName(), largest, kPointResolution);
    };
    // Real values must seed the results: starting from zeros, the minimum comparisons below could
    // never pick up a positive lower limit or margin.
    ofSource(*chosen, limits, margins);
    // The chosen source may come up again here, which changes nothing, since a range merged with
    // itself stays the same. Heights of 200 to 1000 and 280 to 1200 merge to 200 to 1200.
    for (APaperSourceUnique const& source : sources.values) {
        if (!source.SupportsCustomPaperSizes())
            continue;
        PMRect range, edges;
        ofSource(source, range, edges);
        if (range.top < limits.top)
            limits.top = range.top;
        if (range.left < limits.left)
            limits.left = range.left;
        if (range.bottom > limits.bottom)
            limits.bottom = range.bottom;
        if (range.right > limits.right)
            limits.right = range.right;
        // Each margin is reduced on its own, so the four results may come from different sources.
        for (auto field : {&PMRect::top, &PMRect::left, &PMRect::bottom, &PMRect::right})
            if (edges.*field < margins.*field)
                margins.*field = edges.*field;
    }
}

}  // namespace classic
