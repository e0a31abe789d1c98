#include <devicestate/IDeviceStateParserFactory.h>

#include "DeviceStateFamilies.h"

#include <trvutils/AQVException.h>

#include <map>
#include <string>

using trvutils::AQVBadParameterException;
using trvutils::AQVString;

namespace {

std::map<std::string, IDeviceStateParserFactory::Creator>& Registry()
{
    static std::map<std::string, IDeviceStateParserFactory::Creator> registry;
    return registry;
}

// The families register here, so that any program that can create a factory
// also links them.
bool const gFamiliesRegistered = (RegisterDeviceStateParserFamilies(), true);

}  // namespace

bool IDeviceStateParserFactory::Register(char const* className, Creator creator)
{
    return Registry().emplace(className, creator).second;
}

std::vector<std::string> IDeviceStateParserFactory::GetRegisteredNames()
{
    std::vector<std::string> names;
    for (auto const& entry : Registry())
        names.push_back(entry.first);
    return names;
}

IDeviceStateParserFactory* IDeviceStateParserFactory::Create(AQVString const& className)
{
    (void)gFamiliesRegistered;
    char const* name = className.GetCString(AQVString::GetDefaultEncoding());
    auto found = name != nullptr ? Registry().find(name) : Registry().end();
    IDeviceStateParserFactory* factory = found != Registry().end() ? found->second() : nullptr;
    if (factory == nullptr)
        throw AQVBadParameterException("Bad device state parser factory type in IDeviceStateParserFactory::Create");
    return factory;
}

void GetCartridgeStatesForType(int type, std::vector<int>& states)
{
    states.clear();
    if (type < 1 || type > 3)
        return;
    for (int state = 0; state <= 12; ++state)
        states.push_back(state);
    if (type == 2)
        return;
    for (int state : {14, 15, 16, 17, 18, 13})
        states.push_back(state);
    for (int state = 19; state <= 32; ++state)
        states.push_back(state);
}
