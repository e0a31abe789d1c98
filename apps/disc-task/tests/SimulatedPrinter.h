// The simulated disc printer (testsupport's trv-disc-printer-sim) on a
// scenario written by the test, and a connection to it.
#ifndef TRV_DISCTASK_TESTS_SIMULATEDPRINTER_H
#define TRV_DISCTASK_TESTS_SIMULATEDPRINTER_H

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "DiscTask/KLDSocketConnection.h"
#include "testsupport/TempFolder.h"
#include "testsupport/TreePaths.h"

namespace disctask::test {

// A scenario: the device ID (status field "S:" with `state`, two hex
// digits), the serial number, model info entries, and further keys.
inline std::string Scenario(const std::string& serial, const std::string& modelInfo, const std::string& record,
                            const std::string& state = "00", const std::string& more = {})
{
    // The arguments are pasted in without escaping. modelInfo and more have to be complete plist
    // elements, and the other strings must not contain XML markup characters.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>device-id</key><string>MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;SN:" +
        serial + ";S:0080c980810000" + state +
        "0C180024B82C00214;</string>"
        "<key>model-info</key><dict>" +
        modelInfo + "</dict><key>data-channel</key><dict><key>record</key><string>" + record + "</string></dict>" +
        more + "</dict></plist>\n";
}

// A negative diameter means "leave the key out", so ModelInfo(20, -10) writes the two offsets
// only. Offsets may be negative themselves and are always written.
inline std::string ModelInfo(int top, int left, int inner = -1, int outer = -1)
{
    auto entry = [](const char* key, int value) {
        return std::string("<key>") + key + "</key><integer>" + std::to_string(value) + "</integer>";
    };
    std::string info = entry("top-offset", top) + entry("left-offset", left);
    if (inner >= 0)
        info += entry("inner-diameter", inner);
    if (outer >= 0)
        info += entry("outer-diameter", outer);
    return info;
}

// Owns the simulator's process from construction until stop or destruction. If the start fails,
// the URI stays empty.
class SimulatedPrinter {
public:
    explicit SimulatedPrinter(const std::string& scenarioPath)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        const std::string program = testsupport::BuildPath(TRV_DISC_PRINTER_SIM);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            execl(program.c_str(), program.c_str(), scenarioPath.c_str(), static_cast<char*>(nullptr));
            // _exit skips the exit handlers and stream buffers that the child copied from the test
            // process. The parent then reads end of file.
            _exit(127);
        }
        // With the parent's own write end still open, fgets would wait forever for a child that
        // ended without printing.
        close(out[1]);
        FILE* lines = fdopen(out[0], "r");
        char line[256] = "";
        // The first line printed is the URI, and reading it waits until the child has started. The
        // newline is cut off; for a bare newline npos + 1 wraps to 0 and leaves an empty string.
        if (lines && std::fgets(line, sizeof line, lines))
            uri_ = std::string(line, std::string(line).find_last_not_of("\n") + 1);
        if (lines)
            std::fclose(lines);
    }
    ~SimulatedPrinter() { stop(); }
    // A copy would signal and reap the same process twice.
    SimulatedPrinter(const SimulatedPrinter&) = delete;
    SimulatedPrinter& operator=(const SimulatedPrinter&) = delete;

    const std::string& uri() const { return uri_; }
    std::unique_ptr<KLDSocketConnection> connection() const { return KLDSocketConnection::connectionWithURI(uri_); }
    // The printer goes away.
    void stop()
    {
        // Resetting pid_ makes a second call harmless, as when a test stops the printer and the
        // destructor follows. waitpid returns once the process is gone, so later requests go
        // unanswered.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    std::string uri_;
};

}  // namespace disctask::test

#endif
