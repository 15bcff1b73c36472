#include "TlsContext.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <stdexcept>

namespace simserver {

namespace {
std::string lastError()
{
    char text[256] = "unknown TLS error";
    if (const unsigned long code = ERR_get_error())
        ERR_error_string_n(code, text, sizeof text);
    return text;
}
} // namespace

TlsContext::TlsContext(const std::string &certificateFile, const std::string &keyFile)
{
    context_ = SSL_CTX_new(TLS_server_method());
    if (!context_)
        throw std::runtime_error("cannot create a TLS context: " + lastError());
    // TLS 1.2, as SQL Server offers inside TDS 7.x; no session tickets after the handshake,
    // which would reach the client outside the packets it reads the handshake from.
    SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(context_, TLS1_2_VERSION);
    SSL_CTX_set_options(context_, SSL_OP_NO_TICKET);
    if (SSL_CTX_use_certificate_chain_file(context_, certificateFile.c_str()) != 1
        || SSL_CTX_use_PrivateKey_file(context_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1
        || SSL_CTX_check_private_key(context_) != 1) {
        const std::string error = lastError();
        SSL_CTX_free(context_);
        throw std::runtime_error("cannot use certificate " + certificateFile + " and key " + keyFile + ": " + error);
    }
}

TlsContext::~TlsContext() { SSL_CTX_free(context_); }

} // namespace simserver
