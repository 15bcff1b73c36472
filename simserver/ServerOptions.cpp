/*
 * Fills ServerOptions from the command line, starting from its defaults. Two flags stand alone,
 * and every other option takes the next argument. Anything invalid throws std::invalid_argument
 * with a message naming it. A repeated option keeps its last value.
 */
#include "ServerOptions.h"

#include <stdexcept>
#include <string_view>

namespace simserver {

ServerOptions ServerOptions::parse(int argc, char **argv)
{
    ServerOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (name == "--deterministic") {
            options.engine.deterministic = true;
            continue;
        }
        if (name == "--no-mon-role") {
            options.engine.monRole = false;
            continue;
        }
        // The value is demanded before the name is matched, so a trailing unknown option such as
        // "--bogus" reports a missing value rather than an unknown option.
        if (i + 1 >= argc)
            throw std::invalid_argument("missing value after " + std::string(name));
        const std::string value = argv[++i];
        if (name == "--persona") {
            if (value == "ase")
                options.engine.persona = Persona::Ase;
            else if (value == "mssql")
                options.engine.persona = Persona::MsSql;
            else
                throw std::invalid_argument("unknown persona " + value + " (ase or mssql)");
        } else if (name == "--port") {
            std::size_t used = 0;
            int port = -1;
            // A stoi failure is swallowed and leaves used at 0, so "abc" fails the check below. So
            // do "80x" (2 of 3 characters used) and "70000" (out of range).
            try {
                port = std::stoi(value, &used);
            } catch (const std::exception &) {
            }
            if (used != value.size() || port < 0 || port > 65535)
                throw std::invalid_argument("bad port " + value);
            options.port = port;
        } else if (name == "--password") {
            options.password = value;
        } else if (name == "--monitoring") {
            if (value != "on" && value != "off")
                throw std::invalid_argument("bad monitoring " + value + " (on or off)");
            options.engine.monitoring = value == "on";
        } else if (name == "--tls") {
            if (value == "off")
                options.tls = TlsMode::Off;
            else if (value == "request")
                options.tls = TlsMode::Request;
            else if (value == "require")
                options.tls = TlsMode::Require;
            else
                throw std::invalid_argument("bad tls " + value + " (off, request or require)");
        } else if (name == "--cert") {
            options.certificateFile = value;
        } else if (name == "--key") {
            options.keyFile = value;
        } else if (name == "--log") {
            options.engine.logFile = value;
        } else if (name == "--counts") {
            options.engine.countsFile = value;
        } else if (name == "--db") {
            options.engine.databaseFile = value;
        } else {
            throw std::invalid_argument("unknown option " + std::string(name));
        }
    }
    // Checked after the loop, so --cert and --key may come before or after --tls.
    if (options.tls != TlsMode::Off && (options.certificateFile.empty() || options.keyFile.empty()))
        throw std::invalid_argument("--tls request and require need --cert and --key");
    return options;
}

} // namespace simserver
