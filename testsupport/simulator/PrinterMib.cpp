/*
 * Builds the simulated printer's SNMP objects from its IEEE 1284 device ID and IPv4 address.
 * PrinterTable cuts the maker, model and serial number out of the ID with Field, and takes the ink
 * levels from InkLevelsOf, which reads fixed positions in the status field. The supply rows depend
 * on readable levels and the interface rows on a valid address; without them those rows are left
 * out and the rest of the table stands.
 */
#include "PrinterMib.h"

#include <arpa/inet.h>

#include <cstdlib>

namespace {

using snmpsim::Oid;
using snmpsim::ParseOid;
using snmpsim::Value;

// The value of a device ID field ("MDL:" ... ";"), "" when it has none.
std::string Field(const std::string& id, const std::string& key)
{
    std::size_t at = 0;
    while ((at = id.find(key, at)) != std::string::npos) {
        // A key counts at the start of the ID or right after a semicolon, so the same letters
        // inside another field's value are passed over.
        if (at == 0 || id[at - 1] == ';') {
            const std::size_t begin = at + key.size();
            // In "MFG:A;MDL:B;" the key "MDL:" is found at 6, its value begins at 10 and ends
            // before the semicolon at 11, giving "B". Without a closing semicolon the length is
            // huge and substr takes the rest of the ID.
            return id.substr(begin, id.find(';', begin) - begin);
        }
        at += key.size();
    }
    return {};
}

Oid Under(const char* prefix, std::initializer_list<std::uint32_t> tail)
{
    Oid oid = ParseOid(prefix);
    oid.insert(oid.end(), tail);
    return oid;
}

}  // namespace

std::optional<InkLevels> InkLevelsOf(const std::string& deviceID)
{
    // The leading semicolon keeps a key that merely ends in S, such as "CLS:", from matching.
    const std::size_t at = deviceID.find(";S:");
    // The second level ends at character 33 of the status, so a shorter one is refused before
    // substr could cut it short.
    if (at == std::string::npos || deviceID.size() < at + 3 + 33)
        return std::nullopt;
    const std::string status = deviceID.substr(at + 3, 33);
    const auto level = [&](std::size_t from) {
        char* end = nullptr;
        const std::string digits = status.substr(from, 2);
        const long value = std::strtol(digits.c_str(), &end, 16);
        // Two hex digits give a percentage: "4B" is 75 and "64" is 100. Anything above 100 or not
        // fully hex becomes -1, and one such level discards both.
        return *end == '\0' && value >= 0 && value <= 100 ? static_cast<int>(value) : -1;
    };
    InkLevels levels{level(23), level(31)};
    if (levels.black < 0 || levels.color < 0)
        return std::nullopt;
    return levels;
}

snmpsim::Table PrinterTable(const std::string& deviceID, const std::string& address)
{
    snmpsim::Table t;
    if (deviceID.empty())
        return t;
    const std::string model = Field(deviceID, "MFG:") + " " + Field(deviceID, "MDL:");
    t[ParseOid("1.3.6.1.2.1.1.1.0")] = Value::Text(model);                                   // sysDescr
    t[ParseOid("1.3.6.1.2.1.1.2.0")] = Value::ObjectID(ParseOid("1.3.6.1.4.1.11.2.3.9.1"));  // sysObjectID
    t[ParseOid("1.3.6.1.2.1.1.5.0")] = Value::Text(Field(deviceID, "MDL:") + "-" + Field(deviceID, "SN:"));  // sysName
    t[ParseOid("1.3.6.1.2.1.25.3.2.1.2.1")] =
        Value::ObjectID(ParseOid("1.3.6.1.2.1.25.3.1.5"));                        // hrDeviceType: printer
    t[ParseOid("1.3.6.1.2.1.25.3.2.1.3.1")] = Value::Text(model);                 // hrDeviceDescr
    t[ParseOid("1.3.6.1.2.1.25.3.5.1.1.1")] = Value::Integer(3);                  // hrPrinterStatus: idle
    // One zero octet means no error bit is set; the explicit length is needed because a "\0"
    // literal would give an empty string.
    t[ParseOid("1.3.6.1.2.1.25.3.5.1.2.1")] = Value::Text(std::string(1, '\0'));  // hrPrinterDetectedErrorState
    t[ParseOid("1.3.6.1.4.1.11.2.3.9.1.1.7.0")] = Value::Text(deviceID);          // the family's device ID
    t[ParseOid("1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1")] = Value::Text(deviceID);      // ppmPrinterIEEE1284DeviceId
    t[ParseOid("1.3.6.1.2.1.43.5.1.1.2.1")] = Value::Integer(1);                  // prtGeneralCurrentLocalization
    t[ParseOid("1.3.6.1.2.1.43.7.1.1.4.1.1")] = Value::Integer(106);              // prtLocalizationCharacterSet: UTF-8
    t[ParseOid("1.3.6.1.2.1.43.10.2.1.4.1.1")] = Value::Counter(0);               // prtMarkerLifeCount
    if (const auto levels = InkLevelsOf(deviceID)) {
        const char* supplies = "1.3.6.1.2.1.43.11.1.1";  // prtMarkerSuppliesEntry
        const char* descriptions[] = {"Black Ink Cartridge", "Tri-color Ink Cartridge"};
        const char* colorants[] = {"black", "tri-color"};
        const int level[] = {levels->black, levels->color};
        // SNMP rows count from 1 and the arrays from 0, hence i - 1. For i = 2 the level row is
        // 1.3.6.1.2.1.43.11.1.1.9.1.2, and its ColorantIndex 2 leads to the "tri-color" row of the
        // colorant table.
        for (std::uint32_t i = 1; i <= 2; ++i) {
            t[Under(supplies, {2, 1, i})] = Value::Integer(1);                           // MarkerIndex
            t[Under(supplies, {3, 1, i})] = Value::Integer(i);                           // ColorantIndex
            t[Under(supplies, {4, 1, i})] = Value::Integer(3);                           // Class: consumed
            t[Under(supplies, {5, 1, i})] = Value::Integer(6);                           // Type: inkCartridge
            t[Under(supplies, {6, 1, i})] = Value::Text(descriptions[i - 1]);            // Description
            t[Under(supplies, {7, 1, i})] = Value::Integer(19);                          // SupplyUnit: percent
            t[Under(supplies, {8, 1, i})] = Value::Integer(100);                         // MaxCapacity
            t[Under(supplies, {9, 1, i})] = Value::Integer(level[i - 1]);                // Level
            t[Under("1.3.6.1.2.1.43.12.1.1.4.1", {i})] = Value::Text(colorants[i - 1]);  // prtMarkerColorantValue
        }
    }
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
        const std::uint32_t a = ntohl(v4.s_addr);
        const Oid entry = {a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF};
        Oid index = ParseOid("1.3.6.1.2.1.4.20.1.2");  // ipAdEntIfIndex
        index.insert(index.end(), entry.begin(), entry.end());
        t[index] = Value::Integer(1);
        t[ParseOid("1.3.6.1.2.1.2.2.1.6.1")] =
            Value::Text(std::string("\x02\x00\x5e\x10\x00\x01", 6));  // ifPhysAddress
    }
    return t;
}
