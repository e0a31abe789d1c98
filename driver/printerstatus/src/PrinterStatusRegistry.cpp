// The class-name registries of printer statuses and status interpreters.
#include <printerstatus/ADMFPrinterStatus.h>
#include <printerstatus/ADMFStatusInterpreter.h>
#include <printerstatus/IPrinterStatus.h>
#include <printerstatus/IStatusInterpreter.h>

#include <printerinfo/IPrinterInformation.h>

#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>

#include <map>
#include <string>

namespace {

std::map<std::string, PrinterStatusCreator>& StatusCreators()
{
    static std::map<std::string, PrinterStatusCreator> creators;
    return creators;
}

std::map<std::string, StatusInterpreterCreator>& InterpreterCreators()
{
    static std::map<std::string, StatusInterpreterCreator> creators;
    return creators;
}

std::string ClassName(IPrinterInformation* printerInfo, char const* role)
{
    trvutils::AQVString const className = printerInfo->GetClassName(trvutils::AQVString(role));
    char const* const name = className.GetCString();
    return name == nullptr ? std::string() : std::string(name);
}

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

bool RegisterPrinterStatusClass(char const* name, PrinterStatusCreator creator)
{
    return StatusCreators().emplace(name, creator).second;
}

bool RegisterStatusInterpreterClass(char const* name, StatusInterpreterCreator creator)
{
    return InterpreterCreators().emplace(name, creator).second;
}

IPrinterStatus* IPrinterStatus::Create(IPrinterInformation* printerInfo)
{
    if (printerInfo == nullptr)
        return nullptr;
    auto const found = StatusCreators().find(ClassName(printerInfo, "APrinterStatus"));
    return found == StatusCreators().end() ? nullptr : found->second();
}

IStatusInterpreter* IStatusInterpreter::Create(IPrinterStatus* status, IPrinterInformation* printerInfo,
                                               IJobSettingsServer* jobSettings)
{
    if (status == nullptr || printerInfo == nullptr || jobSettings == nullptr)
        throw trvutils::AQVNotFoundException("IStatusInterpreter::Create - NULL parameters: ");
    std::string const name = ClassName(printerInfo, "AStatusInterpreter");
    auto const found = InterpreterCreators().find(name);
    if (found == InterpreterCreators().end())
        throw trvutils::AQVNotFoundException(("IStatusInterpreter::Create - not registered: " + name).c_str());
    IStatusInterpreter* interpreter = found->second();
    if (interpreter == nullptr)
        throw trvutils::AQVNotFoundException(("IStatusInterpreter::Create - not registered: " + name).c_str());
    try {
        interpreter->Init(status, printerInfo, jobSettings);
    } catch (...) {
        interpreter->Release();
        throw;
    }
    return interpreter;
}
