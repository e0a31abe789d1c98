// Device-state parser factories: one per printer family, found by its class
// name, each handing out parsers for its family's whole device-state string.
#ifndef DEVICESTATE_IDEVICESTATEPARSERFACTORY_H
#define DEVICESTATE_IDEVICESTATEPARSERFACTORY_H

#include <devicestate/DeviceStateParsers.h>

#include <trvutils/AQVString.h>

#include <memory>
#include <vector>

class IDeviceStateParserFactory {
public:
    // The factory registered under `className` (exact comparison), with one
    // reference the caller gives back by Release. An unknown name raises
    // AQVBadParameterException.
    static IDeviceStateParserFactory* Create(trvutils::AQVString const& className);

    using Creator = IDeviceStateParserFactory* (*)();
    // Adds a creator unless the name is registered already; answers whether it did.
    static bool Register(char const* className, Creator creator);
    // The registered names in name order.
    static std::vector<std::string> GetRegisteredNames();

    virtual long Retain() = 0;
    virtual long Release() = 0;
    // A new parser of the family's layout; every call builds new sub-parsers.
    virtual std::unique_ptr<AOrderedDeviceStateParser> CreateParser() = 0;
    virtual ~IDeviceStateParserFactory() = default;
};

// The cartridge-state numbers that apply to a cartridge type (1 to 3); the
// list is emptied first, and stays empty for any other type.
void GetCartridgeStatesForType(int type, std::vector<int>& states);

#endif
