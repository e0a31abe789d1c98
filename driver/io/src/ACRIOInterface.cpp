/*
 * Keeps a process-wide map from class names to factories and creates I/O interface objects through
 * it. Factories enter and leave by Register and Unregister; Create goes through CreateObject to
 * Find, which first makes sure the built-in classes are registered. Map access in these methods
 * happens under one lock word, but the factory itself runs after the lock is released. The map
 * holds bare pointers, so a factory must unregister before it goes away.
 */
#include <io/ACRIOInterface.h>

#include <io/AHashKey.h>

#include "IOInterfaceRegistrations.h"

#include <trvutils/AQVException.h>
#include <trvutils/CriticalRegion.h>

#include <cstdint>
#include <map>
#include <string>

namespace {

using Factory = ACRIOInterface::KeyClassFactoryProtocol;

// The factory map; at exit it tells every factory still registered that the
// registry is gone, so their own at-exit destructors leave it alone.
struct FactoryMap {
    std::map<AHashKey, Factory*> entries;
    ~FactoryMap()
    {
        for (auto& [key, factory] : entries) {
            try {
                factory->Release(1);
            } catch (...) {
            }
            factory = nullptr;
        }
    }
};

FactoryMap& CRGetClassFactoryDB1()
{
    // Made on first use, so a factory can register from a static initialiser in another source
    // file.
    static FactoryMap map;
    return map;
}

std::int32_t* CRGetCFDBMutex1()
{
    // A plain zero-initialised integer needs no constructor or destructor, so it is usable at any
    // point of start-up and exit.
    static std::int32_t lockWord = 0;
    return &lockWord;
}

}  // namespace

void ACRIOInterface::Register(char const* name, Factory* factory)
{
    if (factory == nullptr)
        throw trvutils::AQVBadParameterException("NULL pointer for inserted Class Factory");
    // Built before the lock is taken; an empty name raises here. The key keeps the pointer to the
    // text, so a registered name must live as long as its entry.
    AHashKey key(name);
    QVCriticalRegion region(CRGetCFDBMutex1());
    auto& entries = CRGetClassFactoryDB1().entries;
    auto it = entries.find(key);
    // A second registration under the same name replaces the first pointer, and the earlier
    // factory is not told.
    if (it != entries.end())
        it->second = factory;
    else
        entries.emplace(key, factory);
}

void ACRIOInterface::Unregister(char const* name) noexcept
{
    try {
        AHashKey key(name);
        QVCriticalRegion region(CRGetCFDBMutex1());
        CRGetClassFactoryDB1().entries.erase(key);
    } catch (...) {
    }
}

Factory* ACRIOInterface::Find(char const* name)
{
    // Called before the lock is taken, so that any Register call it makes can take the lock
    // itself.
    EnsureIOInterfaceClassesRegistered();
    AHashKey key(name);
    QVCriticalRegion region(CRGetCFDBMutex1());
    auto& entries = CRGetClassFactoryDB1().entries;
    auto it = entries.find(key);
    if (it == entries.end())
        throw trvutils::AQVNotFoundException("No requested Class Factory");
    return it->second;
}

IIOInterface* ACRIOInterface::CreateObject(char const* name, AConstructParam* parameter)
{
    return Find(name)->Create(parameter);
}

IIOInterface* ACRIOInterface::Create(trvutils::AQVString const& name, IIOConnection* connection, ABasicIO* basicIO,
                                     IIOStatusInterpreter* interpreter)
{
    std::string text;
    AConstructParam parameter{interpreter, connection, basicIO};
    try {
        char const* cText = name.GetUTF8String();
        // A null text becomes "", which AHashKey refuses. An AQVException from the lookup or from
        // the factory's own Create leaves here as not found, with the name in the message.
        text = cText != nullptr ? cText : "";
        return CreateObject(text.c_str(), &parameter);
    } catch (trvutils::AQVException const&) {
        std::string const message = "ACRIOInterface::Create - not registered: " + text;
        throw trvutils::AQVNotFoundException(message.c_str());
    }
}
