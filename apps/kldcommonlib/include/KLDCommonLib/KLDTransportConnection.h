// A window's transport as the connection object its status strip and its
// tasks are given: it keeps the transport alive for as long as any of them
// holds it, and answers for it.
#ifndef TRV_KLDCOMMONLIB_KLDTRANSPORTCONNECTION_H
#define TRV_KLDCOMMONLIB_KLDTRANSPORTCONNECTION_H

#include <objcruntime/Runtime.h>

#include <memory>
#include <optional>
#include <string>

#include "KLDCommonLib/KLDDeviceConnection.h"
#include "KLDCommonLib/KLDExport.h"
#include "KLDCommonLib/KLDTransport.h"

namespace kld {

class KLD_EXPORT KLDTransportConnection : public objc::Object, public KLDDeviceConnection {
public:
    // A connection (count 1) over the transport, which must not be null.
    static KLDTransportConnection* connectionWithTransport(std::shared_ptr<KLDTransport> transport);
    ~KLDTransportConnection() override;

    const std::shared_ptr<KLDTransport>& transport() const { return transport_; }

    // KLDDeviceConnection
    std::optional<std::string> deviceIDString() override;
    int connectionType() const override;

private:
    explicit KLDTransportConnection(std::shared_ptr<KLDTransport> transport);
    std::shared_ptr<KLDTransport> transport_;
};

}  // namespace kld

#endif
