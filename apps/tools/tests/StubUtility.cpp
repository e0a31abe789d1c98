// A stand-in for the device utility in the launcher tests: listens on its
// bundle's socket and appends what it did to the file TRV_STUB_LOG names
// ("started", then the event's class, ID and parameters, one a line). It
// ends after one event or 15 seconds. With TRV_STUB_NEVER_LISTEN set it
// never listens and ends after 3 seconds.
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "LaunchEvent/ApplicationRegistry.h"
#include "LaunchEvent/EventSocket.h"

namespace {

void Append(const std::string& line)
{
    const char* log = std::getenv("TRV_STUB_LOG");
    if (!log)
        return;
    if (std::FILE* file = std::fopen(log, "a")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

}  // namespace

int main()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return 1;
    const auto identifier = launchevent::BundleIdentifierAt(
        launchevent::EnclosingBundle(std::string(path, static_cast<std::size_t>(length))));
    if (!identifier)
        return 1;
    Append("started");
    if (std::getenv("TRV_STUB_NEVER_LISTEN")) {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        return 0;
    }
    auto listener = launchevent::Listener::ForBundle(*identifier);
    if (!listener)
        return 1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < end) {
        const auto event = listener->Receive(200);
        if (!event)
            continue;
        Append(event->eventClass + " " + event->eventID);
        for (const auto& parameter : event->parameters) {
            std::string line = parameter.keyword + " " + parameter.type;
            if (parameter.type == launchevent::kTypeList) {
                for (const auto& item : parameter.items)
                    line += " [" + item + "]";
            } else {
                line += " " + parameter.text;
            }
            Append(line);
        }
        return 0;
    }
    return 0;
}
