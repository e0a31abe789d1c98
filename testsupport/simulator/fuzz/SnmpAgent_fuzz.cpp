// Any datagram to the simulated printer's SNMP agent: an answer or none,
// never a read outside the message or an answer over a datagram's size.
#include "../SnmpAgent.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    snmpsim::Table table;
    table[snmpsim::ParseOid("1.3.6.1.2.1.1.5.0")] = snmpsim::Value::Text("Quenby-S1");
    table[snmpsim::ParseOid("1.3.6.1.2.1.43.11.1.1.9.1.1")] = snmpsim::Value::Integer(75);
    table[snmpsim::ParseOid("1.3.6.1.2.1.43.10.2.1.4.1.1")] = snmpsim::Value::Counter(0xFFFFFFFF);
    table[snmpsim::ParseOid("1.3.6.1.2.1.25.3.2.1.2.1")] =
        snmpsim::Value::ObjectID(snmpsim::ParseOid("1.3.6.1.2.1.25.3.1.5"));
    snmpsim::Asked asked;
    const auto answer = snmpsim::Answer(
        data, size, [&] { return table; }, &asked);
    if (answer && answer->size() > snmpsim::kMaxMessageBytes)
        std::abort();
    if (asked.names.size() > snmpsim::kMaxBindings)
        std::abort();
    return 0;
}
