// quintaro-simserver: a TDS 7.4 / TDS 5.0 server answering from SQLite, for tests and the demo.
// Prints "ready <port>" once clients can connect; SIGTERM ends it at once.

#include "Engine.h"
#include "ServerOptions.h"
#include "TdsListener.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>

// Parses the command line, builds the SQLite-backed engine and, unless TLS is off, a TLS context
// from the certificate and key files, then hands both to a listener that binds the port and
// serves. Any exception during setup or serving is reported on stderr along with the usage text.
int main(int argc, char **argv)
{
    // With SIGPIPE ignored, writing to a client that has closed its socket fails as an error
    // instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        const simserver::ServerOptions options = simserver::ServerOptions::parse(argc, argv);
        simserver::Engine engine(options.engine);
        std::unique_ptr<simserver::TlsContext> tls;
        if (options.tls != simserver::TlsMode::Off)
            tls = std::make_unique<simserver::TlsContext>(options.certificateFile, options.keyFile);
        simserver::TdsListener listener(engine, options.password, options.tls, tls.get());
        // The port printed is the one listen returns, not the option value.
        const int port = listener.listen(options.port);
        std::printf("ready %d\n", port);
        std::fflush(stdout);
        listener.serve();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "quintaro-simserver: %s\n", error.what());
        std::fprintf(stderr, "usage: quintaro-simserver [--persona ase|mssql] [--port N] [--password P] "
                             "[--log FILE] [--db FILE] [--deterministic] [--monitoring on|off] [--no-mon-role]\n"
                             "       [--tls off|request|require --cert FILE --key FILE] [--counts FILE]\n");
        // Exit code 2 marks an error; 1 is reached only if serve returns normally.
        return 2;
    }
    return 1;
}
