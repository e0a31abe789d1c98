// The model names the repository lists and its PPDs carry: the device-ID
// model names ("MDL") of a printer's connection kinds, with the maker's
// name in front.
#ifndef REPOSITORY_MODELNAMES_H
#define REPOSITORY_MODELNAMES_H

#include <legacyprinterinfo/IPrinterInformation.h>
#include <legacyutility/ClassicTypes.h>

#include <cstdint>
#include <set>

class AAttribute;

namespace classic {

// Ordered by CFStringCompare without options; each name once.
using ModelNameSet = std::set<AQVString, AQVStringLess>;

// The model name with the manufacturer, a blank, in front, unless the name
// already starts so (letter case aside) or the manufacturer is empty.
AQVString MakeFullModelName(AQVString const& model, AQVString const& manufacturer);
// Adds the string entries under the connection node's "MDL" child; answers
// how many entries there are (0 without "MDL"). An entry that is no string
// raises AQVNotReadyException "Invalid type in AAttribVal::GetString".
std::int32_t AddDeviceIDModelNames(AAttribute& connection, ModelNameSet& names);
// Adds the names of every connection kind of the model; when the last of
// its "Default" and "USB" kinds has none (or there are no kinds), also the
// model's node name with blanks for underscores.
void CollectModelNames(AAttribute& model, ModelNameSet& names);
AQVString& IntegerToString(std::int32_t value, AQVString& out);

}  // namespace classic

#endif
