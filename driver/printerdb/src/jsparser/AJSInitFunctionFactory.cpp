/*
 * Creates initialization functions by name from a single registry shared by the whole program. A
 * name has to be registered before Create is called with it, as Create throws when it gets no
 * function.
 */
#include <printerdb/AJSInitFunctionFactory.h>

#include <trvutils/ACreatorRegistry.h>
#include <trvutils/AQVException.h>
#include <trvutils/UTF8Text.h>

namespace {

ACreatorRegistry<AJSInitFunctionFactory::Creator>& Registry()
{
    // Built on first use, so Register also works from static initializers in other source files,
    // whatever order they run in.
    static ACreatorRegistry<AJSInitFunctionFactory::Creator> registry;
    return registry;
}

}  // namespace

IJSInitFunction* AJSInitFunctionFactory::Create(trvutils::AQVString const& name)
{
    std::string const key = UTF8Text(name);
    IJSInitFunction* function = Registry().Create(key);
    if (function == nullptr)
        throw trvutils::AQVNotFoundException(("AJSInitFunctionFactory::Create - not registered: " + key).c_str());
    return function;
}

bool AJSInitFunctionFactory::Register(std::string const& name, Creator creator)
{
    return Registry().Register(name, creator);
}

bool AJSInitFunctionFactory::IsRegistered(std::string const& name)
{
    return Registry().IsRegistered(name);
}

void AJSInitFunctionFactory::GetRegisteredNames(std::vector<std::string>& names)
{
    names = Registry().GetNames();
}
