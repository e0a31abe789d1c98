#include <printerdb/AAttribLoadPolicy.h>

#include "CurrentSystemVersion.h"

#include <printerdb/AAttribute.h>

using trvutils::AQVString;

AKorvathAttribLoadPolicy* AKorvathAttribLoadPolicy::Create(CodeBase codeBase, int printersRoot)
{
    return new AKorvathAttribLoadPolicy(codeBase, printersRoot);
}

AQVString AKorvathAttribLoadPolicy::GetCodeBaseName() const
{
    return AQVString(codeBase_ == kCodeBaseTamsel ? "Tamsel" : "Tessik");
}

bool AKorvathAttribLoadPolicy::ShouldLoad(AAttribute* parent, AAttribute* child)
{
    bool belowPrinters = false;
    if (printersRoot_ != 0) {
        AAttributePath path = parent->GetPath();
        belowPrinters = path.GetNumLevels() == 2 && path.GetPathComponent(0) == AQVString("tamsel") &&
            path.GetPathComponent(1) == AQVString("printers");
    }
    AQVString platform;
    AQVString codeBase;
    child->GetOwnXMLAttribute(AQVString("Platform"), platform);
    child->GetOwnXMLAttribute(AQVString("CodeBase"), codeBase);
    bool platformPasses = belowPrinters || platform.IsEmpty() || IsPlatformSupported(platform);
    return platformPasses && (codeBase.IsEmpty() || codeBase == GetCodeBaseName());
}

bool AKorvathAttribLoadPolicy::IndexChildByName(AAttribute*, AAttribute*)
{
    return true;
}

int AKorvathAttribLoadPolicy::FindMergeTarget(AAttribute* target, AAttribute* child, AAttribute*& found)
{
    AAttribute* match = target->GetNamedChildNoThrow(child->GetName(), false);
    if (match == nullptr)
        return 1;
    found = match;
    return 0;
}

bool AKorvathAttribLoadPolicy::IsPlatformSupported(AQVString const& platform)
{
    return AAttribute::IsPlatformSupported(platform, AQVString("OSX"), CurrentSystemVersion(), GetCodeBaseName());
}
