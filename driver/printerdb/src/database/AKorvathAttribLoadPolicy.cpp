/*
 * Decides which elements of a description file enter the attribute tree and which existing node a
 * new one is merged into. ShouldLoad filters by the Platform and CodeBase attributes, using the
 * running system's version and the code base chosen at creation. A nonzero printersRoot_ lifts the
 * platform test for the direct children of the "tamsel printers" folder. Merging pairs nodes by
 * name through FindMergeTarget.
 */
#include <printerdb/AAttribLoadPolicy.h>

#include "CurrentSystemVersion.h"

#include <printerdb/AAttribute.h>
#include <printerdb/ANode.h>

using trvutils::AQVString;

AKorvathAttribLoadPolicy* AKorvathAttribLoadPolicy::Create(CodeBase codeBase, int printersRoot)
{
    return new AKorvathAttribLoadPolicy(codeBase, printersRoot);
}

AQVString AKorvathAttribLoadPolicy::GetCodeBaseName() const
{
    return AQVString(codeBase_ == kCodeBaseTamsel ? "Tamsel" : "Tessik");
}

namespace {

// Whether `node` is "tamsel printers": a "printers" element in a "tamsel"
// element right below the document. Asked of every element read, so the
// names are compared without making the node's path.
bool IsPrintersFolder(AAttribute const* node)
{
    static AQVString const kTamsel("tamsel");
    static AQVString const kPrinters("printers");
    ANode const* tamsel = node->GetParentNode();
    ANode const* document = tamsel != nullptr ? tamsel->GetParentNode() : nullptr;
    // The grandparent must exist and have no parent itself, which places the node exactly two
    // levels below the top. It also makes sure tamsel is not null when it is used below.
    if (document == nullptr || document->GetParentNode() != nullptr)
        return false;
    return node->GetName() == kPrinters && static_cast<AAttribute const*>(tamsel)->GetName() == kTamsel;
}

}  // namespace

bool AKorvathAttribLoadPolicy::ShouldLoad(AAttribute* parent, AAttribute* child)
{
    static AQVString const kPlatform("Platform");
    static AQVString const kCodeBase("CodeBase");
    bool const belowPrinters = printersRoot_ != 0 && IsPrintersFolder(parent);
    AQVString platform;
    AQVString codeBase;
    // The results are ignored because both strings start empty, and an empty one sets no
    // restriction.
    child->GetOwnXMLAttribute(kPlatform, platform);
    child->GetOwnXMLAttribute(kCodeBase, codeBase);
    // Only the platform test is lifted below the printers folder; a CodeBase that differs still
    // keeps the child out. The version comparison runs last, when neither cheaper test has passed.
    bool platformPasses = belowPrinters || platform.IsEmpty() || IsPlatformSupported(platform);
    return platformPasses && (codeBase.IsEmpty() || codeBase == GetCodeBaseName());
}

bool AKorvathAttribLoadPolicy::IndexChildByName(AAttribute*, AAttribute*)
{
    return true;
}

// Returns 0 and sets found when the target has a child of the same name. Otherwise it returns 1
// and leaves found as it was, so callers must look at the result first.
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
