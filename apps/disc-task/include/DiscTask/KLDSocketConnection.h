// A printer reached at "socket://HOST:PORT/" (an address of the loopback
// or the local network, numeric): a connection that sends nothing and ends
// its sending asks for the device ID; one that sends is the print channel.
#ifndef TRV_DISCTASK_KLDSOCKETCONNECTION_H
#define TRV_DISCTASK_KLDSOCKETCONNECTION_H

#include <memory>
#include <string>

#include "DiscTask/KLDPrinterConnection.h"

namespace disctask {

class KLDSocketConnection : public KLDPrinterConnection {
public:
    // Null for a URI of another form.
    static std::unique_ptr<KLDSocketConnection> connectionWithURI(const std::string& uri);
    KLDSocketConnection(std::string host, int port);
    ~KLDSocketConnection() override;

    std::optional<std::string> deviceIDString() override;
    KLDPrintChannel& printChannel() override;

private:
    class Channel;
    std::string host_;
    int port_;
    std::unique_ptr<Channel> channel_;
};

}  // namespace disctask

#endif
