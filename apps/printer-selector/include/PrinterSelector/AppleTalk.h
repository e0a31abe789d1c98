// AppleTalk printers: the zone list and the name-binding look-up results as
// the AppleTalk library lays them out, and the printer dictionaries made
// from them. This system has no AppleTalk stack: `AppleTalkStackUsable`
// answers false, so no zone is ever asked for and no AppleTalk printer is
// found; the decoding below serves the records as they would come.
#ifndef PRINTERSELECTOR_APPLETALK_H
#define PRINTERSELECTOR_APPLETALK_H

#include "PrinterSelector/PrinterDict.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace selector {

// The buffer a zone query fills: a run of length-prefixed names.
inline constexpr std::size_t kZoneBufferSize = 579;
// A name-binding tuple: address (4), enumerator (1), then object name, type
// and zone, each a length byte and a 32-byte field.
inline constexpr std::size_t kNbpTupleSize = 104;
inline constexpr std::size_t kNbpFieldSize = 32;
inline constexpr std::size_t kNbpMaxTuples = 1500;

bool AppleTalkStackUsable();

// The first `count` names of a filled zone buffer. A length byte above 32,
// or one that runs past the buffer, ends the names there.
std::vector<std::string> DecodeZoneBuffer(const std::uint8_t* buffer, std::size_t size, int count);

// One zone query: fills the buffer, updates the continuation index, and
// answers the count of names (-1: the network has no zone list).
using ZoneQuery = std::function<int(int& index, std::uint8_t* buffer)>;
struct ZoneSource {
    ZoneQuery zoneList;
    ZoneQuery localZones;
    std::function<std::optional<std::string>()> myZone;
};
// The zones, walked as the library hands them out (at most 4096 names and
// 1024 queries); nothing when the walk finds neither a zone nor a local one.
std::optional<std::vector<std::string>> WalkZones(const ZoneSource& source);

struct NbpEntity {
    std::string object, type, zone;
    std::array<std::uint8_t, kNbpTupleSize> tuple{};
};
// The entity of one tuple; nothing when a length byte overruns its field.
std::optional<NbpEntity> DecodeNbpTuple(const std::uint8_t* tuple);

// The printers of one zone's look-up: tuples of ignored types and those
// with an empty name or type are left out, the rest grouped by object name,
// one dictionary per model record of a name seen as a printer type
// ("LaserWriter" or "Pelmont"), in order of first sighting.
std::vector<PrinterDict> PrintersOfLookup(const std::uint8_t* tuples, std::size_t count);

// "pap://zone/name/type" with the zone escaped; nothing when a part is missing.
std::optional<std::string> QueueURI(const std::string& escapedName, const std::string& zone, const std::string& type);
// Every character a URL cannot hold, percent-escaped in UTF-8.
std::optional<std::string> EscapeForURL(const std::string& text);

}  // namespace selector

#endif
