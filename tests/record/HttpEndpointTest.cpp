#include "MetricsServer.h"
#include "RecorderProcess.h"
#include "TestRegistry.h"
#include "WebFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTest>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct Answer {
    int status = 0;
    QByteArray head;
    QByteArray body;

    QByteArray header(const QByteArray &name) const
    {
        for (const QByteArray &line : head.split('\n'))
            if (line.toLower().startsWith(name.toLower() + ':'))
                return line.mid(name.size() + 1).trimmed();
        return {};
    }
};

// A client on a plain socket, sending bytes as they are given and reading answers as they come;
// the server runs in the same thread, so every wait turns the event loop.
class RawClient {
public:
    explicit RawClient(quint16 port) { socket_.connectToHost(QHostAddress::LocalHost, port); }

    bool connected() { return QTest::qWaitFor([this] { return socket_.state() == QAbstractSocket::ConnectedState; }); }
    void send(const QByteArray &bytes) { socket_.write(bytes); }

    // The next answer; its body is read only when it has one (not for HEAD). Status 0: none came.
    Answer next(bool withBody = true)
    {
        Answer answer;
        (void)QTest::qWaitFor(
            [&] {
                input_ += socket_.readAll();
                const qsizetype end = input_.indexOf("\r\n\r\n");
                if (end < 0)
                    return false;
                answer.head = input_.left(end);
                const qsizetype length = withBody ? answer.header("Content-Length").toLongLong() : 0;
                if (input_.size() < end + 4 + length)
                    return false;
                answer.body = input_.mid(end + 4, length);
                answer.status = answer.head.mid(9, 3).toInt();
                input_.remove(0, end + 4 + length);
                return true;
            },
            5000);
        return answer;
    }

    bool closedByServer(int timeoutMs = 5000)
    {
        return QTest::qWaitFor([this] { return socket_.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
    }
    // What came and was not read as an answer.
    QByteArray unread()
    {
        input_ += socket_.readAll();
        return input_;
    }

private:
    QTcpSocket socket_;
    QByteArray input_;
};

qsizetype openDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size();
}

// Once the connections of the tests before have gone.
qsizetype settledDescriptors()
{
    qsizetype count = openDescriptors();
    for (int steady = 0, i = 0; steady < 3 && i < 50; ++i) {
        QTest::qWait(100);
        const qsizetype now = openDescriptors();
        steady = now == count ? steady + 1 : 0;
        count = now;
    }
    return count;
}

QList<SlotMetrics> oneSlot()
{
    SlotMetrics slot;
    slot.slot = QStringLiteral("a");
    slot.server = QStringLiteral("S");
    slot.value = 42;
    return {slot};
}

// A page of a few megabytes: more than the kernel's buffers hold for a client that reads nothing.
QList<SlotMetrics> largePage()
{
    SlotMetrics slot;
    slot.slot = QStringLiteral("large");
    slot.server = QStringLiteral("S");
    slot.labelNames = {QStringLiteral("row")};
    for (int row = 0; row < 40'000; ++row)
        slot.series.append({{QStringLiteral("row number %1 of a long page").arg(row)}, double(row)});
    return {slot};
}

const QByteArray get = "GET /metrics HTTP/1.1\r\nHost: h\r\n\r\n";

// Short time limits keep the tests quick; the sizes are the recorder's own.
HttpConnection::Limits quickLimits(int idleMs = 600)
{
    HttpConnection::Limits limits;
    limits.requestMs = 400;
    limits.idleMs = idleMs;
    limits.writeMs = 400;
    return limits;
}

// Only the time an answer gets can let go of a client that reads nothing.
const int longIdleMs = 60'000;

quint16 portOf(const QString &address)
{
    return address.section(u':', -1).toUShort();
}

} // namespace

// The recorder's own HTTP/1.1 endpoint on a real socket: what it answers to requests read
// right and wrong, kept and pipelined connections, and the clients it lets go.
class HttpEndpointTest : public QObject {
    Q_OBJECT

    MetricsServer server_{oneSlot, {}, quickLimits()};
    quint16 port_ = 0;

private slots:
    void initTestCase() { port_ = portOf(server_.listen(QStringLiteral("127.0.0.1:0"))); }

    void answersInOrderAndKeepsOrCloses_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<QList<bool>>("bodies"); // whether each answer has its body (not for HEAD)
        QTest::addColumn<bool>("closes");
        const QByteArray host = "Host: h\r\n";
        QTest::newRow("GET, kept") << get << QList<int>{200} << QList<bool>{true} << false;
        QTest::newRow("HEAD: the length, no body")
            << QByteArray("HEAD /metrics HTTP/1.1\r\n" + host + "\r\n") << QList<int>{200} << QList<bool>{false}
            << false;
        QTest::newRow("pipelined: HEAD, GET, another path, a query")
            << "HEAD /metrics HTTP/1.1\r\n" + host + "\r\n" + get + "GET /other HTTP/1.1\r\n" + host +
                   "\r\nGET /metrics?name[]=x HTTP/1.1\r\n" + host + "\r\n"
            << QList<int>{200, 200, 404, 200} << QList<bool>{false, true, true, true} << false;
        QTest::newRow("empty lines first, LF line ends, an absolute target")
            << QByteArray("\r\n\nGET http://h:9464/metrics HTTP/1.1\nHost: h\n\n") << QList<int>{200}
            << QList<bool>{true} << false;
        QTest::newRow("a body read and let go")
            << "POST /metrics HTTP/1.1\r\n" + host + "Content-Length: 5\r\n\r\nhelloGET /other HTTP/1.1\r\n" + host +
                   "\r\n"
            << QList<int>{200, 404} << QList<bool>{true, true} << false;
        QTest::newRow("a body the client waits to be asked for: closed after the answer")
            << "POST /metrics HTTP/1.1\r\n" + host + "Content-Length: 5\r\nExpect: 100-continue\r\n\r\n" + get
            << QList<int>{200} << QList<bool>{true} << true;
        QTest::newRow("Connection: close; what follows goes unanswered")
            << "GET /metrics HTTP/1.1\r\n" + host + "Connection: Close\r\n\r\n" + get << QList<int>{200}
            << QList<bool>{true} << true;
        QTest::newRow("HTTP/1.0 closes") << QByteArray("GET /metrics HTTP/1.0\r\n\r\n") << QList<int>{200}
                                         << QList<bool>{true} << true;
        QTest::newRow("HTTP/1.0 keeps when asked")
            << QByteArray("GET /metrics HTTP/1.0\r\nConnection: keep-alive\r\n\r\n") << QList<int>{200}
            << QList<bool>{true} << false;

        const auto refused = [](const char *name, const QByteArray &request, int status) {
            QTest::newRow(name) << request << QList<int>{status} << QList<bool>{true} << true;
        };
        refused("no Host", "GET /metrics HTTP/1.1\r\n\r\n", 400);
        refused("two Hosts", "GET /metrics HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400);
        refused("two spaces", "GET  /metrics HTTP/1.1\r\n" + host + "\r\n", 400);
        refused("no version", "GET /metrics\r\n" + host + "\r\n", 400);
        refused("version in lower case", "GET /metrics http/1.1\r\n" + host + "\r\n", 400);
        refused("HTTP/2.0", "GET /metrics HTTP/2.0\r\n" + host + "\r\n", 505);
        refused("method not a token", "GE(T /metrics HTTP/1.1\r\n" + host + "\r\n", 400);
        refused("target not a path", "GET metrics HTTP/1.1\r\n" + host + "\r\n", 400);
        refused("a space in a header name", "GET /metrics HTTP/1.1\r\n" + host + "X Y: z\r\n\r\n", 400);
        refused("a space before the colon", "GET /metrics HTTP/1.1\r\n" + host + "X-Y : z\r\n\r\n", 400);
        refused("a header without a colon", "GET /metrics HTTP/1.1\r\n" + host + "X-Y\r\n\r\n", 400);
        refused("a folded header", "GET /metrics HTTP/1.1\r\n" + host + "X-Y: a\r\n b\r\n\r\n", 400);
        refused("a CR inside a value", "GET /metrics HTTP/1.1\r\n" + host + "X-Y: a\rb\r\n\r\n", 400);
        static constexpr char nulInValue[] = "GET /metrics HTTP/1.1\r\nHost: h\r\nX-Y: a\0b\r\n\r\n";
        refused("a NUL inside a value", QByteArray(nulInValue, sizeof nulInValue - 1), 400);
        refused("lengths that differ", "POST /metrics HTTP/1.1\r\n" + host + "Content-Length: 5\r\nContent-Length: 6\r\n\r\n",
                400);
        refused("a negative length", "POST /metrics HTTP/1.1\r\n" + host + "Content-Length: -1\r\n\r\n", 400);
        refused("a body in chunks", "POST /metrics HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n", 501);
        refused("a body too large", "POST /metrics HTTP/1.1\r\n" + host + "Content-Length: 100000000\r\n\r\n", 413);
        refused("headers too large", "GET /metrics HTTP/1.1\r\n" + host + "X-Y: " + QByteArray(20000, 'a') + "\r\n\r\n",
                431);
        refused("a request line that never ends", "GET /" + QByteArray(40000, 'a'), 431);
    }

    // Each request is answered in order; a kept connection then still serves, a closed one
    // ends after its last answer (with "Connection: close").
    void answersInOrderAndKeepsOrCloses()
    {
        QFETCH(QByteArray, request);
        QFETCH(QList<int>, statuses);
        QFETCH(QList<bool>, bodies);
        QFETCH(bool, closes);
        RawClient client(port_);
        QVERIFY(client.connected());
        client.send(request);
        for (qsizetype i = 0; i < statuses.size(); ++i) {
            const Answer answer = client.next(bodies[i]);
            QCOMPARE(answer.status, statuses[i]);
            if (answer.status == 200) {
                QCOMPARE(answer.header("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
                QVERIFY(answer.header("Content-Length").toInt() > 0);
                if (bodies[i])
                    QVERIFY2(answer.body.contains("quintaro_sample_value{slot=\"a\",server=\"S\"} 42\n"),
                             answer.body.constData());
            }
        }
        if (closes) {
            QVERIFY(client.closedByServer());
            QCOMPARE(client.unread(), QByteArray());
            return;
        }
        // Still in step: nothing more came, and one more request is answered.
        client.send(get);
        const Answer more = client.next();
        QCOMPARE(more.status, 200);
        QVERIFY(more.body.startsWith("# HELP "));
    }

    void answersAnHttp10ClientThatKeeps()
    {
        RawClient client(port_);
        QVERIFY(client.connected());
        client.send("GET /metrics HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
        QCOMPARE(client.next().header("Connection"), "keep-alive");
        client.send("GET /metrics HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
        QCOMPARE(client.next().header("Connection"), "close");
    }

    void letsStalledClientsGo_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<bool>("drip"); // a byte every 100 ms, each within the limit
        QTest::newRow("nothing") << QByteArray() << false;
        QTest::newRow("half a request line") << QByteArray("GET /met") << false;
        QTest::newRow("headers without their end") << QByteArray("GET /metrics HTTP/1.1\r\nHost: h\r\n") << false;
        QTest::newRow("half a body") << QByteArray("POST /metrics HTTP/1.1\r\nHost: h\r\nContent-Length: 9\r\n\r\nabc")
                                     << false;
        QTest::newRow("an answered request, then nothing") << get << false;
        QTest::newRow("a request a byte at a time") << get << true;
        QTest::newRow("empty lines a byte at a time") << QByteArray(40, '\n') << true;
    }

    // A client that stops is closed after its time, and nothing of it is kept: the server's
    // descriptor goes.
    void letsStalledClientsGo()
    {
        QFETCH(QByteArray, sent);
        QFETCH(bool, drip);
        const qsizetype before = settledDescriptors();
        {
            RawClient client(port_);
            QVERIFY(client.connected());
            QTRY_COMPARE(openDescriptors(), before + 2);
            QElapsedTimer waited;
            waited.start();
            if (drip) {
                for (qsizetype i = 0; i < sent.size() && !client.closedByServer(100); ++i)
                    client.send(sent.mid(i, 1));
            } else {
                client.send(sent);
            }
            (void)QTest::qWaitFor([&] { return client.closedByServer(50); }, 5000);
            QVERIFY2(waited.elapsed() < 2000, "the server kept the connection");
        }
        QTRY_COMPARE(openDescriptors(), before);
    }

    // Over TLS the same, after the handshake: a client that stops halfway, or never reads its
    // answers (which then wait encrypted), is let go with its descriptor.
    void letsStalledTlsClientsGo_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("half a request") << QByteArray("GET /met");
        QByteArray requests;
        for (int i = 0; i < 8; ++i)
            requests += get;
        QTest::newRow("requests whose answers it never reads") << requests;
    }

    void letsStalledTlsClientsGo()
    {
        QFETCH(QByteArray, sent);
        WebFiles files;
        QVERIFY2(files.ok(), qPrintable(files.error()));
        const WebConfig::Result web = WebConfig::read(
            files.write(QStringLiteral("web.yml"), "tls_server_config:\n  cert_file: server.pem\n  key_file: server.key\n"));
        QVERIFY(web.ok());
        MetricsServer server(largePage, web.config, quickLimits(longIdleMs));
        const quint16 port = portOf(server.listen(QStringLiteral("127.0.0.1:0")));
        const qsizetype before = settledDescriptors();
        QSslSocket client;
        client.setReadBufferSize(4096);
        client.setPeerVerifyMode(QSslSocket::VerifyNone);
        client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        QTRY_VERIFY(client.isEncrypted());
        client.write(sent);
        QCOMPARE(openDescriptors(), before + 2);
        QTRY_VERIFY_WITH_TIMEOUT(openDescriptors() <= before + 1, 10000);
    }

    // Plain HTTP needs no TLS: a recorder serving it maps neither OpenSSL nor Qt's TLS backend,
    // a megabytes' worth of memory; with a TLS web configuration it serves over TLS (and maps them).
    void plainRecorderMapsNoTls()
    {
        WebFiles files;
        QVERIFY2(files.ok(), qPrintable(files.error()));
        const QString tls = files.write(QStringLiteral("web.yml"),
                                        "tls_server_config:\n  cert_file: server.pem\n  key_file: server.key\n");
        for (const bool withTls : {false, true}) {
            RecorderProcess recorder;
            recorder.writeConfig(
                QStringLiteral("[a]\nServer=S\nProvider=ODBC\nStatement=select 1\nInterval=1\nDataFile=a.csv\n"));
            QStringList arguments{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")};
            if (withTls)
                arguments << QStringLiteral("--web.config.file") << tls;
            QVERIFY(recorder.start(arguments));
            const QRegularExpression serving(QStringLiteral("serving /metrics on 127\\.0\\.0\\.1:(\\d+)"));
            QTRY_VERIFY2_WITH_TIMEOUT(serving.match(recorder.log()).hasMatch(), qPrintable(recorder.log()), 10000);
            const quint16 port = serving.match(recorder.log()).captured(1).toUShort();
            if (withTls) {
                QSslSocket client;
                client.setPeerVerifyMode(QSslSocket::VerifyNone);
                client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
                QTRY_VERIFY(client.isEncrypted());
                client.write(get);
                QByteArray answer;
                QTRY_VERIFY2((answer += client.readAll()).contains("\r\n\r\n"), answer.constData());
                QVERIFY2(answer.startsWith("HTTP/1.1 200 OK\r\n"), answer.constData());
            } else {
                RawClient client(port);
                client.send(get);
                QCOMPARE(client.next().status, 200);
            }
            QFile maps(QStringLiteral("/proc/%1/maps").arg(recorder.processId()));
            QVERIFY(maps.open(QIODevice::ReadOnly));
            const QByteArray mapped = maps.readAll();
            for (const char *library : {"libssl.so", "libcrypto.so", "libqopensslbackend"})
                QVERIFY2(mapped.contains(library) == withTls, library);
            QVERIFY(!mapped.contains("libQt6HttpServer"));
            QVERIFY(recorder.terminate(5000));
        }
    }

    // A client that asks and never reads: its answers cannot all be sent, and the server lets
    // it go after the time an answer gets, the client's socket still open.
    void letsGoOfAClientThatReadsNothing()
    {
        MetricsServer server(largePage, {}, quickLimits(longIdleMs));
        const quint16 port = portOf(server.listen(QStringLiteral("127.0.0.1:0")));
        const qsizetype before = settledDescriptors();
        const int client = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(client >= 0);
        const int small = 4096;
        ::setsockopt(client, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(::connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        QByteArray requests;
        for (int i = 0; i < 8; ++i)
            requests += get;
        QCOMPARE(::send(client, requests.constData(), size_t(requests.size()), 0), requests.size());
        QTRY_COMPARE(openDescriptors(), before + 2);
        // What it goes on sending buys it no time.
        for (int i = 0; i < 100 && openDescriptors() > before + 1; ++i) {
            ::send(client, "\n", 1, MSG_NOSIGNAL);
            QTest::qWait(100);
        }
        QCOMPARE(openDescriptors(), before + 1);
        ::close(client);
    }

    void servesManyClientsAtOnce()
    {
        std::vector<std::unique_ptr<RawClient>> clients;
        for (int i = 0; i < 100; ++i) {
            clients.push_back(std::make_unique<RawClient>(port_));
            clients.back()->send(get);
        }
        for (const auto &client : clients)
            QCOMPARE(client->next().status, 200);
    }

    // More silent clients than are served at once: the oldest make room, and a real request
    // is still answered.
    void makesRoomBeyondItsLimit()
    {

        MetricsServer patient(oneSlot); // the recorder's own time limits: silent clients stay
        const quint16 port = portOf(patient.listen(QStringLiteral("127.0.0.1:0")));
        const qsizetype before = settledDescriptors();
        const qsizetype cap = MetricsServer::maxConnections;
        std::vector<std::unique_ptr<QTcpSocket>> silent;
        // In batches the listen queue holds, each taken in before the next.
        while (qsizetype(silent.size()) < cap + 50) {
            for (int i = 0; i < 25; ++i) {
                silent.push_back(std::make_unique<QTcpSocket>());
                silent.back()->connectToHost(QHostAddress::LocalHost, port);
            }
            const qsizetype held = std::min<qsizetype>(qsizetype(silent.size()), cap);
            QTRY_COMPARE(openDescriptors(), before + 2 * held);
        }
        RawClient late(port);
        late.send(get);
        QCOMPARE(late.next().status, 200);
        // The oldest silent ones made room: the server let them go.
        const auto stillOpen = [&] {
            return std::count_if(silent.begin(), silent.end(), [](const auto &socket) {
                return socket->state() == QAbstractSocket::ConnectedState;
            });
        };
        QTRY_COMPARE(stillOpen(), cap - 1);
        QVERIFY(silent.front()->state() != QAbstractSocket::ConnectedState);
        QCOMPARE(silent.back()->state(), QAbstractSocket::ConnectedState);
    }
};

QUINTARO_TEST(HttpEndpointTest)
#include "HttpEndpointTest.moc"
