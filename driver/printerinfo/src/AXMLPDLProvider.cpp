/*
 * Lists the commands of one PDL command group, found below the printer node's "renderer-info
 * pdl-commands" entry. The constructor refuses a null node, which is why GetCommandNames can use
 * it unchecked.
 */
#include "printerinfo/AXMLPDLProvider.h"

#include <printerdb/AAttribute.h>
#include <printerdb/AAttributePath.h>

#include <trvutils/AQVException.h>

#include <vector>

using trvutils::AQVString;

AXMLPDLProvider::AXMLPDLProvider(AAttribute* printerNode) : printerNode_(printerNode)
{
    if (printerNode_ == nullptr)
        throw trvutils::AQVBadParameterException("No printer node for the PDL command provider");
}

void AXMLPDLProvider::GetCommandNames(AQVString const& group, trvutils::AArray& names)
{
    AAttribute* steps = printerNode_->GetRelativeChild(AAttributePath("renderer-info pdl-commands"), true);
    AAttributePath path(group);
    // A blank group gives a path without levels and is refused here, before the lookup below the
    // command list.
    if (path.GetNumLevels() == 0)
        throw trvutils::AQVNotFoundException("No command group named in AXMLPDLProvider::GetCommandNames");
    // The names go out in the order of the description and are appended, so entries already in the
    // caller's array stay.
    std::vector<AAttribute*> commands;
    steps->GetRelativeChild(path, true)->GetChildrenByOrder(commands);
    for (AAttribute* command : commands)
        names.Append(command->GetName().GetCFString());
}
