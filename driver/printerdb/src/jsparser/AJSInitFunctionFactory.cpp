#include <printerdb/AJSInitFunctionFactory.h>

#include <trvutils/AQVException.h>

#include <map>

namespace {

std::map<std::string, AJSInitFunctionFactory::Creator>& Registry()
{
    static std::map<std::string, AJSInitFunctionFactory::Creator> registry;
    return registry;
}

}  // namespace

IJSInitFunction* AJSInitFunctionFactory::Create(trvutils::AQVString const& name)
{
    char const* text = name.GetCString();
    std::string key = text != nullptr ? text : "";
    auto found = Registry().find(key);
    IJSInitFunction* function = found != Registry().end() && found->second != nullptr ? found->second() : nullptr;
    if (function == nullptr)
        throw trvutils::AQVNotFoundException(("AJSInitFunctionFactory::Create - not registered: " + key).c_str());
    return function;
}

bool AJSInitFunctionFactory::Register(std::string const& name, Creator creator)
{
    return Registry().emplace(name, creator).second;
}

bool AJSInitFunctionFactory::IsRegistered(std::string const& name) { return Registry().count(name) != 0; }

void AJSInitFunctionFactory::GetRegisteredNames(std::vector<std::string>& names)
{
    names.clear();
    for (auto const& entry : Registry())
        names.push_back(entry.first);
}
