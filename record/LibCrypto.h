#pragma once

#include <QString>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

// The few OpenSSL calls that reading a TLS key takes, found in the libcrypto that Qt's TLS
// backend loads, and only when a key is read: a recorder serving plain HTTP maps no OpenSSL
// at all (its relocated tables alone are over a megabyte resident).
struct LibCrypto {
    decltype(&BIO_new_mem_buf) newMemoryBuffer = nullptr;
    decltype(&BIO_free) freeBuffer = nullptr;
    decltype(&PEM_read_bio_PrivateKey) readPrivateKey = nullptr;
    decltype(&EVP_PKEY_free) freeKey = nullptr;
    decltype(&X509_check_private_key) checkPrivateKey = nullptr;
    decltype(&ERR_clear_error) clearErrors = nullptr;

    // Loaded once and kept; nullptr, with the reason in error, when it cannot be.
    static const LibCrypto *get(QString *error);
};
