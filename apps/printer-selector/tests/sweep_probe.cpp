// Runs the network sweep over this computer's network against real agents:
// "sweep" sweeps, "recheck" re-checks the printers found, each printing
// what it reported ("found HOST ID" / "lost HOST ID"); "stop:PID" and
// "cont:PID" silence and wake an agent; "pace:N" asks at most N new hosts a
// second, "atonce:N" at most N at once; "hosts" prints how many hosts a
// sweep asks. The first line is the
// local address.
#include <PrinterSelector/LocalAddress.h>
#include <PrinterSelector/NetworkSweep.h>

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

int main(int argc, char** argv)
{
    const std::optional<selector::LocalNetwork> local = selector::LocalIPv4Network();
    std::printf("local %s\n", local ? selector::DottedAddress(local->address).c_str() : "(none)");
    if (!local)
        return 1;
    std::mutex printing;
    selector::FoundPrinterList found([&](bool isFound, const selector::PrinterDict& printer) {
        std::lock_guard<std::mutex> hold(printing);
        std::printf("%s %s %s\n", isFound ? "found" : "lost", printer.Text("IPAddress").value_or("").c_str(),
                    printer.Text("DeviceID").value_or("").c_str());
    });
    selector::SweepPace pace;
    std::unique_ptr<selector::NetworkSweep> sweep;
    const auto made = [&]() -> selector::NetworkSweep& {
        if (!sweep)
            sweep = std::make_unique<selector::NetworkSweep>(selector::SweptHosts(*local), found,
                                                             selector::SnmpDeviceIDQuery(), pace);
        return *sweep;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string step = argv[i];
        if (step == "sweep") {
            std::printf("sweep\n");
            std::fflush(stdout);
            made().Sweep();
        } else if (step == "recheck") {
            std::printf("recheck\n");
            std::fflush(stdout);
            made().Recheck();
        } else if (step == "hosts") {
            std::printf("hosts %zu\n", selector::SweptHosts(*local).size());
        } else if (step.rfind("pace:", 0) == 0) {
            pace.hostsPerSecond = std::atof(step.c_str() + 5);
        } else if (step.rfind("atonce:", 0) == 0) {
            pace.questionsAtOnce = static_cast<std::size_t>(std::atoi(step.c_str() + 7));
        } else if (step.rfind("stop:", 0) == 0) {
            kill(std::atoi(step.c_str() + 5), SIGSTOP);
        } else if (step.rfind("cont:", 0) == 0) {
            kill(std::atoi(step.c_str() + 5), SIGCONT);
        }
        std::fflush(stdout);
    }
    return 0;
}
