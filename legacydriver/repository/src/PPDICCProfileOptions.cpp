// The colour profiles a queue offers: the profile choice, the qualifier
// that names it, and one profile-file statement per profile.
#include <repository/AGenerator.h>

#include <ppdmodel/PPDReplyLines.h>
#include <ppdmodel/PPDValues.h>

#include <CoreFoundation/CFURL.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <cstdint>
#include <optional>
#include <string>

namespace PPD {

using namespace classic;

namespace {

// The identifier as unsigned decimal digits.
AQVString IDText(AColorSyncProfileUnique const& profile)
{
    return AQVString(std::to_string(static_cast<std::uint32_t>(profile.GetProfileID())).c_str());
}

// The file path of a profile's URL text, escapes decoded; none for a text
// that is no URL.
std::optional<AQVString> ProfilePath(AQVString const& url)
{
    TRVCFOwner<CFURLRef> const relative(CFURLCreateWithString(kCFAllocatorDefault, url.GetCFString(), nullptr));
    if (!relative.get())
        return std::nullopt;
    TRVCFOwner<CFURLRef> const absolute(CFURLCopyAbsoluteURL(relative.get()));
    if (!absolute.get())
        return std::nullopt;
    TRVCFOwner<CFStringRef> const path(CFURLCopyFileSystemPath(absolute.get(), kCFURLPOSIXPathStyle));
    if (!path.get())
        return std::nullopt;
    return AQVString(path.get());
}

}  // namespace

void AGenerator::WriteICCProfileOptions(AGroup& group) const
{
    AQVString const keyword("TRVICCProfileId");
    AUI& block = *group.AddUI(AWord(keyword, Localize(AQVString("ColorSync profile"))), AUI::kPickOne);
    AInvocationValue const blank(" ");
    block.AddDefaultChoice(blank, AWord("None", Localize(AQVString("Automatic"))), true);

    AColorSyncProfileSet const profiles = fPrinterInformation->GetColorSyncProfiles();
    for (AColorSyncProfileUnique const& profile : profiles)
        block.AddDefaultChoice(blank, AWord(IDText(profile), profile.GetUserName()), false);

    group.AddConstraint(keyword, keyword, AQVString(), AQVString(), false);
    group.AddKeyWordRecorder(AQVString("cupsICCQualifier3"))
        ->AddMainWord(AStringValue(keyword, AQVString()), AWord("", AQVString()));

    AKeyWordRecorder& files = *group.AddKeyWordRecorder(AQVString("cupsICCProfile"));
    for (AColorSyncProfileUnique const& profile : profiles) {
        std::optional<AQVString> const path = ProfilePath(profile.GetCodeName());
        if (!path) {
            // The choice stays; no file can be named for it.
            PrintWarning(AQVString("Profile URL \"") + profile.GetCodeName() + "\" is not a valid URL: no file for " +
                         "profile " + IDText(profile) + ".");
            continue;
        }
        files.AddMainWord(AQuotedValue(*path),
                          AWord(AQVString("..") + IDText(profile), Localize(profile.GetUserName())));
    }
}

}  // namespace PPD
