// The simulated printer's SNMP agent: it answers SNMPv1 and v2c GetRequest
// and GetNextRequest messages (any community) from a table of objects, as a
// network printer's agent does. A message it cannot read, or one of another
// kind, gets no answer. Bounded by what it reads: a message of at most
// kMaxMessageBytes, at most kMaxBindings variables, identifiers of at most
// kMaxSubIdentifiers parts; nothing in a message can make it read further.
#ifndef TRV_TESTSUPPORT_SIMULATOR_SNMPAGENT_H
#define TRV_TESTSUPPORT_SIMULATOR_SNMPAGENT_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace snmpsim {

inline constexpr std::size_t kMaxMessageBytes = 1472;
inline constexpr std::size_t kMaxBindings = 32;
inline constexpr std::size_t kMaxSubIdentifiers = 64;

using Oid = std::vector<std::uint32_t>;

// "1.3.6.1.2.1.1.5.0" (a leading "." allowed); empty when it is none.
Oid ParseOid(const std::string& text);
std::string OidText(const Oid& oid);

// One value of the table.
struct Value {
    enum class Type { kInteger, kOctets, kObjectID, kCounter, kGauge } type = Type::kInteger;
    std::int64_t number = 0;
    std::string octets;
    Oid oid;
    static Value Integer(std::int64_t n) { return {Type::kInteger, n, {}, {}}; }
    static Value Text(std::string s) { return {Type::kOctets, 0, std::move(s), {}}; }
    static Value ObjectID(Oid o) { return {Type::kObjectID, 0, {}, std::move(o)}; }
    static Value Counter(std::int64_t n) { return {Type::kCounter, n, {}, {}}; }
    static Value Gauge(std::int64_t n) { return {Type::kGauge, n, {}, {}}; }
};

// The objects of one moment, in identifier order (GetNext walks them).
using Table = std::map<Oid, Value>;

// What the agent was asked: the request kind ("get" or "getnext") and the
// identifiers, for a test's log.
struct Asked {
    std::string kind;
    std::vector<Oid> names;
};

// The answer to one datagram, or nothing. `table` is asked once per message.
std::optional<std::string> Answer(const std::uint8_t* message, std::size_t length, const std::function<Table()>& table,
                                  Asked* asked = nullptr);

}  // namespace snmpsim

#endif
