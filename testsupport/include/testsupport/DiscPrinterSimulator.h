// The simulated disc printer (trv-disc-printer-sim) run for one test: it
// starts on a scenario file and a free loopback port, and ends with the
// object. The device model reaches it as "socket://127.0.0.1:PORT/"
// through the core's test plug-in of connection type "IP".
#ifndef TESTSUPPORT_DISCPRINTERSIMULATOR_H
#define TESTSUPPORT_DISCPRINTERSIMULATOR_H

#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace testsupport {

class DiscPrinterSimulator {
public:
    // `program`: the simulator's path.
    DiscPrinterSimulator(const std::string& program, const std::string& scenario)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            execl(program.c_str(), program.c_str(), scenario.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        FILE* lines = fdopen(out[0], "r");
        char line[256] = "";
        if (lines && std::fgets(line, sizeof line, lines))
            std::sscanf(line, "socket://127.0.0.1:%d/", &port_);
        if (lines)
            std::fclose(lines);
        else
            close(out[0]);
    }
    ~DiscPrinterSimulator()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    DiscPrinterSimulator(const DiscPrinterSimulator&) = delete;
    DiscPrinterSimulator& operator=(const DiscPrinterSimulator&) = delete;

    // 0 when it did not start.
    int port() const { return port_; }
    std::string uri() const { return "socket://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace testsupport

#endif
