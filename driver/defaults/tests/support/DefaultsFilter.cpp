// A queue filter that keeps one driver default the way the raster filter
// does: opened on standard error, set, committed. It drains its input and
// prints nothing.
#include <defaults/DriverDefaults.h>

#include <printerdb/ADriverDefaults.h>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc > 6 && argv[6] != nullptr)
        (void)std::freopen(argv[6], "rb", stdin);
    char buffer[4096];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
    if (!OpenDriverDefaults(STDERR_FILENO)) {
        std::fprintf(stderr, "ERROR: the driver defaults cannot be opened\n");
        return 1;
    }
    ADriverDefaults& defaults = ADriverDefaults::Instance();
    if (!defaults.SetFloat(trvutils::AQVString("QVLastCanceledJobTimeStamp"), 1234.5) || !defaults.Commit()) {
        std::fprintf(stderr, "ERROR: the driver default cannot be kept\n");
        return 1;
    }
    return 0;
}
