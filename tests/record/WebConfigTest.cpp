/*
 * Tests the reader of the web configuration file, the bcrypt and Basic checks it configures, and
 * the metrics endpoint secured with it. Each case writes YAML into the `WebFiles` folder through
 * `read()`, parses it with `WebConfig::read` and then either inspects `Result::config` or looks
 * for path-prefixed lines in `Result::errors`. The endpoint cases build a `MetricsServer` from
 * that config with an empty slot list, listen on a free loopback port and fetch from it with
 * `get()`. The last case runs the recorder as a separate process. Every case depends on the
 * certificates that `WebFiles` makes, so `initTestCase` checks them first.
 */
#include "WebConfig.h"
#include "BasicAuth.h"
#include "MetricsServer.h"
#include "RecorderProcess.h"
#include "TestRegistry.h"
#include "WebFiles.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslCipher>
#include <QSslEllipticCurve>
#include <QSslKey>
#include <QTcpSocket>
#include <QTest>

namespace {

// What one request produced. A request that does not finish within ten seconds keeps these
// defaults: status 0, `NoError` and empty byte arrays.
struct Reply {
    // Also stays 0 when no HTTP response arrived at all, as happens for plain HTTP sent to the TLS
    // port.
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QByteArray authenticate;
    QByteArray frameOptions;
};

// One GET through Qt's client, trusting the test CA for the server's certificate.
Reply get(const QString &url, const WebFiles &files, const QByteArray &authorization = {},
          const QString &clientCertificate = {})
{
    // The reply is a child of this manager, so the early return on a timeout still frees it when
    // `network` goes out of scope.
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(files.path(QStringLiteral("server.pem"))));
    // The name is a base name: "client" loads client.pem and client.key. The key is read as EC
    // because `WebFiles` makes only P-256 keys.
    if (!clientCertificate.isEmpty()) {
        tls.setLocalCertificate(
            QSslCertificate::fromPath(files.path(clientCertificate + QStringLiteral(".pem"))).first());
        tls.setPrivateKey(QSslKey(files.read(clientCertificate + QStringLiteral(".key")), QSsl::Ec));
    }
    request.setSslConfiguration(tls);
    if (!authorization.isEmpty())
        request.setRawHeader("Authorization", authorization);
    QNetworkReply *reply = network.get(request);
    Reply answer;
    // Spins the event loop for up to 10000 ms, so the in-process server can answer on the same
    // thread.
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
        return answer;
    // Without an HTTP response the attribute is invalid and `toInt()` yields 0.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.error = reply->error();
    answer.body = reply->readAll();
    answer.authenticate = reply->rawHeader("WWW-Authenticate");
    answer.frameOptions = reply->rawHeader("X-Frame-Options");
    delete reply;
    return answer;
}

// Builds the header value from "user:password". For example, `basic("a:b")` gives "Basic YTpi".
QByteArray basic(const QByteArray &userAndPassword)
{
    return "Basic " + userAndPassword.toBase64();
}

// Slot provider for `MetricsServer` that yields no slots. The endpoint cases look only at status,
// headers and the start of the body.
QList<SlotMetrics> noSlots()
{
    return {};
}

} // namespace

// The exporters' web configuration file: what it accepts, every bad line named, and the endpoint
// it secures, served in this process and fetched with Qt's own client.
class WebConfigTest : public QObject {
    Q_OBJECT

    WebFiles files_;
    // Made once per test object with the default `$2b$` prefix and cost 4. It is reused both for
    // user alice and as the base of the broken hashes in `namesEveryBadLine_data`.
    QByteArray aliceHash_ = WebFiles::bcrypt("alice's secret");

    // Overwrites web.yml in the test folder before parsing it. Error lines therefore begin with
    // that file's full path.
    WebConfig::Result read(const QByteArray &text) const
    {
        return WebConfig::read(files_.write(QStringLiteral("web.yml"), text));
    }

private slots:
    // Every case needs the openssl-made files; a failure here reports the openssl output.
    void initTestCase() { QVERIFY2(files_.ok(), qPrintable(files_.error())); }

    void acceptsTheExportersFiles_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<int>("users");
        // The three users carry the `$2b$`, `$2y$` and `$2a$` prefixes, so this row also checks
        // that all three forms are accepted.
        const QByteArray users = "basic_auth_users:\n  alice: " + aliceHash_ +
                                 "\n  bob: " + WebFiles::bcrypt("b", "$2y$") +
                                 "\n  carol: " + WebFiles::bcrypt("c", "$2a$") + "\n";
        QTest::newRow("empty: plain HTTP") << QByteArray() << false << 0;
        QTest::newRow("users only, over plain HTTP") << users << false << 3;
        // A version setting without any certificate must not switch TLS on.
        QTest::newRow("versions without a certificate leave TLS off")
            << QByteArray("tls_server_config:\n  min_version: TLS13\nhttp_server_config:\n  http2: false\n") << false
            << 0;
        // `cert_file` is relative and resolved against the folder of web.yml, while `key_file` is
        // absolute. One row covers both forms.
        QTest::newRow("certificate and key files, relative to the file")
            << "tls_server_config:\n  cert_file: server.pem\n  key_file: " +
                   files_.path(QStringLiteral("server.key")).toUtf8() + "\n" + users
            << true << 3;
        // Builds YAML block scalars with `|`, indenting each PEM line by four spaces under `cert`
        // and `key`.
        QByteArray inlinePem = "tls_server_config:\n  cert: |\n";
        for (const QByteArray &line : files_.read(QStringLiteral("server.pem")).trimmed().split('\n'))
            inlinePem += "    " + line + "\n";
        inlinePem += "  key: |\n";
        for (const QByteArray &line : files_.read(QStringLiteral("server.key")).trimmed().split('\n'))
            inlinePem += "    " + line + "\n";
        QTest::newRow("certificate and key inline") << inlinePem << true << 0;
        // Keys with no value are read as empty sections, not as errors.
        QTest::newRow("null sections") << QByteArray("tls_server_config:\nbasic_auth_users:\nrate_limit:\n") << false
                                       << 0;
    }

    void acceptsTheExportersFiles()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, tls);
        QFETCH(int, users);
        const WebConfig::Result result = read(text);
        QVERIFY2(result.ok(), qPrintable(result.errors.join(u'\n')));
        QCOMPARE(result.config.tls.has_value(), tls);
        QCOMPARE(result.config.users.size(), users);
        if (tls) {
            QCOMPARE(result.config.tls->localCertificate(),
                     QSslCertificate::fromPath(files_.path(QStringLiteral("server.pem"))).first());
            QVERIFY(!result.config.tls->privateKey().isNull());
            // When no `min_version` is given, the protocol defaults to TLS 1.2 or later.
            QCOMPARE(result.config.tls->protocol(), QSsl::TlsV1_2OrLater);
        }
    }

    void readsEverySetting()
    {
        const WebConfig::Result result = read(
            "tls_server_config:\n  cert_file: server.pem\n  key_file: server.key\n"
            "  client_auth_type: RequireAndVerifyClientCert\n  client_ca_file: ca.pem\n"
            "  client_allowed_sans: [scraper.example, 10.0.0.1]\n  min_version: TLS13\n  max_version: TLS13\n"
            "  cipher_suites: [TLS_ECDHE_ECDSA_WITH_AES_256_GCM_SHA384]\n  curve_preferences: [X25519, CurveP256]\n"
            "  prefer_server_cipher_suites: false\n"
            "http_server_config:\n  http2: true\n  headers:\n    X-Frame-Options: deny\n"
            "    Strict-Transport-Security: max-age=31536000\n    Content-Security-Policy: \"\"\n"
            "rate_limit:\n  interval: 1m30s\n  burst: 20\n");
        QVERIFY2(result.ok(), qPrintable(result.errors.join(u'\n')));
        const WebConfig &web = result.config;
        QVERIFY(web.tls);
        QCOMPARE(web.clientAuth, WebConfig::ClientAuth::RequireAndVerifyClientCert);
        QCOMPARE(web.tls->peerVerifyMode(), QSslSocket::VerifyPeer);
        QCOMPARE(web.tls->caCertificates(), QSslCertificate::fromPath(files_.path(QStringLiteral("ca.pem"))));
        QCOMPARE(web.clientAllowedSans, (QStringList{QStringLiteral("scraper.example"), QStringLiteral("10.0.0.1")}));
        // A `min_version` and `max_version` of TLS13 together map to Qt's `TlsV1_3OrLater`.
        QCOMPARE(web.tls->protocol(), QSsl::TlsV1_3OrLater);
        // `prefer_server_cipher_suites: false` becomes the option that disables server cipher
        // preference.
        QVERIFY(web.tls->testSslOption(QSsl::SslOptionDisableServerCipherPreference));
        QCOMPARE(web.tls->ellipticCurves().size(), 2);
        // TLS 1.3 suites are left out of the comparison. Only the one listed suite, converted from
        // its IANA name to the OpenSSL name, must remain among the TLS 1.2 ciphers.
        QStringList tls12Ciphers;
        for (const QSslCipher &cipher : web.tls->ciphers())
            if (cipher.protocol() != QSsl::TlsV1_3)
                tls12Ciphers << cipher.name();
        QCOMPARE(tls12Ciphers, QStringList{QStringLiteral("ECDHE-ECDSA-AES256-GCM-SHA384")});
        // A blank header stays unset.
        QCOMPARE(web.headers, (QList<QPair<QByteArray, QByteArray>>{
                                  {"X-Frame-Options", "deny"}, {"Strict-Transport-Security", "max-age=31536000"}}));
        // 1m30s is 90 s, which is 90'000'000'000 ns.
        QCOMPARE(web.rateIntervalNs, 90'000'000'000);
        QCOMPARE(web.rateBurst, 20);
    }

    void namesEveryBadLine_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("errors");
        const QByteArray tls = "tls_server_config:\n  cert_file: server.pem\n  key_file: server.key\n";
        QTest::newRow("unknown keys, a key twice")
            << tls + "  certfile: x.pem\nbasic_auth_user:\n  alice: x\nhttp_server_config:\n  http3: true\n"
                     "tls_server_config:\n"
            << QStringList{":4: unknown key certfile in tls_server_config", ":5: unknown key basic_auth_user",
                           ":8: unknown key http3 in http_server_config", ":9: tls_server_config is given twice"};
        QTest::newRow("not YAML") << QByteArray("basic_auth_users:\n  alice: [x\n  bob: y\n")
                                  << QStringList{":3: end of sequence flow not found"};
        QTest::newRow("wrong shapes")
            << QByteArray("basic_auth_users: [alice]\ntls_server_config:\n  cipher_suites: TLS_AES_128_GCM_SHA256\n"
                          "  cert_file: [a, b]\n")
            << QStringList{":1: basic_auth_users takes a mapping", ":3: cipher_suites takes a list",
                           ":4: cert_file takes a text"};
        // The missing-file message is split in two because the system's own error text sits
        // between the pieces. ca.pem holds a certificate but no private key.
        QTest::newRow("files that cannot be")
            << QByteArray("tls_server_config:\n  cert_file: absent.pem\n  key_file: ca.pem\n")
            << QStringList{":2: cert_file ", "absent.pem: No such file",
                           ":3: key_file holds no unencrypted PEM private key"};
        // other.key is a valid key that matches no certificate.
        QTest::newRow("a key that is not the certificate's, a certificate that is a key")
            << QByteArray("tls_server_config:\n  cert_file: server.pem\n  key_file: other.key\n")
            << QStringList{":3: key_file: the key does not belong to the certificate"};
        QTest::newRow("a certificate that is a key")
            << QByteArray("tls_server_config:\n  cert_file: server.key\n  key_file: server.key\n")
            << QStringList{":2: cert_file holds no PEM certificate"};
        // Written now, while the rows are being built, so the file exists when this row runs.
        files_.write(QStringLiteral("empty.pem"), {});
        // client.ext is the plain-text openssl extension file, so it contains no PEM certificate.
        QTest::newRow("empty certificate file, a client CA file that is not PEM")
            << QByteArray("tls_server_config:\n  cert_file: empty.pem\n  key_file: server.key\n"
                          "  client_auth_type: RequireAndVerifyClientCert\n  client_ca_file: client.ext\n")
            << QStringList{":2: cert_file holds no PEM certificate", ":5: client_ca_file holds no PEM certificate"};
        QTest::newRow("half a TLS configuration")
            << QByteArray("tls_server_config:\n  cert_file: server.pem\n")
            << QStringList{":1: tls_server_config: missing one of key or key_file"};
        QTest::newRow("client certificates") << tls + "  client_ca_file: ca.pem\n"
                                             << QStringList{":4: a client CA is given without a client_auth_type"};
        QTest::newRow("client auth type") << tls + "  client_auth_type: Always\n"
                                          << QStringList{":4: invalid client_auth_type Always"};
        QTest::newRow("versions, ciphers, curves")
            << tls + "  min_version: TLS14\n  cipher_suites: [TLS_RSA_WITH_RC4_128_SHA]\n  curve_preferences: [P256]\n"
            << QStringList{":4: unknown TLS version: TLS14", ":5: unknown cipher: TLS_RSA_WITH_RC4_128_SHA",
                           ":6: unknown curve: P256"};
        // TLS 1.0 to 1.2 is a range that `QSsl` has no single protocol value for.
        QTest::newRow("a range of versions Qt cannot name") << tls + "  min_version: TLS10\n  max_version: TLS12\n"
                                                            << QStringList{":5: versions TLS10 to TLS12"};
        QTest::newRow("minimum above maximum") << tls + "  min_version: TLS13\n  max_version: TLS12\n"
                                               << QStringList{":4: min_version is above max_version"};
        // `mid(7)` drops "$2b$04$" (prefix and cost), so bob's hash has cost 03 and alice's salt
        // and digest. carol has an empty value and dave's hash is one character short. Each must
        // be reported by user name only.
        QTest::newRow("passwords that are not bcrypt hashes")
            << "basic_auth_users:\n  alice: alice's secret\n  bob: $2y$03$" + aliceHash_.mid(7) +
                   "\n  carol:\n  dave: " + aliceHash_.chopped(1) + "\n"
            << QStringList{":2: user alice: the password is not a bcrypt hash", ":3: user bob", ":4: user carol",
                           ":5: user dave"};
        QTest::newRow("headers")
            << QByteArray("http_server_config:\n  headers:\n    X-Powered-By: quintaro\n    X-Frame-Options: allow\n"
                          "    X-Content-Type-Options: nosniff\n")
            << QStringList{":3: HTTP header X-Powered-By cannot be configured",
                           ":4: X-Frame-Options takes deny or sameorigin, not \"allow\""};
        QTest::newRow("rate limit") << QByteArray("rate_limit:\n  interval: 1 sec\n  burst: many\n  slots: 3\n")
                                    << QStringList{":2: interval takes a duration such as 1s or 500ms, not \"1 sec\"",
                                                   ":3: burst takes a whole number",
                                                   ":4: unknown key slots in rate_limit"};
        QTest::newRow("not a mapping") << QByteArray("just words\n") << QStringList{":1: the file takes a mapping"};
    }

    // Checks that the file is refused and that each expected text appears somewhere in the joined
    // errors.
    void namesEveryBadLine()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, errors);
        const WebConfig::Result result = read(text);
        const QString all = result.errors.join(u'\n');
        QVERIFY(!result.ok());
        for (const QString &error : errors) {
            const QString expected = error.startsWith(u':') ? files_.path(QStringLiteral("web.yml")) + error : error;
            QVERIFY2(all.contains(expected), qPrintable(expected + QStringLiteral(" not in:\n") + all));
        }
        // No password, hashed or not, is ever repeated in an error.
        QVERIFY(!all.contains(QStringLiteral("alice's secret")));
    }

    // A file that cannot be opened gives exactly one error, prefixed with its path and ": ".
    void missingFileIsNamed()
    {
        const WebConfig::Result result = WebConfig::read(files_.path(QStringLiteral("absent.yml")));
        QCOMPARE(result.errors.size(), 1);
        QVERIFY2(result.errors.first().startsWith(files_.path(QStringLiteral("absent.yml")) + QStringLiteral(": ")),
                 qPrintable(result.errors.first()));
    }

    void bcryptHashesMatchTheirPasswordOnly_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("hash");
        QTest::addColumn<bool>("matches");
        QTest::newRow("$2b$") << QByteArray("s3cret") << WebFiles::bcrypt("s3cret") << true;
        QTest::newRow("$2y$, as htpasswd writes") << QByteArray("s3cret") << WebFiles::bcrypt("s3cret", "$2y$") << true;
        QTest::newRow("$2a$, as Go writes") << QByteArray("s3cret") << WebFiles::bcrypt("s3cret", "$2a$") << true;
        // Go's bcrypt wrote this one, for the exporters' own stand-in of an unknown user.
        QTest::newRow("another program's hash")
            << QByteArray("fakepassword") << QByteArray("$2y$10$QOauhQNbBCuQDKes6eFzPeMqBSjb7Mr5DUmpZ/VcEd00UAV/LDeSi")
            << true;
        QTest::newRow("wrong password") << QByteArray("s3cret!") << WebFiles::bcrypt("s3cret") << false;
        QTest::newRow("empty password") << QByteArray() << WebFiles::bcrypt("s3cret") << false;
        // Eleven bytes with a NUL after "s3cret". Matching must not stop at the NUL, so these
        // bytes must not match the hash of "s3cret".
        QTest::newRow("cut short at a NUL") << QByteArray("s3cret\0more", 11) << WebFiles::bcrypt("s3cret") << false;
        // Dropping the last character must cause a refusal rather than a match on the remaining
        // prefix.
        QTest::newRow("hash cut short") << QByteArray("s3cret") << WebFiles::bcrypt("s3cret").chopped(1) << false;
        QTest::newRow("not a hash") << QByteArray("s3cret") << QByteArray("s3cret") << false;
    }

    void bcryptHashesMatchTheirPasswordOnly()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, hash);
        QFETCH(bool, matches);
        QCOMPARE(BasicAuth::matches(password, hash), matches);
    }

    void basicAuthNamesAUserAndItsPassword_data()
    {
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("right") << basic("alice:alice's secret") << true;
        QTest::newRow("scheme in any case") << "bAsIc " + QByteArray("alice:alice's secret").toBase64() << true;
        // Only the first colon separates user and password, so bob's password is "a:b".
        QTest::newRow("password holding a colon") << basic("bob:a:b") << true;
        QTest::newRow("wrong password") << basic("alice:alice's secret ") << false;
        QTest::newRow("another user's password") << basic("bob:alice's secret") << false;
        QTest::newRow("no such user, the password used in its place") << basic("mallory:fakepassword") << false;
        QTest::newRow("no colon") << basic("alice") << false;
        QTest::newRow("not base64") << QByteArray("Basic !!!") << false;
        QTest::newRow("another scheme") << "Bearer " + QByteArray("alice:alice's secret").toBase64() << false;
        QTest::newRow("nothing") << QByteArray() << false;
    }

    // A right password is remembered: each case is asked after one, then asked again.
    void basicAuthNamesAUserAndItsPassword()
    {
        QFETCH(QByteArray, authorization);
        QFETCH(bool, allowed);
        // Static, so the passwords it remembers carry over from one data row to the next.
        static BasicAuth auth({{QStringLiteral("alice"), aliceHash_}, {QStringLiteral("bob"), WebFiles::bcrypt("a:b")}},
                              1000);
        const auto allows = [](const QByteArray &header) { return auth.check(header) == BasicAuth::Verdict::Allowed; };
        // Asking with alice's right password first ensures a remembered password exists before
        // every case.
        QVERIFY(allows(basic("alice:alice's secret")));
        // The case is asked twice so the second answer also shows what the first one left behind.
        QCOMPARE(allows(authorization), allowed);
        QCOMPARE(allows(authorization), allowed);
        QVERIFY(allows(basic("alice:alice's secret")));
    }

    // Checks not remembered are rationed; a remembered right password still gets in.
    void wrongPasswordsCannotSpendEveryCheck()
    {
        using Verdict = BasicAuth::Verdict;
        BasicAuth auth({{QStringLiteral("alice"), aliceHash_}, {QStringLiteral("bob"), WebFiles::bcrypt("b")}}, 3,
                       3'600'000);
        // Three checks are spent on alice's right password, alice's guess and mallory's guess; an
        // unknown user costs a check too. The fourth check not remembered is `Busy`.
        QCOMPARE(auth.check(basic("alice:alice's secret")), Verdict::Allowed);
        QCOMPARE(auth.check(basic("alice:guess 1")), Verdict::Refused);
        QCOMPARE(auth.check(basic("mallory:guess 2")), Verdict::Refused);
        QCOMPARE(auth.check(basic("alice:guess 3")), Verdict::Busy);
        // bob's right password was never remembered, so it is rationed like a wrong one.
        QCOMPARE(auth.check(basic("bob:b")), Verdict::Busy);
        QCOMPARE(auth.check(basic("alice:alice's secret")), Verdict::Allowed);
        // Refused before any check is spent.
        QCOMPARE(auth.check("Bearer x"), Verdict::Refused);
    }

    void endpointAsksForThePassword()
    {
        const WebConfig::Result web =
            read("tls_server_config:\n  cert_file: server.pem\n  key_file: server.key\n"
                 "basic_auth_users:\n  alice: " +
                 aliceHash_ + "\nhttp_server_config:\n  headers:\n    X-Frame-Options: deny\n");
        QVERIFY(web.ok());
        MetricsServer server(noSlots, web.config);
        // `listen()` returns the bound "host:port". Port 0 lets the system pick a free one.
        const QString url = QStringLiteral("https://%1/metrics").arg(server.listen(QStringLiteral("127.0.0.1:0")));
        const Reply right = get(url, files_, basic("alice:alice's secret"));
        QCOMPARE(right.status, 200);
        QVERIFY(right.body.startsWith("# HELP "));
        QCOMPARE(right.frameOptions, "deny");
        // A wrong password and a missing header both get 401 with a Basic challenge and no
        // metrics. The configured X-Frame-Options header is sent on refusals as well.
        for (const QByteArray &authorization : {basic("alice:wrong"), QByteArray()}) {
            const Reply refused = get(url, files_, authorization);
            QCOMPARE(refused.status, 401);
            QCOMPARE(refused.authenticate, "Basic");
            QVERIFY(!refused.body.contains("# HELP"));
            QCOMPARE(refused.frameOptions, "deny");
        }
        // Plain HTTP to the TLS port gets no page.
        const Reply plain = get(QString(url).replace(QStringLiteral("https:"), QStringLiteral("http:")), files_,
                                basic("alice:alice's secret"));
        // No HTTP response comes back at all, so `get()` leaves the status at 0 and Qt reports a
        // network error.
        QCOMPARE(plain.status, 0);
        QVERIFY(plain.error != QNetworkReply::NoError);
    }

    // Connections that never start their handshake, more than the server lets wait: the
    // endpoint still serves while they stay, and after they go.
    void endpointOutlivesSilentConnections()
    {
        const WebConfig::Result web = read("tls_server_config:\n  cert_file: server.pem\n  key_file: server.key\n");
        QVERIFY(web.ok());
        MetricsServer server(noSlots, web.config);
        const QString address = server.listen(QStringLiteral("127.0.0.1:0"));
        const QString url = QStringLiteral("https://%1/metrics").arg(address);
        // The port is the part after the last ':' of the address `listen()` returned.
        const quint16 port = address.section(u':', -1).toUShort();
        {
            // The sockets live only in this block; leaving it destroys and closes them.
            std::vector<std::unique_ptr<QTcpSocket>> silent;
            // 150 plain TCP connections that never send a TLS handshake.
            for (int i = 0; i < 150; ++i) {
                silent.push_back(std::make_unique<QTcpSocket>());
                silent.back()->connectToHost(QHostAddress::LocalHost, port);
            }
            // Waits until no socket is still connecting, whether it connected or failed.
            QVERIFY(QTest::qWaitFor([&] {
                return std::none_of(silent.begin(), silent.end(), [](const auto &socket) {
                    return socket->state() == QAbstractSocket::ConnectingState;
                });
            }));
            // Gives the server time to accept the connections before the real request.
            QTest::qWait(200);
            QCOMPARE(get(url, files_).status, 200);
        }
        // The request after the block checks that the closed connections left the server serving.
        QTest::qWait(200);
        QCOMPARE(get(url, files_).status, 200);
    }

    void clientCertificatesAsThePolicySays_data()
    {
        QTest::addColumn<QByteArray>("policy");
        // served holds one flag per client, in the order used by `clients` in the test.
        QTest::addColumn<QList<bool>>("served"); // no certificate, one the CA signed, a self-signed one
        QTest::newRow("NoClientCert") << QByteArray("NoClientCert\n") << QList<bool>{true, true, true};
        QTest::newRow("RequestClientCert") << QByteArray("RequestClientCert\n") << QList<bool>{true, true, true};
        // Any certificate is enough here, including the self-signed rogue one.
        QTest::newRow("RequireAnyClientCert") << QByteArray("RequireAnyClientCert\n") << QList<bool>{false, true, true};
        // Without a certificate the request is served; a certificate not signed by ca.pem is
        // refused.
        QTest::newRow("VerifyClientCertIfGiven")
            << QByteArray("VerifyClientCertIfGiven\n  client_ca_file: ca.pem\n") << QList<bool>{true, true, false};
        QTest::newRow("RequireAndVerifyClientCert")
            << QByteArray("RequireAndVerifyClientCert\n  client_ca_file: ca.pem\n") << QList<bool>{false, true, false};
        // client.pem carries `DNS:scraper.example` from client.ext. rogue.pem names it too but
        // fails verification against ca.pem.
        QTest::newRow("allowed names, matching")
            << QByteArray(
                   "RequireAndVerifyClientCert\n  client_ca_file: ca.pem\n  client_allowed_sans: [scraper.example]\n")
            << QList<bool>{false, true, false};
        QTest::newRow("allowed names, none matching")
            << QByteArray(
                   "RequireAndVerifyClientCert\n  client_ca_file: ca.pem\n  client_allowed_sans: [other.example]\n")
            << QList<bool>{false, false, false};
    }

    // The policy text is appended after "client_auth_type: "; some rows add a `client_ca_file`
    // line after it.
    void clientCertificatesAsThePolicySays()
    {
        QFETCH(QByteArray, policy);
        QFETCH(QList<bool>, served);
        const WebConfig::Result web =
            read("tls_server_config:\n  cert_file: server.pem\n  key_file: server.key\n  client_auth_type: " + policy);
        QVERIFY2(web.ok(), qPrintable(web.errors.join(u'\n')));
        MetricsServer server(noSlots, web.config);
        const QString url = QStringLiteral("https://%1/metrics").arg(server.listen(QStringLiteral("127.0.0.1:0")));
        // An empty name means no client certificate; the others are base names of files made by
        // `WebFiles`.
        const QStringList clients{QString(), QStringLiteral("client"), QStringLiteral("rogue")};
        for (qsizetype i = 0; i < clients.size(); ++i)
            QVERIFY2((get(url, files_, {}, clients[i]).status == 200) == served[i],
                     qPrintable(QStringLiteral("client certificate \"%1\"").arg(clients[i])));
    }

    void rateLimitAsTheExportersKeepIt_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<int>>("statuses");
        // With a burst of 2 and a one-hour interval, the third and fourth requests find the bucket
        // empty.
        QTest::newRow("a burst, then one an hour")
            << QByteArray("rate_limit:\n  interval: 1h\n  burst: 2\n") << QList<int>{200, 200, 429, 429};
        // An interval of 0 switches limiting off even though the burst is 1.
        QTest::newRow("no interval: no limit")
            << QByteArray("rate_limit:\n  interval: 0\n  burst: 1\n") << QList<int>{200, 200, 200, 200};
        // As with the exporters, an empty bucket lets nothing through.
        QTest::newRow("no burst") << QByteArray("rate_limit:\n  interval: 1s\n  burst: 0\n") << QList<int>{429, 429};
    }

    void rateLimitAsTheExportersKeepIt()
    {
        QFETCH(QByteArray, text);
        QFETCH(QList<int>, statuses);
        const WebConfig::Result web = read(text);
        QVERIFY2(web.ok(), qPrintable(web.errors.join(u'\n')));
        MetricsServer server(noSlots, web.config);
        // Plain HTTP because these configurations set no TLS.
        const QString url = QStringLiteral("http://%1/metrics").arg(server.listen(QStringLiteral("127.0.0.1:0")));
        QList<int> got;
        for (qsizetype i = 0; i < statuses.size(); ++i)
            got << get(url, files_).status;
        QCOMPARE(got, statuses);
    }

    // A bad web configuration: --check names its lines and exits 1; a start refuses it as it
    // refuses a bad --listen, and serves nothing in plain instead.
    void badFileStopsTheRecorder()
    {
        // Runs the recorder as a separate process with its own folder.
        RecorderProcess recorder;
        // A minimal one-slot configuration whose slot would write a.csv if it ever ran.
        recorder.writeConfig(
            QStringLiteral("[a]\nServer=S\nProvider=ODBC\nStatement=select 1\nInterval=1\nDataFile=a.csv\n"));
        const QString ini = recorder.path(QStringLiteral("record.ini"));
        const QString bad = files_.write(QStringLiteral("bad.yml"), "tls_server_config:\n  cert_file: server.pem\n"
                                                                    "  key_file: absent.key\n");
        const QString good =
            files_.write(QStringLiteral("good.yml"), "basic_auth_users:\n  alice: " + aliceHash_ + "\n");
        const QString option = QStringLiteral("--web.config.file");
        const QString listen = QStringLiteral("--listen");
        QCOMPARE(recorder.runToEnd({QStringLiteral("--check"), ini, option, bad}), 1);
        QVERIFY2(recorder.log().contains(bad + QStringLiteral(":3: key_file ")), qPrintable(recorder.log()));
        // A real start exits 2, logs the same error, never reaches "serving" and creates no a.csv,
        // so no slot was sampled.
        QCOMPARE(recorder.runToEnd({ini, listen, QStringLiteral("127.0.0.1:0"), option, bad}), 2);
        QVERIFY(recorder.log().contains(bad + QStringLiteral(":3: key_file ")));
        QVERIFY(!recorder.log().contains(QStringLiteral("serving")));
        QVERIFY(!QFile::exists(recorder.path(QStringLiteral("a.csv"))));
        // The `--option=value` form is accepted too. The check then prints one "no error" line for
        // the ini and one for the web file.
        QCOMPARE(recorder.runToEnd({QStringLiteral("--check"), ini, option + u'=' + good}), 0);
        QCOMPARE(recorder.standardOutput(),
                 ini + QStringLiteral(": 1 slot(s), no error\n") + good + QStringLiteral(": no error\n"));
        // The file secures an endpoint: without --listen there is none, and that is a usage error.
        QCOMPARE(recorder.runToEnd({ini, option, good}), 2);
        QVERIFY(recorder.log().startsWith(QStringLiteral("usage:")));
    }
};

QUINTARO_TEST(WebConfigTest)
#include "WebConfigTest.moc"
