/*
 * Keeps the creators of the parser factories by class name and makes a factory on request,
 * throwing for an unknown name; it also lists the cartridge states of a type. The families are
 * registered during static initialisation, so a program needs no call of its own before Create.
 */
#include <devicestate/IDeviceStateParserFactory.h>

#include "DeviceStateFamilies.h"

#include <trvutils/ACreatorRegistry.h>
#include <trvutils/AQVException.h>
#include <trvutils/UTF8Text.h>

#include <string>

using trvutils::AQVBadParameterException;
using trvutils::AQVString;

namespace {

ACreatorRegistry<IDeviceStateParserFactory::Creator>& Registry()
{
    // Built on first use, so registration from another file's static initialiser finds it ready.
    static ACreatorRegistry<IDeviceStateParserFactory::Creator> registry;
    return registry;
}

// The families register here, so that any program that can create a factory
// also links them.
bool const gFamiliesRegistered = (RegisterDeviceStateParserFamilies(), true);

}  // namespace

bool IDeviceStateParserFactory::Register(char const* className, Creator creator)
{
    return Registry().Register(className, creator);
}

std::vector<std::string> IDeviceStateParserFactory::GetRegisteredNames()
{
    return Registry().GetNames();
}

IDeviceStateParserFactory* IDeviceStateParserFactory::Create(AQVString const& className)
{
    (void)gFamiliesRegistered;
    IDeviceStateParserFactory* factory = Registry().Create(UTF8Text(className));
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
    // 13 comes after 18, so the finished list is not in ascending order; types 1 and 3 get 33
    // states.
    for (int state : {14, 15, 16, 17, 18, 13})
        states.push_back(state);
    for (int state = 19; state <= 32; ++state)
        states.push_back(state);
}
