/*
 * Reads one connection from the bundle's "Connections" dictionary into an object. ConnectionsOf
 * finds the dictionary, InitializeWithConnectionName copies the entry's fields out of it, and
 * ReadString checks each text field. A missing field and one of the wrong type fail alike, through
 * FailedToRetrieve. The object is complete only after the initialisation has returned normally.
 */
#include "AConnectionInfo.h"

#include "DeviceIDTemplate.h"

#include <trvutils/AQVException.h>
#include <trvutils/UTF8Text.h>

#include <CoreFoundation/CoreFoundation.h>

#include <string>

using trvutils::AQVString;

namespace {

// For key "uri-scheme" of connection "USB" the text is "Failed to retrieve uri-scheme value for
// USB connection."
[[noreturn]] void FailedToRetrieve(std::string const& what, AQVString const& name)
{
    std::string const message = "Failed to retrieve " + what + " value for " + UTF8Text(name) + " connection.";
    throw trvutils::AQVInternalException(message.c_str());
}

AQVString ReadString(CFDictionaryRef entry, char const* key, AQVString const& name)
{
    AQVString const cfKey(key);
    CFTypeRef value = CFDictionaryGetValue(entry, cfKey.GetCFString());
    // The dictionary returns untyped references, so the type is checked before the cast; a number
    // under this key would otherwise be used as a string.
    if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID())
        FailedToRetrieve(key, name);
    return AQVString(static_cast<CFStringRef>(value));
}

}  // namespace

CFDictionaryRef ConnectionsOf(trvutils::ABundle const& bundle)
{
    if (bundle.GetCFBundle() == nullptr)
        return nullptr;
    // The value is borrowed from the bundle, so callers must not release it.
    CFTypeRef connections = bundle.GetValueForInfoKey(AQVString("Connections"));
    if (connections == nullptr || CFGetTypeID(connections) != CFDictionaryGetTypeID())
        return nullptr;
    return static_cast<CFDictionaryRef>(connections);
}

void AConnectionInfo::InitializeWithConnectionName(AQVString const& name, trvutils::ABundle const& bundle)
{
    CFDictionaryRef connections = ConnectionsOf(bundle);
    if (connections == nullptr)
        throw trvutils::AQVInternalException(
            "Failed to retrieve kConnectionsKey dictionary in AConnectionInfo::InitializeWithConnectionName");
    // Set before the entry is checked, so a raise leaves the object partly filled. The lookups in
    // ACRConnectionInfo use a fresh object for each name and drop it on failure.
    name_ = name;
    CFTypeRef entry = CFDictionaryGetValue(connections, name.GetCFString());
    if (entry == nullptr || CFGetTypeID(entry) != CFDictionaryGetTypeID())
        FailedToRetrieve(UTF8Text(name), name);
    auto const dictionary = static_cast<CFDictionaryRef>(entry);
    key_ = ReadString(dictionary, "key", name);
    description_ = ReadString(dictionary, "description", name);
    modelKey_ = ReadString(dictionary, "model-key", name);
    deviceIDTemplate_ = ReadString(dictionary, "device-id-template", name);
    uriScheme_ = ReadString(dictionary, "uri-scheme", name);
    CFTypeRef type = CFDictionaryGetValue(dictionary, CFSTR("type"));
    // CFNumberGetValue also answers false when the number does not fit 32 bits without loss, and
    // that counts as a failure too.
    if (type == nullptr || CFGetTypeID(type) != CFNumberGetTypeID() ||
        !CFNumberGetValue(static_cast<CFNumberRef>(type), kCFNumberSInt32Type, &type_))
        FailedToRetrieve("type", name);
}

AQVString AConnectionInfo::FormatDeviceID(AQVString const& text) const
{
    return FormatDeviceIDTemplate(deviceIDTemplate_, text);
}
