// ACRIOInterface: the registry that creates IO interfaces by class name.
// Every concrete class registers one factory under its own name from a
// static initialiser; aggregate factories build a chain from a name list.
#ifndef IO_ACRIOINTERFACE_H
#define IO_ACRIOINTERFACE_H

#include <io/IIOInterface.h>

#include <trvutils/AQVString.h>

class ABasicIO;
class IIOConnection;
class IIOStatusInterpreter;

class ACRIOInterfaceEnvir {
public:
    // Handed by pointer to every factory. Created objects keep the first
    // two; direct interfaces copy the data layer.
    struct AConstructParam {
        IIOStatusInterpreter* interpreter;
        IIOConnection* connection;
        ABasicIO* basicIO;
    };
};

class ACRIOInterface : public IIOInterface, public ACRIOInterfaceEnvir {
public:
    class KeyClassFactoryProtocol {
    public:
        virtual IIOInterface* Create(AConstructParam* parameter) = 0;
        // Reason 1: the registry is going away; do not touch it again.
        virtual void Release(int reason) = 0;
        virtual ~KeyClassFactoryProtocol() = default;
        virtual void GetKey(char const** text) const = 0;
    };

    // A null factory raises AQVBadParameterException; an entry with the
    // same hash is replaced.
    static void Register(char const* name, KeyClassFactoryProtocol* factory);
    // Removes the entry of the name's hash; never raises.
    static void Unregister(char const* name) noexcept;
    // AQVNotFoundException "No requested Class Factory" when none.
    static KeyClassFactoryProtocol* Find(char const* name);
    // Finds under the registry lock, creates outside it.
    static IIOInterface* CreateObject(char const* name, AConstructParam* parameter);

    // The caller owns the one reference. Every AQVException on the way
    // becomes AQVNotFoundException "ACRIOInterface::Create - not
    // registered: <name>"; other exceptions pass unchanged.
    static IIOInterface* Create(trvutils::AQVString const& name, IIOConnection* connection, ABasicIO* basicIO,
                                IIOStatusInterpreter* interpreter);
};

#endif
