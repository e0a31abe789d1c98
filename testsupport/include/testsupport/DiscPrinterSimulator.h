// The simulated disc printer (trv-disc-printer-sim) run for one test: it
// starts on a scenario file and a free loopback port, and ends with the
// object. The device model reaches it as "socket://127.0.0.1:PORT/"
// through the core's test plug-in of connection type "IP". It also ends
// with the thread that started it (a test that aborts runs no destructor),
// and holds no end of the pipe it was started with but its own output.
#ifndef TESTSUPPORT_DISCPRINTERSIMULATOR_H
#define TESTSUPPORT_DISCPRINTERSIMULATOR_H

#include <fcntl.h>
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
    // `program`: the simulator's path; `answerDelayMs`: its --answer-delay
    // (each disc settings answer held back that long), none when 0.
    DiscPrinterSimulator(const std::string& program, const std::string& scenario, int answerDelayMs = 0)
    {
        const std::string delay = std::to_string(answerDelayMs);
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return;
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // SIGTERM ends the simulator as the destructor's does; a parent
            // that ended before the request is seen at once.
            if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
                _exit(127);
            dup2(out[1], 1);  // without O_CLOEXEC; the pipe's own two ends close at exec
            if (answerDelayMs > 0)
                execl(program.c_str(), program.c_str(), "--answer-delay", delay.c_str(), scenario.c_str(),
                      static_cast<char*>(nullptr));
            else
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
