#pragma once

// The command line: --persona ase|mssql --port N --password P --log FILE --counts FILE --db FILE --deterministic
// --monitoring on|off --no-mon-role --tls off|request|require --cert FILE --key FILE

#include "Engine.h"
#include "TlsContext.h"

#include <optional>
#include <string>

namespace simserver {

struct ServerOptions {
    EngineOptions engine;
    int port = 0;                        // 0: any free port
    std::optional<std::string> password; // nullopt: any password logs in
    TlsMode tls = TlsMode::Off;          // TDS 7.x only; request and require need a certificate
    std::string certificateFile;         // PEM
    std::string keyFile;                 // PEM, unencrypted

    // Throws std::invalid_argument with a message fit for the user.
    static ServerOptions parse(int argc, char **argv);
};

} // namespace simserver
