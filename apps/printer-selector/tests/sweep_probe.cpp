// Runs the network sweep over this computer's /24 network against real
// agents: each argument "pass" runs one pass and prints what it reported
// ("found HOST ID" / "lost HOST ID"), "stop:PID" and "cont:PID" silence and
// wake an agent. The first line is the local address.
#include <PrinterSelector/LocalAddress.h>
#include <PrinterSelector/NetworkSweep.h>

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const std::optional<std::string> local = selector::LocalIPAddress();
    std::printf("local %s\n", local.value_or("(none)").c_str());
    if (!local)
        return 1;
    selector::FoundPrinterList found([](bool isFound, const selector::PrinterDict& printer) {
        std::printf("%s %s %s\n", isFound ? "found" : "lost", printer.Text("IPAddress").value_or("").c_str(),
                    printer.Text("DeviceID").value_or("").c_str());
    });
    selector::NetworkSweep sweep(*selector::NetworkPrefix(*local), found, selector::SnmpDeviceIDQuery());
    for (int i = 1; i < argc; ++i) {
        const std::string step = argv[i];
        if (step == "pass") {
            std::printf("pass\n");
            sweep.RunPass();
        } else if (step.rfind("stop:", 0) == 0) {
            kill(std::atoi(step.c_str() + 5), SIGSTOP);
        } else if (step.rfind("cont:", 0) == 0) {
            kill(std::atoi(step.c_str() + 5), SIGCONT);
        }
        std::fflush(stdout);
    }
    return 0;
}
