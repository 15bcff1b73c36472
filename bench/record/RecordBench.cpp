// quintaro-record running 100 slots at a 1-second interval against the simulated ASE server over
// the real ODBC path, watched from outside through /proc: the share of one core it takes and its
// resident memory as the run goes on. The server runs in its own process and is not counted.
// When prometheus is installed it scrapes the recorder every second meanwhile, and its own share
// of a core is measured the same way.
// build/bench/record/bench_record [seconds, 300 unless given] [slots, 100 unless given]

#include "BudgetTable.h"
#include "OdbcSandbox.h"
#include "ProcessUse.h"
#include "SimServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <unistd.h>

namespace {

// Each reading of /proc comes after a sleep of this many seconds, so each CPU share is CPU seconds
// over about 10 s of wall time.
constexpr int windowSeconds = 10;
// Logins and the first samples are over by then.
constexpr int warmUpSeconds = 30;

using bench::ProcessUse;

// Sums the sample lines across the slots' data files: each file's newline count less one, the
// first line being taken as a header; a file that cannot be opened adds nothing.
qsizetype dataLines(const QDir &folder, int slotCount)
{
    qsizetype lines = 0;
    for (int i = 1; i <= slotCount; ++i) {
        QFile file(folder.filePath(QStringLiteral("slot%1.csv").arg(i)));
        if (file.open(QIODevice::ReadOnly))
            lines += file.readAll().count('\n') - 1;
    }
    return lines;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // A given run length is raised to at least 50 s (30 + 2 × 10), so readings fall at about 10,
    // 20, 30, 40 and 50 s and at least one full window lies after the warm-up; a non-number reads
    // as 0 and is raised too.
    const int seconds = argc > 1 ? std::max(atoi(argv[1]), warmUpSeconds + 2 * windowSeconds) : 300;
    const int slotCount = argc > 2 ? std::max(atoi(argv[2]), 1) : 100;
    bench::BudgetTable table("quintaro-record: " + std::to_string(slotCount) + " slots at 1 s for " +
                             std::to_string(seconds) + " s");

    OdbcSandbox sandbox;
    SimServer server;
    if (!server.start()) {
        std::fprintf(stderr, "the simulated server did not start\n");
        return 1;
    }
    // The recorder reaches the simulated server only through this DSN, which each slot names as
    // its Server.
    sandbox.addDsn(QStringLiteral("RecordBench"), server.port(), QStringLiteral("5.0"));
    QTemporaryDir folder;
    // An empty file beside the config, which each slot names as its PasswordFile.
    QFile(folder.filePath(QStringLiteral("pw"))).open(QIODevice::WriteOnly);
    QFile config(folder.filePath(QStringLiteral("record.ini")));
    if (!config.open(QIODevice::WriteOnly))
        return 1;
    // One section per slot, each writing its own slot<i>.csv, the names dataLines later counts.
    for (int i = 1; i <= slotCount; ++i)
        config.write(QStringLiteral("[slot%1]\nServer=RecordBench\nProvider=ODBC\nUser=sa\nPasswordFile=pw\n"
                                    "Statement=select Transactions from master..monState\nInterval=1\n"
                                    "DataFile=slot%1.csv\n\n")
                         .arg(i)
                         .toUtf8());
    config.close();

    QProcess recorder;
    recorder.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 lets the system choose where /metrics is served; the address actually taken is read
    // back from the recorder's log below.
    recorder.start(QStringLiteral(QUINTARO_RECORD_PATH),
                   {config.fileName(), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    if (!recorder.waitForStarted(5000))
        return 1;
    const qint64 pid = recorder.processId();
    const QRegularExpression serving(QStringLiteral("serving /metrics on (\\S+)"));
    QString log;
    // Reads output until the serving line shows up or 5 s pass with nothing new; if it never
    // shows, target stays empty and prometheus is not started.
    while (!serving.match(log).hasMatch() && recorder.waitForReadyRead(5000))
        log += QString::fromLocal8Bit(recorder.readAll());
    const QString target = serving.match(log).captured(1);

    QProcess prometheus;
    const QString prometheusPath = QStandardPaths::findExecutable(QStringLiteral("prometheus"));
    if (!prometheusPath.isEmpty() && !target.isEmpty()) {
        QFile scrape(folder.filePath(QStringLiteral("prometheus.yml")));
        scrape.open(QIODevice::WriteOnly);
        scrape.write(QStringLiteral("global:\n  scrape_interval: 1s\nscrape_configs:\n  - job_name: quintaro\n"
                                    "    static_configs:\n      - targets: ['%1']\n")
                         .arg(target)
                         .toUtf8());
        scrape.close();
        // Listening on port 0 and closing again yields a free local port for prometheus's own web
        // listener.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        prometheus.setProcessChannelMode(QProcess::MergedChannels);
        prometheus.setStandardOutputFile(QProcess::nullDevice());
        prometheus.start(prometheusPath,
                         {QStringLiteral("--config.file=") + scrape.fileName(),
                          QStringLiteral("--storage.tsdb.path=") + folder.filePath(QStringLiteral("tsdb")),
                          QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(port)});
        prometheus.waitForStarted(5000);
    }

    std::vector<double> shares;
    std::vector<double> prometheusShares;
    qsizetype failures = 0;
    ProcessUse lastPrometheus;
    std::vector<std::pair<double, double>> memory; // (minutes, bytes) from the warm-up on
    QElapsedTimer clock;
    clock.start();
    ProcessUse last;
    double lastAt = 0;
    qsizetype linesAfterWarmUp = 0;
    while (clock.elapsed() < seconds * 1000LL) {
        QThread::sleep(windowSeconds);
        const double at = clock.elapsed() / 1000.0;
        // The log says nothing more unless a slot fails; read, it never fills the pipe.
        failures += recorder.readAll().count(" failed: ");
        const ProcessUse now = bench::processUse(pid);
        // A zero reading when prometheus is not running keeps lastPrometheus defined for the next
        // window.
        const ProcessUse nowPrometheus =
            prometheus.state() == QProcess::Running ? bench::processUse(prometheus.processId()) : ProcessUse{};
        // A share needs both ends of the window past the warm-up: readings at 30 s and 40 s give
        // the first share, CPU seconds spent between them divided by 10.
        if (at >= warmUpSeconds && lastAt >= warmUpSeconds) {
            shares.push_back((now.cpuSeconds - last.cpuSeconds) / (at - lastAt));
            if (prometheus.state() == QProcess::Running)
                prometheusShares.push_back((nowPrometheus.cpuSeconds - lastPrometheus.cpuSeconds) / (at - lastAt));
        }
        // Updated on every reading, so the next window always starts from the previous one.
        lastPrometheus = nowPrometheus;
        if (at >= warmUpSeconds) {
            // At the first reading past the warm-up, the lines already written become the baseline
            // for samples written.
            if (memory.empty())
                linesAfterWarmUp = dataLines(QDir(folder.path()), slotCount);
            memory.emplace_back(at / 60, now.residentBytes);
        }
        last = now;
        lastAt = at;
    }
    // memory holds minutes, so its first time is turned back into seconds: readings from 30 s to
    // 300 s give 270 steady seconds. The 50 s floor on the run length means memory is never empty
    // here.
    const double steadySeconds = lastAt - memory.front().first * 60;
    const qsizetype linesWritten = dataLines(QDir(folder.path()), slotCount) - linesAfterWarmUp;
    recorder.terminate();
    recorder.waitForFinished(5000);
    prometheus.terminate();
    prometheus.waitForFinished(5000);

    // The least-squares slope of memory over time, in bytes a minute.
    double meanT = 0, meanB = 0;
    // Means of time and memory over all readings past the warm-up.
    for (const auto &[t, b] : memory) {
        meanT += t / double(memory.size());
        meanB += b / double(memory.size());
    }
    double covariance = 0, variance = 0;
    for (const auto &[t, b] : memory) {
        covariance += (t - meanT) * (b - meanB);
        variance += (t - meanT) * (t - meanT);
    }
    // With t in minutes the slope is bytes a minute; a single reading gives zero variance and so a
    // slope of 0.
    const double slope = variance > 0 ? covariance / variance : 0;

    // Shares are fractions of one core, so × 100 gives a percentage.
    table.row("share of one core, " + std::to_string(slotCount) + " slots at 1 s", bench::median(shares) * 100, "%");
    table.row("samples written a second (all slots)", double(linesWritten) / steadySeconds, "/s");
    // Slot count over the median share: 100 slots taking 0.02 of a core give 5000 slots a core.
    table.row("slots one core serves at 1 s", double(slotCount) / bench::median(shares), "");
    if (!prometheusShares.empty())
        table.row("share of one core, prometheus scraping it every 1 s", bench::median(prometheusShares) * 100, "%");
    // Resident bytes divided by 1048576 give MiB; the first entry is the reading taken just after
    // the warm-up.
    table.row("resident memory after the warm-up (" + std::to_string(warmUpSeconds) + " s)",
              memory.front().second / 1048576, "MiB");
    table.row("resident memory at the end", memory.back().second / 1048576, "MiB");
    table.row("memory trend after the warm-up", slope / 1024, "KiB/min");
    table.note("failures logged: " + std::to_string(failures));
    table.note("share: median of " + std::to_string(shares.size()) + " windows of " + std::to_string(windowSeconds) +
               " s; memory sampled every " + std::to_string(windowSeconds) + " s from /proc");
    return 0;
}
