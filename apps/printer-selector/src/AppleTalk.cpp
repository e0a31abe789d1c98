#include "PrinterSelector/AppleTalk.h"

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <CFStringText.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "Texts.h"

namespace selector {

namespace {

constexpr std::size_t kMaxZones = 4096;
constexpr int kMaxZoneQueries = 1024;
constexpr std::size_t kObjectOffset = 5;
constexpr std::size_t kTypeOffset = 38;
constexpr std::size_t kZoneOffset = 71;

bool IgnoredType(const std::string& typeText)
{
    const std::string type = Lower(typeText);
    static const char* const kIgnored[] = {"darwin",    "rhapsody",           "workstation",
                                           "afpserver", "qv zoner responder", "snmp agent"};
    for (const char* ignored : kIgnored) {
        if (type == ignored)
            return true;
    }
    return false;
}

std::optional<std::string> Field(const std::uint8_t* tuple, std::size_t offset)
{
    const std::size_t length = tuple[offset];
    if (length > kNbpFieldSize)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(tuple + offset + 1), length);
}

// The address text: an XML property list of the tuple, its zone and the
// printer's "pap://name:type@zone" URI.
std::optional<std::string> AddressText(const NbpEntity& record, const std::string& escapedName,
                                       const std::string& escapedType)
{
    const std::optional<std::string> zone = EscapeForURL(record.zone);
    if (!zone)
        return std::nullopt;
    TRVCFOwner<CFMutableDictionaryRef> dict(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    TRVCFOwner<CFDataRef> data(CFDataCreate(nullptr, record.tuple.data(), static_cast<CFIndex>(record.tuple.size())));
    TRVCFOwner<CFStringRef> location = CFText(record.zone);
    TRVCFOwner<CFStringRef> uri = CFText("pap://" + escapedName + ":" + escapedType + "@" + *zone);
    if (!dict.get() || !data.get() || !location.get() || !uri.get())
        return std::nullopt;
    CFDictionarySetValue(dict.get(), CFSTR("Address"), data.get());
    CFDictionarySetValue(dict.get(), CFSTR("Location"), location.get());
    CFDictionarySetValue(dict.get(), CFSTR("Printer URI"), uri.get());
    TRVCFOwner<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, dict.get()));
    if (!xml.get())
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(xml.get())),
                       static_cast<std::size_t>(CFDataGetLength(xml.get())));
}

std::vector<PrinterDict> PrinterInfo(const std::string& name, const std::vector<NbpEntity>& records)
{
    std::vector<PrinterDict> printers;
    const std::optional<std::string> escapedName = EscapeForURL(name);
    if (!escapedName || escapedName->empty())
        return printers;
    const NbpEntity* laserWriter = nullptr;
    const NbpEntity* pelmont = nullptr;
    std::vector<const NbpEntity*> models;
    for (const NbpEntity& record : records) {
        if (record.type == "LaserWriter")
            laserWriter = &record;
        else if (record.type == "Pelmont")
            pelmont = &record;
        else
            models.push_back(&record);
    }
    if (models.empty()) {
        if (!pelmont)
            return printers;
        models.push_back(pelmont);
    }
    const char* queueType = laserWriter ? "LaserWriter" : pelmont ? "Pelmont" : "LaserWriter";
    for (const NbpEntity* record : models) {
        const std::optional<std::string> escapedType = EscapeForURL(record->type);
        if (!escapedType)
            continue;
        const bool isPelmont = record->type == "Pelmont";
        const std::optional<std::string> address =
            AddressText(*record, *escapedName, isPelmont ? *escapedName : *escapedType);
        const std::optional<std::string> uri = QueueURI(*escapedName, record->zone, queueType);
        if (!uri)
            continue;
        auto printer = PrinterDict::FromTexts({{"ConnectionType", "AppleTalk"},
                                               {"Model", isPelmont ? name : record->type},
                                               {"UserFriendlyName", name},
                                               {"DeviceURI", *uri},
                                               {"PrinterAddress", address.value_or("")}});
        if (printer)
            printers.push_back(std::move(*printer));
    }
    return printers;
}

}  // namespace

bool AppleTalkStackUsable()
{
    return false;
}

std::vector<std::string> DecodeZoneBuffer(const std::uint8_t* buffer, std::size_t size, int count)
{
    std::vector<std::string> names;
    std::size_t at = 0;
    for (int i = 0; i < count && at < size; ++i) {
        const std::size_t length = buffer[at];
        if (length > kNbpFieldSize || length > size - at - 1)
            break;
        names.emplace_back(reinterpret_cast<const char*>(buffer + at + 1), length);
        at += 1 + length;
    }
    return names;
}

std::optional<std::vector<std::string>> WalkZones(const ZoneSource& source)
{
    std::vector<std::string> zones;
    std::array<std::uint8_t, kZoneBufferSize> buffer{};
    int index = 1;
    bool local = false;
    for (int queries = 0; queries < kMaxZoneQueries; ++queries) {
        buffer.fill(0);
        int count = local ? source.localZones(index, buffer.data()) : source.zoneList(index, buffer.data());
        if (count == -1 && !local) {
            local = true;
            index = 1;
            buffer.fill(0);
            count = source.localZones(index, buffer.data());
        }
        if (count <= 0) {
            std::optional<std::string> mine = source.myZone ? source.myZone() : std::nullopt;
            if (!mine)
                return zones.empty() ? std::nullopt : std::optional(zones);
            zones.push_back(*mine);
            return zones;
        }
        for (std::string& name : DecodeZoneBuffer(buffer.data(), buffer.size(), count)) {
            if (zones.size() == kMaxZones)
                return zones;
            zones.push_back(std::move(name));
        }
        if (index == 0)
            break;
    }
    return zones;
}

std::optional<NbpEntity> DecodeNbpTuple(const std::uint8_t* tuple)
{
    NbpEntity entity;
    auto object = Field(tuple, kObjectOffset);
    auto type = Field(tuple, kTypeOffset);
    auto zone = Field(tuple, kZoneOffset);
    if (!object || !type || !zone)
        return std::nullopt;
    entity.object = std::move(*object);
    entity.type = std::move(*type);
    entity.zone = std::move(*zone);
    std::memcpy(entity.tuple.data(), tuple, kNbpTupleSize);
    return entity;
}

std::vector<PrinterDict> PrintersOfLookup(const std::uint8_t* tuples, std::size_t count)
{
    count = std::min(count, kNbpMaxTuples);
    std::map<std::string, std::vector<NbpEntity>> records;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        std::optional<NbpEntity> entity = DecodeNbpTuple(tuples + i * kNbpTupleSize);
        if (!entity || IgnoredType(entity->type) || entity->object.empty() || entity->type.empty())
            continue;
        const bool printerType = entity->type == "LaserWriter" || entity->type == "Pelmont";
        const std::string name = entity->object;
        records[name].push_back(std::move(*entity));
        if (printerType && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    std::vector<PrinterDict> printers;
    for (const std::string& name : names) {
        for (PrinterDict& printer : PrinterInfo(name, records[name]))
            printers.push_back(std::move(printer));
    }
    return printers;
}

std::optional<std::string> QueueURI(const std::string& escapedName, const std::string& zone, const std::string& type)
{
    const std::optional<std::string> escapedZone = EscapeForURL(zone);
    if (!escapedZone || escapedZone->empty() || escapedName.empty() || type.empty())
        return std::nullopt;
    return "pap://" + *escapedZone + "/" + escapedName + "/" + type;
}

std::optional<std::string> EscapeForURL(const std::string& text)
{
    TRVCFOwner<CFStringRef> cf = CFText(text);
    if (!cf.get())
        return std::nullopt;
    TRVCFOwner<CFStringRef> escaped(
        CFURLCreateStringByAddingPercentEscapes(nullptr, cf.get(), nullptr, nullptr, kCFStringEncodingUTF8));
    if (!escaped.get())
        return std::nullopt;
    return cftext::UTF8(escaped.get());
}

}  // namespace selector
