#pragma once

// The server side of TLS for TDS 7.x: a certificate and key, and whether the server offers
// encryption (the client may ask for the whole session or the login only) or demands it.

#include <memory>
#include <string>

struct ssl_ctx_st;

namespace simserver {

enum class TlsMode { Off, Request, Require };

class TlsContext {
public:
    // Throws std::runtime_error when the certificate or key cannot be used.
    TlsContext(const std::string &certificateFile, const std::string &keyFile);
    ~TlsContext();
    TlsContext(const TlsContext &) = delete;
    TlsContext &operator=(const TlsContext &) = delete;

    ssl_ctx_st *context() const { return context_; }

private:
    ssl_ctx_st *context_ = nullptr;
};

} // namespace simserver
