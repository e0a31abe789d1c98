// The selector's network sweep: one sweep over 255 hosts, one question at a
// time without a pace and with a wait of 10 ms, beside the same 255
// device-ID GETs made directly with net-snmp (one session each, SNMPv1, 10 ms
// and one retry, as the query asks). The hosts are TRV_SWEEP_PREFIX.0 to
// .254 (127.0.0 by default: nobody answers, so both pay the same waits and
// the difference is the sweep's own work). Target: the sweep at most 1.2
// times the direct GETs. And shortening a 1,000-character name to a width, in
// measurements of the text (target: at most 20).
#include <PrinterSelector/FoundPrinters.h>
#include <PrinterSelector/NetworkSweep.h>
#include <PrinterSelector/Truncation.h>

#include <benchmark/benchmark.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string Prefix()
{
    const char* prefix = std::getenv("TRV_SWEEP_PREFIX");
    return prefix ? prefix : "127.0.0";
}

void BM_SweepPass(benchmark::State& state)
{
    selector::FoundPrinterList found([](bool, const selector::PrinterDict&) {});
    std::vector<std::string> hosts;
    for (int host = 0; host < 255; ++host)
        hosts.push_back(Prefix() + "." + std::to_string(host));
    selector::SweepPace pace;
    pace.hostsPerSecond = 1e9;
    pace.questionsAtOnce = 1;
    pace.firstTimeout = 1;
    for (auto _ : state) {
        selector::NetworkSweep sweep(hosts, found, selector::SnmpDeviceIDQuery(), pace);
        sweep.Sweep();
    }
}
BENCHMARK(BM_SweepPass)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DirectGets(benchmark::State& state)
{
    init_snmp("selector_bench");
    oid name[MAX_OID_LEN];
    size_t length = MAX_OID_LEN;
    read_objid(selector::kDeviceIDObject, name, &length);
    std::string community = "public";
    for (auto _ : state) {
        for (int host = 0; host < 255; ++host) {
            std::string peer = "udp:" + Prefix() + "." + std::to_string(host) + ":161";
            netsnmp_session settings;
            snmp_sess_init(&settings);
            settings.version = SNMP_VERSION_1;
            settings.peername = peer.data();
            settings.community = reinterpret_cast<u_char*>(community.data());
            settings.community_len = community.size();
            settings.retries = 1;
            settings.timeout = 10000;
            void* session = snmp_sess_open(&settings);
            if (!session)
                continue;
            netsnmp_pdu* request = snmp_pdu_create(SNMP_MSG_GET);
            snmp_add_null_var(request, name, length);
            netsnmp_pdu* response = nullptr;
            snmp_sess_synch_response(session, request, &response);
            if (response)
                snmp_free_pdu(response);
            snmp_sess_close(session);
        }
    }
}
BENCHMARK(BM_DirectGets)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TruncateLongName(benchmark::State& state)
{
    const std::string name(1000, 'w');
    long measured = 0;
    const selector::MeasureText measure = [&](const std::string& text) {
        ++measured;
        return 7.0 * static_cast<double>(text.size());
    };
    long runs = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(selector::TruncateToWidth(name, 300.0, measure));
        ++runs;
    }
    state.counters["measurements"] = static_cast<double>(measured) / static_cast<double>(runs);
}
BENCHMARK(BM_TruncateLongName);

}  // namespace
