/*
 * Looks up which class a printer model uses for a given role, from a fixed table of model, role
 * and class name.
 */
#include <legacystatus/ClassicRoles.h>

#include <cstring>

namespace classic {

namespace {

struct RoleEntry {
    char const* model;
    char const* role;
    char const* className;
};

// The disc printer reports the Trv Tavnik status string on every
// connection its description lists.
constexpr RoleEntry kRoles[] = {
    {"Varnholt_Quenby", "APrinterStatus", "APrinterStatus"},
    {"Varnholt_Quenby", "AStatusInterpreter", "AQLMTavnikStatusInterpreter"},
    {"Varnholt_Quenby", "ADeviceStateParser Generic", "ATrvTavnikDeviceStateParserFactory"},
    {"Varnholt_Quenby", "ADeviceStateParser USB", "ATrvTavnikDeviceStateParserFactory"},
};

}  // namespace

// Both texts must match exactly, including case, and the first matching row wins. A null text or
// an unknown pair gives an empty string instead of an exception, so the caller has to handle that
// result.
trvutils::AQVString ClassicClassNameForRole(trvutils::AQVString const& modelNode, trvutils::AQVString const& role)
{
    char const* const model = modelNode.GetUTF8String();
    char const* const wanted = role.GetUTF8String();
    if (model == nullptr || wanted == nullptr)
        return {};
    for (RoleEntry const& entry : kRoles)
        if (std::strcmp(entry.model, model) == 0 && std::strcmp(entry.role, wanted) == 0)
            return trvutils::AQVString(entry.className);
    return {};
}

}  // namespace classic
