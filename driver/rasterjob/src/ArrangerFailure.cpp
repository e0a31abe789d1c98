/*
 * Finds the readable reason in a load failure's message, and waits a limited time for such a
 * message to appear. WaitForArrangerReason polls its callback and passes each answer to
 * ArrangerReason, whose empty result means that no reason was found. The first reason that is not
 * empty ends the wait.
 */
#include <rasterjob/ArrangerFailure.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr char kLoadFailed[] = "loadFilename failed: ";
constexpr std::size_t kMaxReason = 300;

}  // namespace

// "loadFilename failed: /spool/d1: bad page\n" gives "bad page". Without a second ": " the whole
// rest is kept, and a message that does not begin with the prefix gives an empty string.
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

std::string WaitForArrangerReason(std::function<std::optional<std::string>()> const& message, int milliseconds,
                                  int mostMilliseconds)
{
    auto const start = std::chrono::steady_clock::now();
    auto const least = start + std::chrono::milliseconds(milliseconds);
    auto const most = start + std::chrono::milliseconds(std::max(milliseconds, mostMilliseconds));
    int answers = 0;
    for (;;) {
        if (std::optional<std::string> const held = message()) {
            ++answers;
            std::string reason = ArrangerReason(*held);
            if (!reason.empty())
                return reason;
        }
        auto const now = std::chrono::steady_clock::now();
        // Giving up at the shorter limit takes two answers without a reason, as the first may have
        // come too early. With limits of 500 and 2000 ms, a callback that answers each time ends
        // the wait at about 500 ms, and one that never answers at about 2000 ms.
        if ((now >= least && answers >= 2) || now >= most)
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}
