#include <rasterjob/ArrangerFailure.h>

#include <chrono>
#include <thread>

namespace {

constexpr char kLoadFailed[] = "loadFilename failed: ";
constexpr std::size_t kMaxReason = 300;

}  // namespace

std::string ArrangerReason(std::string const& message)
{
    std::string const prefix(kLoadFailed);
    if (message.compare(0, prefix.size(), prefix) != 0)
        return {};
    std::string rest = message.substr(prefix.size());
    // The spool file comes first; the scheduler's spool names hold no ": ".
    std::size_t const cut = rest.find(": ");
    std::string reason = cut == std::string::npos ? rest : rest.substr(cut + 2);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    if (reason.size() > kMaxReason)
        reason.resize(kMaxReason);
    return reason;
}

std::string WaitForArrangerReason(std::function<std::string()> const& message, int milliseconds)
{
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        std::string reason = ArrangerReason(message());
        if (!reason.empty() || std::chrono::steady_clock::now() >= deadline)
            return reason;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}
