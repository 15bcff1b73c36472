#pragma once

// One client from its first packet to its last: picks the TDS version from how the client
// opens (PRELOGIN means 7.x, a login record means 5.0), checks the login, then runs batches.

#include "Engine.h"
#include "PacketChannel.h"
#include "TlsContext.h"

#include <cstdint>
#include <optional>
#include <string>

namespace simserver {

class ClientConnection {
public:
    // `password`: the one every user must give; nullopt accepts any.
    // `tls`: the certificate when the server offers TLS (mode Request or Require), else null.
    ClientConnection(int socket, Engine &engine, const std::optional<std::string> &password, std::uint16_t spid,
                     TlsMode tlsMode = TlsMode::Off, const TlsContext *tls = nullptr);
    void run();

private:
    PacketChannel channel_;
    Engine &engine_;
    const std::optional<std::string> &password_;
    std::uint16_t spid_;
    TlsMode tlsMode_;
    const TlsContext *tls_;
};

} // namespace simserver
