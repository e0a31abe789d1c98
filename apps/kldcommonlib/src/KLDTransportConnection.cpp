/*
 * Forwards a device connection's questions to a shared transport; the factory refuses a null
 * transport with a null result, which matters because the forwarding calls dereference the stored
 * pointer without a check of their own.
 */
#include "KLDCommonLib/KLDTransportConnection.h"

#include <utility>

namespace kld {

KLDTransportConnection* KLDTransportConnection::connectionWithTransport(std::shared_ptr<KLDTransport> transport)
{
    return transport ? new KLDTransportConnection(std::move(transport)) : nullptr;
}

KLDTransportConnection::KLDTransportConnection(std::shared_ptr<KLDTransport> transport)
    : transport_(std::move(transport))
{
}

KLDTransportConnection::~KLDTransportConnection() = default;

std::optional<std::string> KLDTransportConnection::deviceIDString()
{
    return transport_->deviceIDString();
}

int KLDTransportConnection::connectionType() const
{
    return transport_->connectionType();
}

}  // namespace kld
