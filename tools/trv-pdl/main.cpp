// trv-pdl [--bundle DIR] [--set SETTING=VALUE]... [--time SECONDS] KEY...:
// prints the bytes that the shipped model's PDL server sends for each
// command key, for the model's default job settings changed by the --set
// choices, escaped (\e for ESC, \xNN for other unprintable bytes, \\ for a
// backslash). A key that fails is printed with its error; the exit code is
// then 1.
#include <pdl/EscapedBytes.h>
#include <pdl/IPDLServer.h>
#include <pdl/PDLClock.h>

#include <printerinfo/IPrinterInformation.h>

#include <modeljob/ModelJob.h>

#include <trvutils/AQVString.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/UTF8Text.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <utility>
#include <vector>

using trvutils::AQVString;

namespace {

char const kUsage[] = "usage: trv-pdl [--bundle DIR] [--set SETTING=VALUE]... [--time SECONDS] KEY...\n"
                      "  --bundle  the driver bundle (default: the bundle of the build)\n"
                      "  --set     chooses the value (code name) of a job setting, in the order given\n"
                      "  --time    the clock of the time-stamp commands, in seconds since 1970\n"
                      "Prints one line per key: the key, a colon and the bytes, escaped (\\e for ESC,\n"
                      "\\xNN for other unprintable bytes, \\\\ for a backslash).\n";

template <class T>
using Owned = ASharedObjectPtr<T>;

// Returns the exit status so that main can leave with one statement. Status 2 means a wrong
// command line; a failed load or a failed key gives 1.
int Usage(std::string const& message)
{
    std::fprintf(stderr, "trv-pdl: %s\n%s", message.c_str(), kUsage);
    return 2;
}

int Fail(std::string const& message)
{
    std::fprintf(stderr, "trv-pdl: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string bundle = BuildTreeBundle();
    std::vector<std::pair<std::string, std::string>> choices;
    std::vector<std::string> keys;
    bool fixedTime = false;
    long long seconds = 0;
    for (int i = 1; i < argc; ++i) {
        std::string const arg = argv[i];
        if (arg == "--bundle" || arg == "--set" || arg == "--time") {
            // The next argument is taken as the value whatever it looks like: in "--set --time 5"
            // the value of --set is "--time", which is then refused for having no equals sign.
            if (i + 1 >= argc)
                return Usage(arg + " needs a value");
            std::string const value = argv[++i];
            if (arg == "--bundle") {
                bundle = value;
            } else if (arg == "--set") {
                // The split is at the first equals sign, so "A=B=C" gives the setting "A" and the
                // value "B=C". "A=" passes with an empty value, "=B" is refused.
                std::size_t equal = value.find('=');
                if (equal == std::string::npos || equal == 0)
                    return Usage("--set needs SETTING=VALUE, not " + value);
                choices.emplace_back(value.substr(0, equal), value.substr(equal + 1));
            } else {
                char* end = nullptr;
                // strtoll sets errno on overflow but never clears it, so an ERANGE left by an
                // earlier call would refuse a good number.
                errno = 0;
                seconds = std::strtoll(value.c_str(), &end, 10);
                // The empty value needs its own test: strtoll then stops at the terminator, just
                // as after a complete number. "12x" stops at the x and is refused; "-5" is
                // accepted.
                if (value.empty() || *end != '\0' || errno == ERANGE)
                    return Usage("--time needs a whole number of seconds, not " + value);
                // A flag of its own, because 0 is a valid time and can't stand for "not given".
                fixedTime = true;
            }
        } else if (arg.rfind("--", 0) == 0) {
            // Only a double dash marks an option; an argument such as "-x" is taken as a key.
            return Usage("unknown option " + arg);
        } else {
            keys.push_back(arg);
        }
    }
    if (keys.empty())
        return Usage("no command key given");

    try {
        std::string problem;
        ModelJob const model = LoadModelJob(bundle, TRV_PDL_MODEL, choices, problem);
        if (!problem.empty())
            return Fail(problem);
        // A plain pointer into what the model holds. The model is declared before the server and
        // so is destroyed after it; keep that order.
        IPrinterInformation* const info = model.info.Get();
        Owned<IPDLServer> server(IPDLServer::Create(info, model.settings.Get()), false);
        if (!server)
            return Fail("the model names no known PDL server class (\"" + UTF8Text(info->GetClassName("APDLServer")) +
                        "\")");
        if (fixedTime)
            SetPDLClock(static_cast<std::time_t>(seconds));

        int status = 0;
        for (std::string const& key : keys) {
            // Each key has its own try, so one that throws sets the status to 1 and the keys after
            // it are still printed.
            try {
                // The bytes are fetched and escaped before printf writes anything, so a key that
                // throws here leaves no half line in the output.
                trvutils::ABuffer const bytes = server->GetCommand(AQVString(key.c_str()));
                std::printf("%s: %s\n", key.c_str(), EscapedBytes(bytes).c_str());
            } catch (std::exception const& e) {
                // stdout may be buffered while stderr is not; the flush keeps the error behind the
                // lines of the earlier keys when both go to the same place.
                std::fflush(stdout);
                std::fprintf(stderr, "trv-pdl: %s: %s\n", key.c_str(), e.what());
                status = 1;
            }
        }
        return status;
    } catch (std::exception const& e) {
        return Fail(e.what());
    }
}
