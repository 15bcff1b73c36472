// quintaro-record and Debian's prometheus-sql-exporter side by side in one run, sampling the same
// statements every second on the same simulated SQL Servers, watched from outside: each tool's
// share of a core, resident memory, threads and connections held at each server from /proc;
// what each server received from each, per statement, from the server's own counts (each tool
// logs in under a name of its own); and the recorder's own sample counters from its /metrics.
//
// build/bench/fleet/bench_fleet [seconds, 180] [servers, 1] [statements a server, 100]
//                               [warm-up seconds, 30] [both|recorder|exporter]
// QUINTARO_FLEET_RECORDER names another quintaro-record to run; QUINTARO_BENCH_KEEP=1 keeps the
// run's folder (configurations, logs, data files, the servers' counts).
//
// The exporter runs as its Debian unit runs it: with the environment of
// /etc/default/prometheus-sql-exporter (GOGC, GOMAXPROCS, LOGLEVEL) and one job holding every
// server as a connection and every statement as a query, so it runs a server's statements one
// after the other on one connection and sleeps the interval between rounds.

#include "OdbcSandbox.h"
#include "ProcessUse.h"
#include "SimServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int windowSeconds = 10;
const QString recorderUser = QStringLiteral("quintaro");
const QString exporterUser = QStringLiteral("exporter");

// Counters of the simulated SQL Server that have one row each; statements cycle through them.
const char *const counters[] = {"Batch Requests/sec",   "SQL Compilations/sec", "SQL Re-Compilations/sec",
                                "User Connections",     "Page life expectancy", "Page reads/sec",
                                "Page writes/sec",      "Lock Requests/sec",    "Lock Waits/sec",
                                "Total Server Memory (KB)"};

// Statement i (from 1) of every server; the alias makes each text its own, so the servers'
// counts tell the statements apart.
QString statement(int i)
{
    return QStringLiteral("select cntr_value as c%1 from sys.dm_os_performance_counters where counter_name = '%2'")
        .arg(i)
        .arg(QLatin1String(counters[(i - 1) % std::size(counters)]));
}

double median(std::vector<double> values)
{
    if (values.empty())
        return std::nan("");
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

using bench::ProcessUse;

// The whole machine's busy and total jiffies, all cores together.
std::pair<double, double> machineJiffies()
{
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return {0, 0};
    const QList<QByteArray> fields = stat.readLine().simplified().split(' ');
    double busy = 0, total = 0;
    for (qsizetype i = 1; i < fields.size(); ++i) {
        total += fields[i].toDouble();
        if (i != 4 && i != 5) // idle and iowait
            busy += fields[i].toDouble();
    }
    return {busy, total};
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(' ', 0, 2) : QString();
}

// The established TCP connections of a process, counted by the remote port, for the ports given.
QHash<quint16, int> connectionsByPort(qint64 pid, const QSet<quint16> &ports)
{
    QSet<QByteArray> inodes;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (target.contains(QLatin1String("socket:[")))
            inodes.insert(target.section('[', 1).chopped(1).toLatin1());
    }
    QHash<quint16, int> counts;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.readLine(); // heading
        while (!file.atEnd()) {
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            if (fields.size() < 10 || fields[3] != "01") // 01: established
                continue;
            const QByteArray &remote = fields[2];
            const quint16 port = quint16(remote.mid(remote.indexOf(':') + 1).toUInt(nullptr, 16));
            if (ports.contains(port) && inodes.contains(fields[9]))
                ++counts[port];
        }
    }
    return counts;
}

// A server's counts file: when it was written, and how often each login sent each batch.
struct ServerCounts {
    double at = 0; // seconds since the epoch
    QHash<QString, QHash<QString, qint64>> byUser;

    qint64 total(const QString &user) const
    {
        qint64 sum = 0;
        for (const qint64 count : byUser.value(user))
            sum += count;
        return sum;
    }
};

ServerCounts readCounts(const QString &path)
{
    ServerCounts counts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return counts;
    counts.at = QFileInfo(file).lastModified().toMSecsSinceEpoch() / 1000.0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 3)
            continue;
        // The recorder sends a statement as the window does, behind a line holding an empty comment.
        QByteArray text = fields[2];
        if (text.startsWith("/**/\\n"))
            text.remove(0, 6);
        counts.byUser[QString::fromUtf8(fields[1])][QString::fromUtf8(text)] += fields[0].toLongLong();
    }
    return counts;
}

// The body of GET path on 127.0.0.1:port; empty when it does not answer within 10 s.
QByteArray httpGet(quint16 port, const QByteArray &path)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(10000))
        return {};
    socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray reply;
    QElapsedTimer clock;
    clock.start();
    qsizetype bodyAt = -1, length = -1;
    while (clock.elapsed() < 10000) {
        if (bodyAt < 0 && (bodyAt = reply.indexOf("\r\n\r\n")) >= 0) {
            bodyAt += 4;
            const QRegularExpression contentLength(QStringLiteral("(?im)^content-length:\\s*(\\d+)"));
            const auto match = contentLength.match(QString::fromLatin1(reply.left(bodyAt)));
            if (match.hasMatch())
                length = match.captured(1).toLongLong();
        }
        if (bodyAt >= 0 && length >= 0 && reply.size() - bodyAt >= length)
            break;
        if (!socket.waitForReadyRead(1000) && socket.state() != QAbstractSocket::ConnectedState)
            break;
        reply += socket.readAll();
    }
    reply += socket.readAll();
    return bodyAt >= 0 ? reply.mid(bodyAt) : QByteArray();
}

// The sum of a metric's samples over all its series in a Prometheus text page.
double metricSum(const QByteArray &page, const QByteArray &name)
{
    double sum = 0;
    for (const QByteArray &line : page.split('\n'))
        if (line.startsWith(name) && line.size() > name.size() && (line[name.size()] == '{' || line[name.size()] == ' '))
            sum += line.mid(line.lastIndexOf(' ') + 1).toDouble();
    return sum;
}

qsizetype metricCount(const QByteArray &page, const QByteArray &prefix, double value)
{
    qsizetype count = 0;
    for (const QByteArray &line : page.split('\n'))
        if (line.startsWith(prefix) && line.mid(line.lastIndexOf(' ') + 1).toDouble() == value)
            ++count;
    return count;
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// One of the two programs under measurement.
struct Tool {
    QString name;
    QString user; // the login the servers count it under
    QProcess process;
    qint64 pid = 0;
    quint16 metricsPort = 0;
    QByteArray metricsPage;

    std::vector<double> shares; // of one core, a window each
    ProcessUse last;
    double lastAt = 0;
    ProcessUse steadyStart;
    double steadyStartAt = 0;
    double highestResident = 0;
    int mostThreads = 0;
    int fewestConnections = 1 << 30, mostConnections = 0; // at any server, any reading after the warm-up
    double samplesAtStart = 0, samplesAtEnd = 0, skippedAtStart = 0, skippedAtEnd = 0;
    double scrapeAtStart = 0, scrapeAtEnd = 0;
    QString logFile; // its standard output and error

    bool running() const { return process.state() == QProcess::Running; }
    QString log() const
    {
        QFile file(logFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }
};

// Fewest, median and most.
struct Spread {
    double low = 0, middle = 0, high = 0;
    static Spread of(std::vector<double> values)
    {
        if (values.empty())
            return {std::nan(""), std::nan(""), std::nan("")};
        std::sort(values.begin(), values.end());
        return {values.front(), median(values), values.back()};
    }
    QString text(int decimals) const
    {
        return QStringLiteral("%1 / %2 / %3").arg(low, 0, 'f', decimals).arg(middle, 0, 'f', decimals).arg(high, 0, 'f', decimals);
    }
};

void print(const QString &line) { std::printf("%s\n", qPrintable(line)); }

QString number(double value, int decimals) { return std::isnan(value) ? QStringLiteral("-") : QString::number(value, 'f', decimals); }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // lines as they come, when written to a file too
    const int seconds = argc > 1 ? std::max(atoi(argv[1]), 30) : 180;
    const int serverCount = argc > 2 ? std::max(atoi(argv[2]), 1) : 1;
    const int statementsPerServer = argc > 3 ? std::max(atoi(argv[3]), 1) : 100;
    const int warmUpSeconds = argc > 4 ? std::max(atoi(argv[4]), windowSeconds) : 30;
    const QString which = argc > 5 ? QString::fromLocal8Bit(argv[5]) : QStringLiteral("both");
    const bool runRecorder = which != QLatin1String("exporter");
    const bool runExporter = which != QLatin1String("recorder");
    const int total = serverCount * statementsPerServer;

    const QString exporterPath = QStandardPaths::findExecutable(QStringLiteral("prometheus-sql-exporter"));
    if (runExporter && exporterPath.isEmpty()) {
        std::fprintf(stderr, "prometheus-sql-exporter is not installed (scripts/install-deps installs it)\n");
        return 1;
    }
    // A connection and a data file a slot, before connections are shared: let the tools have
    // every descriptor the system allows.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    print(QStringLiteral("## %1 statements at 1 s over %2 server(s), %3 s (the first %4 s warm-up), %5")
              .arg(total)
              .arg(serverCount)
              .arg(seconds)
              .arg(warmUpSeconds)
              .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'"))));
    print(QStringLiteral("load average at the start: %1").arg(loadAverage()));

    QTemporaryDir folder;
    if (qEnvironmentVariableIsSet("QUINTARO_BENCH_KEEP")) {
        folder.setAutoRemove(false);
        print(QStringLiteral("files kept in %1").arg(folder.path()));
    }
    OdbcSandbox sandbox;
    std::vector<std::unique_ptr<SimServer>> servers;
    QStringList dsns;
    QSet<quint16> ports;
    for (int s = 0; s < serverCount; ++s) {
        SimServer::Options options = SimServer::Options::of(SimServer::Persona::MsSql);
        options.batchLog = false;
        options.countsFile = folder.filePath(QStringLiteral("counts-%1").arg(s + 1));
        servers.push_back(std::make_unique<SimServer>(options));
        if (!servers.back()->start()) {
            std::fprintf(stderr, "simulated server %d did not start\n", s + 1);
            return 1;
        }
        dsns << OdbcSandbox::uniqueDsnName(QStringLiteral("Fleet"));
        sandbox.addDsn(dsns.back(), servers.back()->port(), QStringLiteral("7.4"));
        ports.insert(servers.back()->port());
    }

    std::vector<std::unique_ptr<Tool>> tools;
    QFile(folder.filePath(QStringLiteral("pw"))).open(QIODevice::WriteOnly);
    QDir(folder.path()).mkdir(QStringLiteral("data"));
    if (runRecorder) {
        QFile config(folder.filePath(QStringLiteral("record.ini")));
        if (!config.open(QIODevice::WriteOnly))
            return 1;
        for (int s = 1; s <= serverCount; ++s)
            for (int i = 1; i <= statementsPerServer; ++i)
                config.write(QStringLiteral("[s%1-c%2]\nServer=%3\nProvider=ODBC\nUser=%4\nPasswordFile=pw\n"
                                            "Statement=%5\nInterval=1\nDataFile=data/s%1-c%2.csv\n\n")
                                 .arg(s)
                                 .arg(i)
                                 .arg(dsns[s - 1], recorderUser, statement(i))
                                 .toUtf8());
        config.close();
        auto tool = std::make_unique<Tool>();
        tool->name = QStringLiteral("quintaro-record");
        tool->user = recorderUser;
        // Into a file: a line a slot as it connects would fill a pipe nobody reads meanwhile.
        tool->logFile = folder.filePath(QStringLiteral("record.log"));
        tool->process.setProcessChannelMode(QProcess::MergedChannels);
        tool->process.setStandardOutputFile(tool->logFile);
        tool->process.start(qEnvironmentVariable("QUINTARO_FLEET_RECORDER", QStringLiteral(QUINTARO_RECORD_PATH)),
                            {config.fileName(), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
        if (!tool->process.waitForStarted(5000))
            return 1;
        const QRegularExpression serving(QStringLiteral("serving /metrics on \\S+:(\\d+)"));
        QElapsedTimer waited;
        waited.start();
        while (!serving.match(tool->log()).hasMatch() && waited.elapsed() < 60000 && tool->running())
            QThread::msleep(100);
        tool->metricsPort = quint16(serving.match(tool->log()).captured(1).toUInt());
        tools.push_back(std::move(tool));
    }
    if (runExporter) {
        QFile config(folder.filePath(QStringLiteral("exporter.yml")));
        if (!config.open(QIODevice::WriteOnly))
            return 1;
        QString yaml = QStringLiteral("jobs:\n- name: fleet\n  interval: 1s\n  connections:\n");
        for (const quint16 port : std::as_const(ports))
            yaml += QStringLiteral("  - 'sqlserver://%1:x@127.0.0.1:%2?encrypt=disable'\n").arg(exporterUser).arg(port);
        yaml += QStringLiteral("  queries:\n");
        for (int i = 1; i <= statementsPerServer; ++i)
            yaml += QStringLiteral("  - name: c%1\n    help: statement %1\n    values: [c%1]\n    query: \"%2\"\n")
                        .arg(i)
                        .arg(statement(i));
        config.write(yaml.toUtf8());
        config.close();
        auto tool = std::make_unique<Tool>();
        tool->name = QStringLiteral("prometheus-sql-exporter");
        tool->user = exporterUser;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LOGLEVEL"), QStringLiteral("warn"));
        QFile defaults(QStringLiteral("/etc/default/prometheus-sql-exporter"));
        if (defaults.open(QIODevice::ReadOnly))
            for (const QByteArray &line : defaults.readAll().split('\n')) {
                const QString text = QString::fromUtf8(line).trimmed();
                const QString key = text.section('=', 0, 0);
                if (key == QLatin1String("GOGC") || key == QLatin1String("GOMAXPROCS") || key == QLatin1String("LOGLEVEL"))
                    environment.insert(key, text.section('=', 1));
            }
        print(QStringLiteral("exporter environment: GOGC=%1 GOMAXPROCS=%2 LOGLEVEL=%3")
                  .arg(environment.value(QStringLiteral("GOGC"), QStringLiteral("(unset)")),
                       environment.value(QStringLiteral("GOMAXPROCS"), QStringLiteral("(unset)")),
                       environment.value(QStringLiteral("LOGLEVEL"))));
        tool->process.setProcessEnvironment(environment);
        tool->logFile = folder.filePath(QStringLiteral("exporter.log"));
        tool->process.setProcessChannelMode(QProcess::MergedChannels);
        tool->process.setStandardOutputFile(tool->logFile);
        tool->metricsPort = freePort();
        tool->process.start(exporterPath, {QStringLiteral("-config.file"), config.fileName(),
                                           QStringLiteral("-web.listen-address"),
                                           QStringLiteral("127.0.0.1:%1").arg(tool->metricsPort)});
        if (!tool->process.waitForStarted(5000))
            return 1;
        tools.push_back(std::move(tool));
    }
    for (auto &tool : tools)
        tool->pid = tool->process.processId();

    std::vector<double> serverShares;
    double serversCpuAtStart = 0, serversCpuLast = 0, serversResident = 0;
    std::pair<double, double> machineAtStart{0, 0}, machineAtEnd{0, 0};
    std::vector<ServerCounts> countsAtStart, countsAtEnd;
    const auto serversCpu = [&] {
        double sum = 0;
        for (const auto &server : servers)
            sum += bench::processUse(server->processId()).cpuSeconds;
        return sum;
    };
    QElapsedTimer clock;
    clock.start();
    double lastAt = 0;
    bool steady = false;
    const int windows = std::max((seconds + windowSeconds - 1) / windowSeconds, warmUpSeconds / windowSeconds + 2);
    for (int window = 1; window <= windows; ++window) {
        // Windows end on multiples of the window from the start, whatever the readings take.
        QThread::msleep(std::max<qint64>(window * windowSeconds * 1000LL - clock.elapsed(), 0));
        const double at = clock.elapsed() / 1000.0;
        const bool startsSteady = !steady && window * windowSeconds >= warmUpSeconds;
        const bool last = window == windows;
        const double serversNow = serversCpu();
        if (steady)
            serverShares.push_back((serversNow - serversCpuLast) / (at - lastAt));
        for (auto &tool : tools) {
            if (!tool->running())
                continue;
            const ProcessUse now = bench::processUse(tool->pid);
            if (steady) {
                tool->shares.push_back((now.cpuSeconds - tool->last.cpuSeconds) / (at - tool->lastAt));
                tool->highestResident = std::max(tool->highestResident, now.residentBytes);
                tool->mostThreads = std::max(tool->mostThreads, now.threads);
                const QHash<quint16, int> held = connectionsByPort(tool->pid, ports);
                for (const quint16 port : std::as_const(ports)) {
                    tool->fewestConnections = std::min(tool->fewestConnections, held.value(port));
                    tool->mostConnections = std::max(tool->mostConnections, held.value(port));
                }
            }
            tool->last = now;
            tool->lastAt = at;
            // Scraped every window, as Prometheus would scrape it.
            const double scrapeAt = clock.elapsed() / 1000.0;
            tool->metricsPage = httpGet(tool->metricsPort, "/metrics");
            if (startsSteady || last) {
                const double samples = metricSum(tool->metricsPage, "quintaro_samples_total");
                const double skipped = metricSum(tool->metricsPage, "quintaro_samples_skipped_total");
                if (startsSteady) {
                    tool->steadyStart = now;
                    tool->steadyStartAt = at;
                    tool->samplesAtStart = samples;
                    tool->skippedAtStart = skipped;
                    tool->scrapeAtStart = scrapeAt;
                } else {
                    tool->samplesAtEnd = samples;
                    tool->skippedAtEnd = skipped;
                    tool->scrapeAtEnd = scrapeAt;
                }
            }
        }
        if (startsSteady || last) {
            std::vector<ServerCounts> counts;
            for (int s = 0; s < serverCount; ++s)
                counts.push_back(readCounts(folder.filePath(QStringLiteral("counts-%1").arg(s + 1))));
            (startsSteady ? countsAtStart : countsAtEnd) = counts;
            if (startsSteady) {
                machineAtStart = machineJiffies();
                serversCpuAtStart = serversNow;
            } else {
                machineAtEnd = machineJiffies();
                serversResident = 0;
                for (const auto &server : servers)
                    serversResident += bench::processUse(server->processId()).residentBytes;
            }
        }
        if (startsSteady)
            steady = true;
        serversCpuLast = serversNow;
        lastAt = at;
    }
    const double steadySeconds = lastAt - warmUpSeconds;
    const double serversCpuSteady = serversCpuLast - serversCpuAtStart;
    print(QStringLiteral("load average at the end: %1").arg(loadAverage()));

    // What each tool's statements came to at the servers over the steady part of the run.
    struct Received {
        std::vector<double> perServer;    // statements a second
        std::vector<double> perStatement; // samples a second of each statement at each server
        qsizetype behind = 0;             // statements that missed at least one tick
        qsizetype missing = 0;            // statements a server never received
        double total = 0;                 // statements a second, all servers
    };
    QHash<QString, Received> received;
    for (const auto &tool : tools) {
        Received &r = received[tool->name];
        for (int s = 0; s < serverCount; ++s) {
            const ServerCounts &before = countsAtStart[std::size_t(s)];
            const ServerCounts &after = countsAtEnd[std::size_t(s)];
            const double span = after.at - before.at;
            if (span <= 0)
                continue;
            const double perSecond = double(after.total(tool->user) - before.total(tool->user)) / span;
            r.perServer.push_back(perSecond);
            r.total += perSecond;
            for (int i = 1; i <= statementsPerServer; ++i) {
                const QString text = statement(i);
                const qint64 count = after.byUser.value(tool->user).value(text) - before.byUser.value(tool->user).value(text);
                if (!after.byUser.value(tool->user).contains(text))
                    ++r.missing;
                r.perStatement.push_back(double(count) / span);
                if (double(count) + 1 < span)
                    ++r.behind;
            }
        }
    }

    for (auto &tool : tools) {
        tool->process.terminate();
        tool->process.waitForFinished(10000);
    }

    const auto row = [](const QString &figure, const QString &recorder, const QString &exporter,
                        const QString &ratio = {}, const QString &target = {}, const QString &holds = {}) {
        print(QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 |").arg(figure, recorder, exporter, ratio, target, holds));
    };
    const Tool *recorder = nullptr;
    const Tool *exporter = nullptr;
    for (const auto &tool : tools)
        (tool->user == recorderUser ? recorder : exporter) = tool.get();
    const auto figure = [](const Tool *tool, const std::function<QString(const Tool &)> &what) {
        return tool ? what(*tool) : QStringLiteral("-");
    };
    const auto ratioText = [&](const std::function<double(const Tool &)> &what, double limit, QString *holds) {
        if (!recorder || !exporter)
            return QStringLiteral("-");
        const double ratio = what(*recorder) / what(*exporter);
        if (holds)
            *holds = ratio <= limit ? QStringLiteral("yes") : QStringLiteral("NO");
        return number(ratio, 2);
    };
    const auto share = [](const Tool &tool) { return median(tool.shares) * 100; };
    const auto overallShare = [](const Tool &tool) {
        return (tool.last.cpuSeconds - tool.steadyStart.cpuSeconds) / (tool.lastAt - tool.steadyStartAt) * 100;
    };
    const auto endResident = [](const Tool &tool) { return tool.last.residentBytes / 1048576; };

    print({});
    print(QStringLiteral("| figure | quintaro-record | prometheus-sql-exporter | recorder / exporter | target | holds |"));
    print(QStringLiteral("|---|---:|---:|---:|---|---|"));
    QString holds;
    QString ratio = ratioText(share, 0.5, &holds);
    const auto shareText = [&](const Tool &t) {
        return QStringLiteral("%1 % (%2 %)").arg(number(share(t), 2), number(overallShare(t), 2));
    };
    row(QStringLiteral("share of one core: median of %1 s windows (over the whole steady run)").arg(windowSeconds),
        figure(recorder, shareText), figure(exporter, shareText), ratio,
        QStringLiteral("<= 0.5"), holds);
    ratio = ratioText(endResident, 1, &holds);
    row(QStringLiteral("resident memory at the end (highest)"),
        figure(recorder, [&](const Tool &t) { return QStringLiteral("%1 (%2) MiB").arg(number(endResident(t), 1), number(t.highestResident / 1048576, 1)); }),
        figure(exporter, [&](const Tool &t) { return QStringLiteral("%1 (%2) MiB").arg(number(endResident(t), 1), number(t.highestResident / 1048576, 1)); }),
        ratio, QStringLiteral("<= 1"), holds);
    const auto connections = [](const Tool &t) {
        return t.fewestConnections == t.mostConnections ? QString::number(t.mostConnections)
                                                        : QStringLiteral("%1 to %2").arg(t.fewestConnections).arg(t.mostConnections);
    };
    row(QStringLiteral("connections held at each server"), figure(recorder, connections), figure(exporter, connections), {},
        QStringLiteral("= MaxConnections (1)"),
        recorder ? (recorder->mostConnections == 1 && recorder->fewestConnections == 1 ? QStringLiteral("yes") : QStringLiteral("NO"))
                 : QString());
    row(QStringLiteral("threads at the end (most)"),
        figure(recorder, [](const Tool &t) { return QStringLiteral("%1 (%2)").arg(t.last.threads).arg(t.mostThreads); }),
        figure(exporter, [](const Tool &t) { return QStringLiteral("%1 (%2)").arg(t.last.threads).arg(t.mostThreads); }));
    const auto perServer = [&](const Tool &t) { return Spread::of(received[t.name].perServer).text(1); };
    row(QStringLiteral("statements a second each server received, fewest / median / most (due %1)").arg(statementsPerServer),
        figure(recorder, perServer), figure(exporter, perServer));
    const auto perStatement = [&](const Tool &t) { return Spread::of(received[t.name].perStatement).text(3); };
    row(QStringLiteral("samples a second of each statement at each server, lowest / median / highest (due 1)"),
        figure(recorder, perStatement), figure(exporter, perStatement));
    const auto behind = [&](const Tool &t) {
        return QStringLiteral("%1 of %2").arg(received[t.name].behind).arg(total);
    };
    row(QStringLiteral("statements that missed a tick (fewer samples than seconds, less one)"), figure(recorder, behind),
        figure(exporter, behind), {}, QStringLiteral("none"),
        recorder ? (received[recorder->name].behind == 0 ? QStringLiteral("yes") : QStringLiteral("NO")) : QString());
    if (recorder) {
        const double samplesRate = (recorder->samplesAtEnd - recorder->samplesAtStart)
                                   / (recorder->scrapeAtEnd - recorder->scrapeAtStart) / total;
        row(QStringLiteral("quintaro_samples_total a slot a second"), number(samplesRate, 3), QStringLiteral("-"));
        if (recorder->skippedAtEnd > 0 || recorder->metricsPage.contains("quintaro_samples_skipped_total"))
            row(QStringLiteral("quintaro_samples_skipped_total over the steady run"),
                number(recorder->skippedAtEnd - recorder->skippedAtStart, 0), QStringLiteral("-"));
    }
    const auto cost = [&](const Tool &t) { return median(t.shares) / received[t.name].total * 1e6; };
    ratio = ratioText(cost, 0.5, nullptr);
    row(QStringLiteral("CPU a statement received (us of a core)"),
        figure(recorder, [&](const Tool &t) { return number(cost(t), 1); }),
        figure(exporter, [&](const Tool &t) { return number(cost(t), 1); }), ratio);
    row(QStringLiteral("failures"),
        figure(recorder, [](const Tool &t) {
            return QStringLiteral("%1 logged, %2 counted")
                .arg(t.log().count(QLatin1String(" failed: ")))
                .arg(metricSum(t.metricsPage, "quintaro_sample_failures_total"));
        }),
        figure(exporter, [](const Tool &t) {
            return QStringLiteral("%1 failing, %2 warnings and errors logged")
                .arg(metricCount(t.metricsPage, "sql_exporter_last_scrape_failed{", 1))
                .arg(t.log().count(QLatin1String("\"level\":\"warn\"")) + t.log().count(QLatin1String("\"level\":\"error\"")));
        }));
    // What went wrong, when something did: the first lines of it.
    for (const auto &tool : tools) {
        const QStringList lines = tool->log().split(QLatin1Char('\n'));
        QStringList shown;
        for (const QString &line : lines)
            if (shown.size() < 5
                && (line.contains(QLatin1String(" failed: ")) || line.contains(QLatin1String("\"level\":\"warn\""))
                    || line.contains(QLatin1String("\"level\":\"error\""))))
                shown << line;
        if (!shown.isEmpty())
            print(QStringLiteral("\n%1 logged, first lines:\n    %2").arg(tool->name, shown.join(QStringLiteral("\n    "))));
    }
    print({});
    double toolsCpu = 0;
    for (const auto &tool : tools)
        toolsCpu += tool->last.cpuSeconds - tool->steadyStart.cpuSeconds;
    const double machineBusy = (machineAtEnd.first - machineAtStart.first) / double(sysconf(_SC_CLK_TCK));
    double statementsReceived = 0;
    for (const Received &r : std::as_const(received))
        statementsReceived += r.total;
    print(QStringLiteral("simulated servers: %1 processes, %2 % of one core in all (median of windows), %3 us of a core "
                         "a statement received, %4 MiB resident in all")
              .arg(serverCount)
              .arg(number(median(serverShares) * 100, 1))
              .arg(number(median(serverShares) / statementsReceived * 1e6, 1))
              .arg(number(serversResident / 1048576, 0)));
    print(QStringLiteral("machine over the steady %1 s: %2 of %3 cores busy; the tools %4, the servers %5, everything "
                         "else %6")
              .arg(number(steadySeconds, 0))
              .arg(number(machineBusy / steadySeconds, 2))
              .arg(sysconf(_SC_NPROCESSORS_ONLN))
              .arg(number(toolsCpu / steadySeconds, 2))
              .arg(number(serversCpuSteady / steadySeconds, 2))
              .arg(number((machineBusy - toolsCpu - serversCpuSteady) / steadySeconds, 2)));
    return 0;
}
