/*
 * Makes certificates, keys and files for the web tests in a temporary folder by running the
 * openssl command line once per step. The steps are chained with `&&`, so the first failure stops
 * the chain and leaves its output in `error_`. Later steps use files made by earlier ones:
 * client.csr is signed with ca.pem and ca.key using client.ext. `write` and `read` resolve names
 * inside that folder. `bcrypt` hashes passwords through libcrypt.
 */
#include "WebFiles.h"

#include <QFile>
#include <QProcess>
#include <crypt.h>

WebFiles::WebFiles()
{
    // Shared options: a new P-256 EC key, written unencrypted because of `-nodes`.
    const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes")};
    const QString days = QStringLiteral("2");
    // Written first because the signing step reads it through `-extfile`. It gives client.pem its
    // SAN `DNS:scraper.example` and the client-auth usage.
    write(QStringLiteral("client.ext"), "subjectAltName=DNS:scraper.example\nextendedKeyUsage=clientAuth\n");
    const bool made =
        openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                            QStringLiteral("server.pem"), QStringLiteral("-days"), days, QStringLiteral("-subj"),
                            QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                            QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")}) &&
        openssl({QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("ec"),
                 QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-out"),
                 QStringLiteral("other.key")}) &&
        openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                            QStringLiteral("ca.pem"), QStringLiteral("-days"), days, QStringLiteral("-subj"),
                            QStringLiteral("/CN=Test CA")}) &&
        openssl(QStringList{QStringLiteral("req")} + ec +
                QStringList{QStringLiteral("-keyout"), QStringLiteral("client.key"), QStringLiteral("-out"),
                            QStringLiteral("client.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=scraper")}) &&
        openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("client.csr"),
                 QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                 QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("client.pem"),
                 QStringLiteral("-days"), days, QStringLiteral("-extfile"), QStringLiteral("client.ext")}) &&
        openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                QStringList{QStringLiteral("-keyout"), QStringLiteral("rogue.key"), QStringLiteral("-out"),
                            QStringLiteral("rogue.pem"), QStringLiteral("-days"), days, QStringLiteral("-subj"),
                            QStringLiteral("/CN=scraper"), QStringLiteral("-addext"),
                            QStringLiteral("subjectAltName=DNS:scraper.example")});
    if (!made && error_.isEmpty())
        error_ = QStringLiteral("openssl failed");
}

// Runs openssl inside the folder and merges stderr into stdout, so a failure message carries the
// tool's complaint. A process that does not start or end within 30 s, crashes or exits non-zero
// fails the step.
bool WebFiles::openssl(const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder_.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error_ = QStringLiteral("openssl %1: %2").arg(arguments.join(u' '), QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

// Truncates any earlier content. The full path is returned whether or not the file could be
// opened.
QString WebFiles::write(const QString &name, const QByteArray &text) const
{
    QFile file(path(name));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
    return file.fileName();
}

QByteArray WebFiles::read(const QString &name) const
{
    QFile file(path(name));
    // Gives an empty array when the file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray WebFiles::bcrypt(const QByteArray &password, const char *prefix, int cost)
{
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    // With a null random-byte pointer, libcrypt draws the salt randomness itself. An unsupported
    // prefix or cost yields an empty result.
    if (!crypt_gensalt_rn(prefix, cost, nullptr, 0, salt, int(sizeof salt)))
        return {};
    // crypt_rn works in this zeroed scratch area, and the returned hash points into it, so it is
    // copied before `data` goes away.
    crypt_data data{};
    const char *hash = crypt_rn(password.constData(), salt, &data, int(sizeof data));
    return hash ? QByteArray(hash) : QByteArray();
}
