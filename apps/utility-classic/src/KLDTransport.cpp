// The transport's parts that do not depend on the connection kind.
#include "UtilityClassic/KLDTransport.h"

#include <cstdio>
#include <mutex>

#include "CFValues.h"
#include "KLDCommonLib/KLDQueues.h"
#include "UtilityClassic/KLDCIATransport.h"

namespace kldclassic {
namespace {

// Guards the object behind Lookup(). As a local static it is made on first use, so it does not
// depend on the order in which source files are initialized.
std::mutex& LookupLock()
{
    static std::mutex lock;
    return lock;
}

// The process-wide lookup, the system's until setQueueLookup() replaces it. Hold LookupLock()
// while using the reference.
kld::KLDQueueLookup& Lookup()
{
    static kld::KLDQueueLookup lookup = kld::KLDSystemQueueLookup();
    return lookup;
}

// Hands out a copy so that the lock is released before the lookup's functions run. A function that
// called back into this class under the lock would deadlock, as std::mutex is not recursive.
kld::KLDQueueLookup CurrentLookup()
{
    std::lock_guard<std::mutex> hold(LookupLock());
    return Lookup();
}

using cf::Dictionary;
using cf::Value;

// Each field is set only if its value has the expected CF type; otherwise it stays as
// ConnectionSettings initializes it.
ConnectionSettings ReadSettings(CFDictionaryRef chosen)
{
    ConnectionSettings settings;
    CFTypeRef version = Value(chosen, CFSTR("statusFieldVersion"));
    long long number = 0;
    if (version && CFGetTypeID(version) == CFNumberGetTypeID() &&
        CFNumberGetValue(static_cast<CFNumberRef>(version), kCFNumberLongLongType, &number))
        settings.statusFieldVersion = number;
    CFTypeRef bumper = Value(chosen, CFSTR("printChannelBumper"));
    if (bumper && CFGetTypeID(bumper) == CFDataGetTypeID()) {
        const UInt8* bytes = CFDataGetBytePtr(static_cast<CFDataRef>(bumper));
        settings.printChannelBumper = Bytes(bytes, bytes + CFDataGetLength(static_cast<CFDataRef>(bumper)));
    }
    return settings;
}

}  // namespace

// Splits at semicolons, takes the key up to the first colon and the value up to the next one.
// "MFG:A;MDL:B:C;MDL:D;" gives MFG=A and MDL=B: the ":C" is cut off and the second MDL ignored.
// Pieces without a colon are skipped, and keys are not trimmed.
std::map<std::string, std::string> DeviceIDFields(std::string_view deviceID)
{
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start <= deviceID.size()) {
        std::size_t end = deviceID.find(';', start);
        if (end == std::string_view::npos)
            end = deviceID.size();
        const std::string_view piece = deviceID.substr(start, end - start);
        const std::size_t colon = piece.find(':');
        if (colon != std::string_view::npos) {
            const std::string_view value = piece.substr(colon + 1);
            // The first occurrence wins: a later one is not stored over it.
            fields.emplace(std::string(piece.substr(0, colon)), std::string(value.substr(0, value.find(':'))));
        }
        // For the last piece end is the size, so start passes it and the loop ends. A closing
        // semicolon only adds one empty piece.
        start = end + 1;
    }
    return fields;
}

std::unique_ptr<KLDTransport> KLDTransport::transportWithDeviceURI(const std::string& address)
{
    return KLDCIATransport::initWithDeviceURI(address);
}

std::optional<std::string> KLDTransport::systemURIWithQueueID(const std::string& queue)
{
    kld::KLDQueueLookup lookup = CurrentLookup();
    return lookup.systemURIWithQueueID ? lookup.systemURIWithQueueID(queue) : std::nullopt;
}

std::vector<std::string> KLDTransport::queueIDsForSystemURI(const std::string& uri)
{
    kld::KLDQueueLookup lookup = CurrentLookup();
    return lookup.queueIDsForSystemURI ? lookup.queueIDsForSystemURI(uri) : std::vector<std::string>{};
}

// Applies to later calls; one already running finishes with the copy it took.
void KLDTransport::setQueueLookup(kld::KLDQueueLookup lookup)
{
    std::lock_guard<std::mutex> hold(LookupLock());
    Lookup() = std::move(lookup);
}

KLDTransport::~KLDTransport() = default;

// Parses the device ID once. A missing ID leaves an empty map, which also counts as built, so the
// next field request does not ask the device again.
void KLDTransport::buildCache()
{
    if (cachedInfo_)
        return;
    const std::optional<std::string> id = deviceIDString();
    cachedInfo_ = id ? DeviceIDFields(*id) : std::map<std::string, std::string>{};
}

std::optional<std::string> KLDTransport::cachedField(const std::string& key)
{
    buildCache();
    const auto found = cachedInfo_->find(key);
    return found == cachedInfo_->end() ? std::nullopt : std::optional<std::string>(found->second);
}

// The cache is built first so that the given value replaces the device's own and the other fields
// are still there.
void KLDTransport::setCachedField(const std::string& key, const std::string& value)
{
    buildCache();
    (*cachedInfo_)[key] = value;
}

std::optional<std::string> KLDTransport::modelName()
{
    return cachedField("MDL");
}

// Presence decides, not content: an empty DES field is still preferred to MDL.
std::optional<std::string> KLDTransport::modelDisplayName()
{
    std::optional<std::string> description = cachedField("DES");
    return description ? description : cachedField("MDL");
}

std::optional<std::string> KLDTransport::serialNumber()
{
    return cachedField("SN");
}

// No CMD field gives nullopt, while an empty one gives a list with one empty string. "A,B," gives
// "A", "B" and an empty last item.
std::optional<std::vector<std::string>> KLDTransport::languages()
{
    const std::optional<std::string> commands = cachedField("CMD");
    if (!commands)
        return std::nullopt;
    std::vector<std::string> list;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = commands->find(',', start);
        list.push_back(commands->substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return list;
        start = comma + 1;
    }
}

// The lookup is asked only when no URI is known but a queue ID is. An answer is kept; a failed
// lookup is tried again on the next call.
std::optional<std::string> KLDTransport::systemDeviceURI()
{
    if (!systemDeviceURI_ && printQueueID_)
        systemDeviceURI_ = systemURIWithQueueID(*printQueueID_);
    return systemDeviceURI_;
}

void KLDTransport::setConnectionSettings(CFDictionaryRef deviceConnectionSettings)
{
    // Cleared first, so a null or unsuitable dictionary drops the earlier settings instead of
    // leaving them in force.
    connectionSettings_.reset();
    if (!deviceConnectionSettings || CFGetTypeID(deviceConnectionSettings) != CFDictionaryGetTypeID())
        return;
    CFStringRef key = nullptr;
    switch (connectionType()) {
    case kConnectionUSB:
        key = CFSTR("USBConfig");
        break;
    case kConnectionNetwork:
        key = CFSTR("NetworkConfig");
        break;
    case kConnectionBluetooth:
        key = CFSTR("BluetoothConfig");
        break;
    default:
        break;
    }
    CFDictionaryRef chosen = key ? Dictionary(Value(deviceConnectionSettings, key)) : nullptr;
    // The default applies both to other connection kinds and to a kind whose own entry gives no
    // dictionary.
    if (!chosen)
        chosen = Dictionary(Value(deviceConnectionSettings, CFSTR("DefaultConfig")));
    if (chosen)
        connectionSettings_ = ReadSettings(chosen);
}

// Overwrites the first two characters of the S field with the configured version in hex. Version
// 300 is masked to 44, so ";S:0012;" becomes ";S:2c12;". Without a version or the field, the ID is
// returned unchanged; a field at the very start has no leading semicolon and is not found.
std::string KLDTransport::fixDeviceIDString(std::string_view deviceID) const
{
    std::string fixed(deviceID);
    if (!connectionSettings_ || !connectionSettings_->statusFieldVersion)
        return fixed;
    const std::size_t found = fixed.find(";S:");
    if (found == std::string::npos)
        return fixed;
    // Room for two digits and the terminator; the 0xFF mask keeps the number within them.
    char digits[3];
    std::snprintf(digits, sizeof digits, "%.2x",
                  static_cast<unsigned>(*connectionSettings_->statusFieldVersion & 0xFF));
    // Only the characters that follow are replaced: a device ID that ends
    // sooner keeps its length.
    const std::size_t at = found + 3;
    for (std::size_t i = 0; i < 2 && at + i < fixed.size(); ++i)
        fixed[at + i] = digits[i];
    return fixed;
}

}  // namespace kldclassic
