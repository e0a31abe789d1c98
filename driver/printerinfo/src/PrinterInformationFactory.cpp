// Creation by class name through the model's class registry, and the model
// lookup below "tamsel printers".
#include <printerinfo/IPrinterInformation.h>

#include "ClassRegistryPath.h"

#include <printerinfo/APrinterInformation.h>

#include <printerdb/AAttribute.h>
#include <printerdb/IAttributeMgr.h>

#include <trvutils/ACreatorRegistry.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/AQVException.h>
#include <trvutils/UTF8Text.h>

#include <string>

using trvutils::AQVString;

namespace {

// Picks and builds the printer information object for a model. Creators are kept by class name in
// one function-local registry, and the printer database says which name a model uses. Create goes
// from the model string to the model's node, from there to the class name under "class-registry",
// and then to the registered creator, whose object gets Init before it is handed out. The registry
// sits inside a function so that it exists by the time the namespace-scope registration uses it
// during start-up.
ACreatorRegistry<PrinterInformationCreator>& Factories()
{
    static ACreatorRegistry<PrinterInformationCreator> factories;
    return factories;
}

template <class T>
IPrinterInformation* CreateShared()
{
    // Each instantiation is a plain function without arguments, so its address can be stored as
    // the creator for T.
    return ASharedObject<T>::Create();
}

// Runs during static initialisation. The && means the second class is registered only if the first
// registration returned true.
bool const kRegistered = RegisterPrinterInformationClass("APrinterInformation", &CreateShared<APrinterInformation>) &&
    RegisterPrinterInformationClass("AQLMPrinterInformation", &CreateShared<AQLMPrinterInformation>);

// Whether one of the available "pbm-info * MDL *" values of a printer is
// the model; a value that is not a string raises.
bool MatchesIdentity(AAttribute* printer, AQVString const& model)
{
    // Walks pbm-info, its entries, their MDL node and its values. Missing or unavailable levels
    // are skipped, so one incomplete entry does not hide a match in a later one.
    AAttribute* info = printer->GetNamedChildNoThrow("pbm-info", true);
    if (info == nullptr)
        return false;
    unsigned long const infoCount = info->GetNumChildren(true);
    for (unsigned long i = 0; i < infoCount; ++i) {
        AAttribute* entry = info->GetIndexedChild(i, true);
        if (entry == nullptr || !entry->IsAvailable())
            continue;
        AAttribute* mdl = entry->GetNamedChildNoThrow("MDL", true);
        if (mdl == nullptr)
            continue;
        unsigned long const mdlCount = mdl->GetNumChildren(true);
        for (unsigned long j = 0; j < mdlCount; ++j) {
            AAttribute* value = mdl->GetIndexedChild(j, true);
            if (value == nullptr || !value->IsAvailable())
                continue;
            // The comparison is exact. GetString raises on another value type, and
            // FindModelNodeName catches a std::exception from here and stops its search.
            if (value->GetValue(true).GetString() == model)
                return true;
        }
    }
    return false;
}

}  // namespace

bool RegisterPrinterInformationClass(char const* name, PrinterInformationCreator creator)
{
    return Factories().Register(name, creator);
}

IPrinterInformation* CreateRegisteredPrinterInformation(char const* name)
{
    return Factories().Create(name);
}

// Returns null when no class name is found, which covers a null manager, an unknown model and a
// model without the role. The lambda's references to model and manager are good for the length of
// this call.
IPrinterInformation* IPrinterInformation::Create(AQVString const& model, IAttributeMgr* manager)
{
    (void)kRegistered;
    AQVString className = GetClassNameForRole(manager, model, "APrinterInformation");
    if (className.IsEmpty())
        return nullptr;
    return Factories().CreateInitialised(UTF8Text(className),
                                         [&](IPrinterInformation& info) { info.Init(model, manager); });
}

AAttributePath ClassRegistryPath(AQVString const& role)
{
    // A role of several names ("AIOInterfaceFactory USB") is a path of its own.
    AAttributePath path("class-registry");
    // Parsing the role first splits it into levels, so "AIOInterfaceFactory USB" adds two
    // components and the finished path has three.
    AAttributePath const names(role);
    for (std::size_t level = 0; level < names.GetNumLevels(); ++level)
        path.AddPathComponent(names.GetPathComponent(level));
    return path;
}

AQVString GetClassNameForRole(IAttributeMgr* manager, AQVString const& model, AQVString const& role)
{
    // Every failure becomes an empty string, including the not-found exception of GetModelNode, so
    // callers test IsEmpty instead of catching.
    try {
        AAttribute* node = GetModelNode(manager, model);
        return node->GetChildStringVal(ClassRegistryPath(role));
    } catch (...) {
        return AQVString();
    }
}

AAttribute* GetModelNode(IAttributeMgr* manager, AQVString const& model)
{
    AQVString name;
    FindModelNodeName(manager, model, name);
    // An empty name also stands for a null manager, so this check has to come before manager is
    // dereferenced below.
    if (name.IsEmpty())
        throw trvutils::AQVNotFoundException("Printer root tag is not found.");
    AAttributePath path("tamsel printers");
    path.AddPathComponent(name);
    return manager->GetAttribute(path);
}

void FindModelNodeName(IAttributeMgr* manager, AQVString const& model, AQVString& name)
{
    // Cleared first, so that an empty name on return means no match, whatever the caller passed
    // in.
    name.Clear();
    if (manager == nullptr)
        return;
    try {
        AAttribute* printers = manager->GetAttribute(AAttributePath("tamsel printers"));
        unsigned long const count = printers->GetNumChildren(true);
        for (unsigned long i = 0; i < count; ++i) {
            AAttribute* printer = printers->GetIndexedChild(i, true);
            if (printer == nullptr || !printer->IsAvailable())
                continue;
            // The first printer in child order that passes one of the three tests wins: identity
            // value, name with blanks, or raw name.
            if (MatchesIdentity(printer, model) || NodeNameWithBlanks(printer) == model ||
                printer->GetName() == model) {
                // The raw node name is returned even if another form matched, because GetModelNode
                // uses it as a path component.
                name = printer->GetName();
                return;
            }
        }
    } catch (std::exception const&) {
        // A broken description ends the search with what was found.
    }
}

AQVString NodeNameWithBlanks(AAttribute* node)
{
    // Works on a local string; the node keeps its name. A node "Series_100" thus matches the model
    // "Series 100".
    AQVString name = node->GetName();
    name.FindAndReplace(AQVString("_"), AQVString(" "), 0, true, false);
    return name;
}
