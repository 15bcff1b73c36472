#include "LibCrypto.h"

#include <QLibrary>
#include <openssl/opensslv.h>

namespace {

struct Loaded {
    LibCrypto functions;
    QString error;
};

Loaded load()
{
    Loaded loaded;
    // The soname of the OpenSSL built against, as Qt's backend is: the same library, already
    // in the process when Qt's TLS is, so a key read here is one Qt can take.
    QLibrary library(QStringLiteral("crypto"), OPENSSL_VERSION_MAJOR);
    if (!library.load()) {
        loaded.error = library.errorString();
        return loaded;
    }
    bool all = true;
    const auto resolve = [&](auto &function, const char *name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
        if (!function) {
            all = false;
            loaded.error = QStringLiteral("%1 has no %2").arg(library.fileName(), QLatin1StringView(name));
        }
    };
    LibCrypto &f = loaded.functions;
    resolve(f.newMemoryBuffer, "BIO_new_mem_buf");
    resolve(f.freeBuffer, "BIO_free");
    resolve(f.readPrivateKey, "PEM_read_bio_PrivateKey");
    resolve(f.freeKey, "EVP_PKEY_free");
    resolve(f.checkPrivateKey, "X509_check_private_key");
    resolve(f.clearErrors, "ERR_clear_error");
    if (!all)
        loaded.functions = {};
    return loaded;
}

} // namespace

const LibCrypto *LibCrypto::get(QString *error)
{
    static const Loaded loaded = load();
    if (!loaded.functions.newMemoryBuffer) {
        if (error)
            *error = loaded.error;
        return nullptr;
    }
    return &loaded.functions;
}
