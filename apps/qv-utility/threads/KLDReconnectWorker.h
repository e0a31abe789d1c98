// The reconnect of a window whose device went silent (performReconnect):
// the transport's blocking reconnect on a thread of its own. The thread
// touches nothing but the transport; its result code comes back on the main
// thread, through the main thread's inbox, without waiting.
#ifndef TRV_QVUTILITY_KLDRECONNECTWORKER_H
#define TRV_QVUTILITY_KLDRECONNECTWORKER_H

#include <KLDCommonLib/KLDTransport.h>

#include <functional>
#include <memory>
#include <thread>

#include "KLDMainThreadInbox.h"

namespace kld::utility {

class KLDReconnectWorker {
public:
    KLDReconnectWorker() = default;
    // Waits for the thread of the last reconnect.
    ~KLDReconnectWorker();
    KLDReconnectWorker(const KLDReconnectWorker&) = delete;
    KLDReconnectWorker& operator=(const KLDReconnectWorker&) = delete;

    // Starts the reconnect (after the last one's thread ended); `done`
    // gets its code (KLDTransport::kReconnect...) on the main thread, unless
    // the inbox went first.
    void performReconnect(std::shared_ptr<KLDTransport> transport, KLDMainThreadInbox& inbox,
                          std::function<void(int code)> done);
    // Waits for the thread of the last reconnect, if any.
    void join();

private:
    std::thread thread_;
};

}  // namespace kld::utility

#endif
