/*
 * Gathers the names a printer model goes by and offers two text helpers beside that.
 * CollectModelNames hands each connection under the model's info node to AddDeviceIDModelNames,
 * which adds the connection's MDL values to the caller's set, and the returned count helps decide
 * whether a default name is added too.
 */
#include <repository/ModelNames.h>

#include <legacyprinterinfo/PrinterInfoDefs.h>

#include <printerdb/AAttribVal.h>
#include <printerdb/AAttribute.h>
#include <printerdb/AAttributePath.h>

#include <string>
#include <vector>

namespace classic {

AQVString MakeFullModelName(AQVString const& model, AQVString const& manufacturer)
{
    if (manufacturer.IsEmpty())
        return model;
    unsigned long long const length = manufacturer.GetLength();
    // The length test comes first to keep the index in range. With "Acme", "ACME 900" comes back
    // unchanged, "900" becomes "Acme 900", and "Acme900" is prefixed because no blank follows the
    // maker's name.
    if (model.GetLength() > length && model[length] == ' ' &&
        AQVString(model, 0, length).Compare(manufacturer, kCFCompareCaseInsensitive) == kCFCompareEqualTo)
        return model;
    AQVString full(manufacturer);
    full.Append(" ");
    full.Append(model);
    return full;
}

std::int32_t AddDeviceIDModelNames(AAttribute& connection, ModelNameSet& names)
{
    AAttribute* const list = connection.GetNamedChildNoThrow(AQVString("MDL"), true);
    if (list == nullptr)
        return 0;
    std::vector<AAttribute*> entries;
    list->GetChildren(entries);
    for (AAttribute* entry : entries) {
        AAttribVal const value = entry->GetValue(true);
        if (value.GetType() != AAttribVal::kTypeString)
            throw AQVNotReadyException("Invalid type in AAttribVal::GetString", 0, nullptr);
        names.insert(value.GetString());
    }
    // Counts the entries read, not the names new to the set, so a connection that only repeats
    // known names still counts as having some.
    return static_cast<std::int32_t>(entries.size());
}

void CollectModelNames(AAttribute& model, ModelNameSet& names)
{
    bool found = false;
    if (AAttribute* const info = model.GetRelativeChildNoThrow(AAttributePath(PrinterInfoDefs::kPBMInfoAttr), true)) {
        std::vector<AAttribute*> connections;
        info->GetChildren(connections);
        for (AAttribute* connection : connections) {
            AQVString const name = connection->GetName();
            bool const primary = name.Compare(PrinterInfoDefs::kDefaultTagAttr) == kCFCompareEqualTo ||
                name.Compare("USB") == kCFCompareEqualTo;
            std::int32_t const count = AddDeviceIDModelNames(*connection, names);
            if (primary)
                found = count != 0;
        }
    }
    // Also reached when the model has no info node at all.
    if (!found)
        names.insert(PrinterInfoXMLUtility::MakeDefaultModelName(&model));
}

AQVString& IntegerToString(std::int32_t value, AQVString& out)
{
    out = AQVString(std::to_string(value).c_str());
    return out;
}

}  // namespace classic
