#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Certificates and keys made for one test in a folder of its own, with the openssl command line:
// server.pem and server.key (for 127.0.0.1 and localhost), other.key (no certificate's), ca.pem,
// client.pem and client.key (signed by ca.pem, for scraper.example), rogue.pem and rogue.key
// (self-signed). Web configuration files are written beside them.
class WebFiles {
public:
    WebFiles();

    // Whether every file was made; the openssl output when not.
    bool ok() const { return error_.isEmpty(); }
    QString error() const { return error_; }

    QString path(const QString &name) const { return folder_.filePath(name); }
    QString write(const QString &name, const QByteArray &text) const;
    QByteArray read(const QString &name) const;

    // A bcrypt hash of the password through libcrypt; a low cost keeps tests quick.
    static QByteArray bcrypt(const QByteArray &password, const char *prefix = "$2b$", int cost = 4);

private:
    bool openssl(const QStringList &arguments);

    QTemporaryDir folder_;
    QString error_;
};
