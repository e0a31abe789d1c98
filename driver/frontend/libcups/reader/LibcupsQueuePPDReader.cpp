// Installs libcups's reading of the queue's PPD at the program's start.
#include <frontend/LibcupsQueuePPD.h>

namespace {

[[maybe_unused]] bool const installed = [] {
    ACUPSEnvironment::SetLibcupsReader(&ReadQueuePPDWithLibcups);
    return true;
}();

}  // namespace
