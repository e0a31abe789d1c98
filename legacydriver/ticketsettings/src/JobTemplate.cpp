// The print dialog's job template of a model: the job settings' own entries,
// then the custom paper range and margins, two-sided printing, the colour
// space, the colour profiles and the reverse output order.
#include <ticketsettings/APDEManager.h>

#include <legacyutility/SettingCodeNames.h>

#include <PrintCore/PMTemplate.h>

#include <exception>
#include <vector>

namespace classic {

namespace {

// The three guarded setters, each with its own messages.
void SetRange(ATemplate const& jobTemplate, CFStringRef key, double minimum, double maximum)
{
    // The template is checked before the call, so a missing one is reported as not ready and not
    // as a PrintCore status. A nonzero status from PrintCore becomes an exception that carries it.
    if (jobTemplate.get() == nullptr)
        throw AQVNotReadyException("No template in ATemplateImpl::SetConstraint<T> min/max", 0, nullptr);
    if (OSStatus const status = PMTemplateSetDoubleRangeConstraint(jobTemplate.get(), key, minimum, maximum))
        throw AQVException(TamselError(status), "Error in ATemplateImpl::SetConstraint<T> min/max", 0, nullptr);
}

void SetList(ATemplate const& jobTemplate, CFStringRef key, std::vector<std::int32_t> const& values)
{
    if (jobTemplate.get() == nullptr)
        throw AQVNotReadyException("No template in ATemplateImpl::SetConstraint<T>", 0, nullptr);
    if (OSStatus const status = PMTemplateSetSInt32ListConstraint(jobTemplate.get(), key,
                                                                  static_cast<CFIndex>(values.size()), values.data()))
        throw AQVException(TamselError(status), "Error in ATemplateImpl::SetConstraint<T>", 0, nullptr);
}

// Each value type has its own PrintCore function for defaults, so the caller passes the call as a
// function object. It runs before SetDefault returns, which is why the lambdas below may capture
// local variables by reference.
template <class F>
void SetDefault(ATemplate const& jobTemplate, F const& set)
{
    if (jobTemplate.get() == nullptr)
        throw AQVNotReadyException("No template in ATemplateImpl::SetDefault<T>", 0, nullptr);
    if (OSStatus const status = set(jobTemplate.get()))
        throw AQVException(TamselError(status), "Error in ATemplateImpl::SetDefault<T>", 0, nullptr);
}

// For settings the template cannot do without: a missing one throws and ends CreateJobTemplate,
// instead of giving a null pointer to check.
ASetting& Required(AJobSettings& settings, std::size_t position)
{
    ASetting* const setting = settings.SettingFromCodeName(AQVString(kSettingCodeNames[position]));
    if (setting == nullptr)
        throw AQVNotReadyException("No ASetting object in APDEManager::CreateJobTemplate", 0, nullptr);
    return *setting;
}

}  // namespace

// Builds the template in a local owner and hands it to the caller only in the last step. A failure
// halfway therefore leaves the caller's pointer null, not a partly filled template. Each entry is
// first added with its value type and constraint kind; its constraint and default follow under the
// same key.
void APDEManager::CreateJobTemplate(IPrinterInformation* info, PMTemplateRef* jobTemplateOut)
{
    if (info == nullptr)
        throw AQVNotReadyException("No IPrinterInformation object in APDEManager::CreateJobTemplate", 0, nullptr);
    *jobTemplateOut = nullptr;
    try {
        ATamselTemplate jobTemplate;
        jobTemplate.Create();
        // These settings are made for the model, not read from a job. They supply the two-sided
        // flag and the default colour profile further down.
        std::unique_ptr<AJobSettings> const settings = CreateJobSettings(*info);
        if (!settings)
            throw AQVNotReadyException("No AJobSettings object in APDEManager::CreateJobTemplate", 0, nullptr);

        // The cache refresh gives the template the settings' own entries;
        // whatever fails in it is dropped.
        try {
            // This runs before the entries below are added, and the same template goes on to
            // receive them whether or not the refresh succeeded.
            WriteJobSettingsToURL(settings.get(), GetJobSettingsCacheURL(info->GetModelName()), jobTemplate.get());
        } catch (...) {
        }

        PMRect limits = {};
        PMRect margins = {};
        // This throws when no paper source supports custom paper, and nothing here catches that
        // locally, so such a model gets no template at all.
        GetCustomPaperSizeLimits(info, limits, margins);
        CFStringRef const width = CFSTR("com.apple.print.TemplateSpecific.CustomPaperWidth");
        jobTemplate.Add(width, kPMValueDouble, kPMConstraintRange);
        // Left and right hold the smallest and largest width, top and bottom the same for the
        // height. Limits of left 150, right 900, top 200 and bottom 1200 give a width of 150 to
        // 900 here and a height of 200 to 1200 below.
        SetRange(jobTemplate, width, limits.left, limits.right);
        CFStringRef const height = CFSTR("com.apple.print.TemplateSpecific.CustomPaperHeight");
        jobTemplate.Add(height, kPMValueDouble, kPMConstraintRange);
        SetRange(jobTemplate, height, limits.top, limits.bottom);
        CFStringRef const marginsKey = CFSTR("com.apple.print.TemplateSpecific.PMCustomPageMargins");
        jobTemplate.Add(marginsKey, kPMValuePMRect, kPMConstraintPrivate);
        // The margins get a default only; their constraint is private, so no range or list is set
        // for them.
        SetDefault(jobTemplate,
                   [&](PMTemplateRef t) { return PMTemplateSetPMRectDefaultValue(t, marginsKey, &margins); });

        // The three duplex entries exist only when the model's two-sided setting is true;
        // otherwise the template has none of these keys from here.
        if (variant_cast<bool>(Required(*settings, kSettingTwoSided).GetValue())) {
            CFStringRef const flipped = CFSTR("com.apple.print.PrintSettings.PMDuplexingRequiresFlippedMargins");
            jobTemplate.Add(flipped, kPMValueBoolean, kPMConstraintList);
            SetDefault(jobTemplate,
                       [&](PMTemplateRef t) { return PMTemplateSetBooleanDefaultValue(t, flipped, true); });
            CFStringRef const duplexing = CFSTR("com.apple.print.PrintSettings.PMDuplexing");
            jobTemplate.Add(duplexing, kPMValueSInt32, kPMConstraintList);
            SetList(jobTemplate, duplexing, {1, 3});
            // The default has to be one of the values in the list just set, here its first.
            SetDefault(jobTemplate, [&](PMTemplateRef t) { return PMTemplateSetSInt32DefaultValue(t, duplexing, 1); });
            CFStringRef const pde = CFSTR("com.apple.print.PrintSettings.HasCustomDuplexPDE");
            jobTemplate.Add(pde, kPMValueBoolean, kPMConstraintList);
            SetDefault(jobTemplate, [&](PMTemplateRef t) { return PMTemplateSetBooleanDefaultValue(t, pde, true); });
        }

        CFStringRef const space = CFSTR("com.apple.print.PrintSettings.PMColorSpaceModel");
        jobTemplate.Add(space, kPMValueSInt32, kPMConstraintList);
        bool const color = info->SupportsColor();
        // A colour model offers 2 and 1 with 2 as the default; any other model offers 1 alone,
        // which is then also the default. List and default depend on the same flag and must be
        // changed together.
        SetList(jobTemplate, space, color ? std::vector<std::int32_t>{2, 1} : std::vector<std::int32_t>{1});
        SetDefault(jobTemplate,
                   [&](PMTemplateRef t) { return PMTemplateSetSInt32DefaultValue(t, space, color ? 2 : 1); });

        AColorSyncProfileSet const profiles = info->GetColorSyncProfiles();
        // The default comes from the setting's default value, not from its current value or from
        // the first profile in the set.
        AColorSyncProfileUnique const defaultProfile =
            variant_cast<AColorSyncProfileUnique>(Required(*settings, kSettingColorSyncProfile).GetDefaultValue());
        CFStringRef const profileKey = CFSTR("com.apple.print.PrintSettings.PMColorSyncProfileID");
        jobTemplate.Add(profileKey, kPMValueSInt32, kPMConstraintList);
        std::vector<std::int32_t> identifiers;
        identifiers.reserve(profiles.size());
        // The entry is typed as a 32-bit signed integer, so each identifier is narrowed to that.
        // The default below is narrowed in the same way, so that equal identifiers still match.
        for (AColorSyncProfileUnique const& profile : profiles)
            identifiers.push_back(static_cast<std::int32_t>(profile.GetProfileID()));
        // The list follows the order of the profile set; a model without profiles passes a count
        // of 0.
        SetList(jobTemplate, profileKey, identifiers);
        SetDefault(jobTemplate, [&](PMTemplateRef t) {
            return PMTemplateSetSInt32DefaultValue(t, profileKey,
                                                   static_cast<std::int32_t>(defaultProfile.GetProfileID()));
        });

        CFStringRef const reverse = CFSTR("com.apple.print.TemplateSpecific.PMDefaultReverseOutputOrder");
        jobTemplate.Add(reverse, kPMValueBoolean, kPMConstraintList);
        bool const reversed = info->IsReversePageOrderDefault();
        SetDefault(jobTemplate,
                   [&](PMTemplateRef t) { return PMTemplateSetBooleanDefaultValue(t, reverse, reversed); });
        *jobTemplateOut = jobTemplate.Release();
    } catch (std::exception const&) {
        // Standard exceptions reach the caller with their type and message intact; only something
        // of another type is replaced by the internal exception below.
        throw;
    } catch (...) {
        throw AQVInternalException("Unknown exception caught in APDEManager::CreatePrinterTicket", 0, nullptr);
    }
}

void APDEManager::CreateDialogTemplate(IPrinterInformation* info, void*, PMTemplateRef* jobTemplate, void*)
{
    // The two untyped arguments are not used; the result is exactly that of CreateJobTemplate.
    CreateJobTemplate(info, jobTemplate);
}

}  // namespace classic
