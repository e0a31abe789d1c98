// The class-name registries of printer statuses and status interpreters.
#include <printerstatus/ADMFPrinterStatus.h>
#include <printerstatus/ADMFStatusInterpreter.h>
#include <printerstatus/IPrinterStatus.h>
#include <printerstatus/IStatusInterpreter.h>

#include <printerinfo/IPrinterInformation.h>

#include <trvutils/ACreatorRegistry.h>
#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/UTF8Text.h>

#include <string>

namespace {

// A static inside a function is built on first use. Registrations run while globals are being
// initialised, so a plain global registry might not exist yet when the first one arrives.
ACreatorRegistry<PrinterStatusCreator>& StatusCreators()
{
    static ACreatorRegistry<PrinterStatusCreator> creators;
    return creators;
}

ACreatorRegistry<StatusInterpreterCreator>& InterpreterCreators()
{
    static ACreatorRegistry<StatusInterpreterCreator> creators;
    return creators;
}

// The printer information maps a role to the class that plays it for this printer, and that class
// name is the key into the registry.
std::string ClassName(IPrinterInformation* printerInfo, char const* role)
{
    return UTF8Text(printerInfo->GetClassName(trvutils::AQVString(role)));
}

// Creates the concrete class but returns the interface pointer, which gives the function the
// signature the registry's creators need.
template <class T, class I>
I* CreateShared()
{
    return ASharedObject<T>::Create();
}

// The registered implementations live beside the registries, so that every
// program that can create a status or an interpreter links them.
[[maybe_unused]] bool const kRegistered =
    RegisterPrinterStatusClass("ADMFPrinterStatus", &CreateShared<ADMFPrinterStatus, IPrinterStatus>) &&
    RegisterStatusInterpreterClass("ADMFStatusInterpreter", &CreateShared<ADMFStatusInterpreter, IStatusInterpreter>);

}  // namespace

// The result matters to kRegistered, which chains its registrations with &&: a false from the
// first would skip the second.
bool RegisterPrinterStatusClass(char const* name, PrinterStatusCreator creator)
{
    return StatusCreators().Register(name, creator);
}

bool RegisterStatusInterpreterClass(char const* name, StatusInterpreterCreator creator)
{
    return InterpreterCreators().Register(name, creator);
}

// Null printer information gives null here, whereas IStatusInterpreter::Create throws for null
// parameters.
IPrinterStatus* IPrinterStatus::Create(IPrinterInformation* printerInfo)
{
    if (printerInfo == nullptr)
        return nullptr;
    return StatusCreators().Create(ClassName(printerInfo, "APrinterStatus"));
}

IStatusInterpreter* IStatusInterpreter::Create(IPrinterStatus* status, IPrinterInformation* printerInfo,
                                               IJobSettingsServer* jobSettings)
{
    if (status == nullptr || printerInfo == nullptr || jobSettings == nullptr)
        throw trvutils::AQVNotFoundException("IStatusInterpreter::Create - NULL parameters: ");
    std::string const name = ClassName(printerInfo, "AStatusInterpreter");
    // Init runs through the callback, inside the creation, so the caller receives an interpreter
    // that already knows its status, printer and job settings.
    IStatusInterpreter* interpreter = InterpreterCreators().CreateInitialised(
        name, [&](IStatusInterpreter& made) { made.Init(status, printerInfo, jobSettings); });
    // A null result is turned into an exception that carries the class name looked up, so this
    // method never returns null.
    if (interpreter == nullptr)
        throw trvutils::AQVNotFoundException(("IStatusInterpreter::Create - not registered: " + name).c_str());
    return interpreter;
}
