/*
 * Runs a transport's blocking reconnect on one thread at a time and posts its code to the inbox,
 * which must outlive that thread.
 */
#include "KLDReconnectWorker.h"

#include <utility>

namespace kld::utility {

KLDReconnectWorker::~KLDReconnectWorker()
{
    join();
}

void KLDReconnectWorker::performReconnect(std::shared_ptr<KLDTransport> transport, KLDMainThreadInbox& inbox,
                                          std::function<void(int code)> done)
{
    // Assigning to a std::thread that is still joinable would terminate the program.
    join();
    KLDMainThreadInbox* answers = &inbox;
    thread_ = std::thread([transport = std::move(transport), answers, done = std::move(done)]() mutable {
        const int code = transport->reconnect();
        answers->post([done = std::move(done), code] { done(code); });
    });
}

void KLDReconnectWorker::join()
{
    if (thread_.joinable())
        thread_.join();
}

}  // namespace kld::utility
