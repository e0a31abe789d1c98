// Custom colour profiles of the model.
#include <printerinfo/APrinterInformation.h>

#include "NodeHelpers.h"

#include <printerdb/AAttribute.h>
#include <printerdb/IAttributeMgr.h>

#include <trvutils/AArray.h>
#include <trvutils/AUrl.h>

#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFURL.h>

#include <memory>

using trvutils::ADictionary;
using trvutils::AQVString;

// Expands the path held in a profile URL and, on request, turns it into an absolute POSIX path.
// Expansion has to come first, because the URL is parsed from the expanded text.
AQVString APrinterInformation::CompleteProfileURL(AQVString const& url, bool absolutePath)
{
    AQVString text(url);
    GetAttributeMgr()->ExpandPath(text);
    // An empty text is returned as it is, since there is no location to resolve.
    if (absolutePath && !text.IsEmpty())
        text = trvutils::AUrl(text).GetAbsolute().GetSystemPath(kCFURLPOSIXPathStyle);
    return text;
}

// Flattens the two-level list of profile groups into one dictionary keyed by profile name. The
// group names are dropped, so profiles of the same name in two groups share one key. Entries
// already in the caller's dictionary aren't cleared.
void APrinterInformation::GetCustomColorSyncProfiles(bool absolutePaths, ADictionary& profiles)
{
    AAttribute* groups = Node("printer-ticket custom colorsync-profiles");
    std::vector<AAttribute*> groupList;
    groups->GetChildrenByOrder(groupList);
    for (AAttribute* group : groupList) {
        std::vector<AAttribute*> elements;
        group->GetChildrenByOrder(elements);
        for (AAttribute* element : elements) {
            AQVString name = element->GetName();
            // These two names are entries of a group that aren't listed as profiles.
            if (name == AQVString("Default") || name == AQVString("custom-profile"))
                continue;
            ADictionary profile = DictionaryOf(element);
            AQVString url;
            if (profile.ContainsKey("Profile-URL"))
                profile.GetData("Profile-URL", &url);
            // The URL is written back even where the element had none, so each profile handed out
            // carries the key.
            profile.SetData("Profile-URL", CompleteProfileURL(url, absolutePaths));
            profiles.SetData(name, profile);
        }
    }
}

// Replaces the settings with the custom profile entry and its completed URL; without that entry
// the caller's dictionary is left untouched. Only the allowed formats are optional: a failure
// while reading the URL reaches the caller.
void APrinterInformation::GetCustomColorSyncProfileSettings(bool absolutePaths, ADictionary& settings)
{
    AAttribute* custom = FindNode("other-printer-settings custom-colorsync-profiles");
    if (custom == nullptr)
        return;
    settings = DictionaryOf(custom);
    AQVString url = custom->GetChildStringVal("Profile-URL");
    settings.SetData("Profile-URL", CompleteProfileURL(url, absolutePaths));
    try {
        ADictionary formats = DictionaryOf(Node("ColorSync-profiles custom-profile"));
        trvutils::AArray allowed;
        formats.GetData("allowed-formats", &allowed);
        int bits = 0;
        for (unsigned long long i = 0; i < allowed.GetCount(); ++i) {
            void const* value = allowed.GetValue(i);
            // Elements that aren't numbers are skipped, because CFNumberGetValue may be called
            // only on a CFNumber.
            if (value == nullptr || CFGetTypeID(value) != CFNumberGetTypeID())
                continue;
            int element = 0;
            CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &element);
            // The list is folded into one bit mask: the elements 1 and 4 give 5, and a repeated
            // element changes nothing.
            bits |= element;
        }
        settings.SetData("allowed-formats", bits);
    } catch (...) {
        // Without allowed formats the settings simply lack them.
    }
}
