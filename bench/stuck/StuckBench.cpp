// quintaro-record with 10 slots at 1 s for an hour under a small stack (ulimit -s 256): 5 slots
// on a TDS 5.0 port that accepts and never answers, 5 on the simulated ASE server, which is
// stopped (SIGSTOP) for 90 s every 5 minutes. Its threads, descriptors, sockets and resident
// memory are read from /proc every minute; the figures at the start (after the first logins)
// and at the end, the growth per hour fitted over the run, and whether it is still alive.
// build/bench/stuck/bench_stuck [seconds, 3720 unless given] > stuck.log

#include "OdbcSandbox.h"
#include "SilentServer.h"
#include "SimServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <signal.h>
#include <vector>

namespace {

// The config has 2 × slotsEach slots; the first slotsEach use the silent port and the rest use the
// stopped server.
constexpr int slotsEach = 5;
// Readings before this second are printed but kept out of the start row, the highest row and the
// fitted growth.
constexpr int warmUpSeconds = 120;
constexpr int readEverySeconds = 60;
// A stop runs from second 60 to second 150 of each 300-second window.
constexpr int stopEverySeconds = 300;
constexpr int stopForSeconds = 90;

// All figures are doubles so that perHour can take any of them through one member pointer.
struct Reading {
    double seconds = 0;
    double threads = 0;
    double descriptors = 0;
    double sockets = 0;
    double residentMiB = 0;
};

// Returns false when the status file cannot be opened or no thread count was read, which means the
// process is gone.
bool read(qint64 pid, double seconds, Reading &reading)
{
    // Every figure is reset, so a failed read leaves only the time and zeros.
    reading = Reading{seconds};
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // VmRSS is given in kB, so "VmRSS: 51200 kB" gives 51200 / 1024 = 50 MiB.
        if (line.startsWith("Threads:"))
            reading.threads = line.mid(8).trimmed().toDouble();
        else if (line.startsWith("VmRSS:"))
            reading.residentMiB = line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    // QDir::System keeps the entries whose link targets are not plain files, such as the socket
    // ones.
    for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
        ++reading.descriptors;
        // A socket descriptor links to a "socket:[inode]" target.
        if (QFile::symLinkTarget(fds.filePath(fd)).contains(QStringLiteral("socket:")))
            ++reading.sockets;
    }
    return reading.threads > 0;
}

// Least-squares slope per hour of one figure over the readings.
double perHour(const std::vector<Reading> &readings, double Reading::*figure)
{
    // The slope is (n·Σxy − Σx·Σy) / (n·Σx² − (Σx)²) with x in hours. For example, 50 MiB at hour
    // 1 and 52 at hour 2 give d = 1 and a slope of 2 MiB per hour.
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Reading &r : readings) {
        const double x = r.seconds / 3600.0;
        n += 1;
        sx += x;
        sy += r.*figure;
        sxx += x * x;
        sxy += x * (r.*figure);
    }
    // d is zero with fewer than two readings or with all readings at one time, and growth is then
    // reported as 0.
    const double d = n * sxx - sx * sx;
    return d == 0 ? 0 : (n * sxy - sx * sy) / d;
}

void print(const char *format, auto... values)
{
    std::printf(format, values...);
    // Each line is flushed so that stuck.log is current while the run goes on, and also after a
    // kill.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // A given length is raised to at least 180 s, so at least one reading falls after the warm-up;
    // a non-numeric argument gives 180.
    const int seconds = argc > 1 ? std::max(atoi(argv[1]), warmUpSeconds + readEverySeconds) : 3720;

    OdbcSandbox sandbox;
    SilentServer silent;
    SimServer server;
    if (!silent.isListening() || !server.start()) {
        std::fprintf(stderr, "the servers did not start\n");
        return 1;
    }
    // The Server lines of the config name these two DSNs, both on TDS 5.0.
    sandbox.addDsn(QStringLiteral("StuckSilent"), silent.port(), QStringLiteral("5.0"));
    sandbox.addDsn(QStringLiteral("StuckStopped"), server.port(), QStringLiteral("5.0"));
    QTemporaryDir folder;
    // Kept for reading the recorder's log afterwards.
    folder.setAutoRemove(false);
    // This empty file is the one named by every slot's PasswordFile.
    QFile(folder.filePath(QStringLiteral("pw"))).open(QIODevice::WriteOnly);
    QFile config(folder.filePath(QStringLiteral("record.ini")));
    if (!config.open(QIODevice::WriteOnly))
        return 1;
    // Slots 1 to 5 use StuckSilent and 6 to 10 use StuckStopped; each samples every second into
    // its own CSV file.
    for (int i = 1; i <= 2 * slotsEach; ++i)
        config.write(QStringLiteral("[slot%1]\nServer=%2\nProvider=ODBC\nUser=sa\nPasswordFile=pw\n"
                                    "Statement=select Transactions from master..monState\nInterval=1\n"
                                    "DataFile=slot%1.csv\n\n")
                         .arg(i)
                         .arg(i <= slotsEach ? QStringLiteral("StuckSilent") : QStringLiteral("StuckStopped"))
                         .toUtf8());
    config.close();

    QProcess recorder;
    // Standard error is appended to the same log as standard output, so the phrase counts at the
    // end cover both.
    recorder.setStandardOutputFile(folder.filePath(QStringLiteral("record.log")));
    recorder.setStandardErrorFile(folder.filePath(QStringLiteral("record.log")), QIODevice::Append);
    // The small stack also bounds every thread's: a call whose stack kept deepening would end
    // the process within the hour.
    recorder.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"),
                                               QStringLiteral("ulimit -s 256 && exec \"$0\" \"$1\""),
                                               QStringLiteral(QUINTARO_RECORD_PATH), config.fileName()});
    if (!recorder.waitForStarted(5000))
        return 1;
    // The shell execs the recorder, so this pid and the /proc readings belong to the recorder
    // itself.
    const qint64 pid = recorder.processId();
    print("quintaro-record pid %lld, 5 slots on a silent TDS 5.0 port, 5 on a server stopped %d s every %d s, "
          "ulimit -s 256, %d s; log in %s\n",
          pid, stopForSeconds, stopEverySeconds, seconds, qPrintable(folder.filePath(QStringLiteral("record.log"))));
    print("%8s %8s %12s %8s %10s %s\n", "second", "threads", "descriptors", "sockets", "RSS MiB", "server");

    QElapsedTimer clock;
    clock.start();
    std::vector<Reading> readings;
    bool alive = true;
    bool paused = false;
    int nextRead = 0;
    // The loop polls every 200 ms: it applies the stop schedule, checks that the recorder lives
    // and takes a reading when one is due.
    while (clock.elapsed() < qint64(seconds) * 1000) {
        const int now = int(clock.elapsed() / 1000);
        // Stopped from the second minute of every five, so a stop spans readings both ways.
        const bool stopNow = now % stopEverySeconds >= 60 && now % stopEverySeconds < 60 + stopForSeconds;
        // The server is paused or resumed only when the state changes. Second 365 (65 into its
        // window) is stopped, and second 450 (150 into it) resumes.
        if (stopNow != paused) {
            stopNow ? server.pause() : server.resume();
            paused = stopNow;
        }
        if (recorder.state() != QProcess::Running) {
            alive = false;
            break;
        }
        // nextRead advances by 60 whether or not the read succeeds, so readings fall near 0, 60,
        // 120 and so on.
        if (now >= nextRead) {
            Reading reading;
            if (read(pid, now, reading)) {
                print("%8d %8.0f %12.0f %8.0f %10.1f %s\n", now, reading.threads, reading.descriptors, reading.sockets,
                      reading.residentMiB, paused ? "stopped" : "running");
                if (now >= warmUpSeconds)
                    readings.push_back(reading);
            }
            nextRead += readEverySeconds;
        }
        QThread::msleep(200);
        QCoreApplication::processEvents();
    }
    // A run that ends inside a stop leaves the server resumed.
    if (paused)
        server.resume();
    // The recorder may have exited during the last sleep.
    alive = alive && recorder.state() == QProcess::Running;
    Reading last;
    if (alive)
        read(pid, clock.elapsed() / 1000.0, last);

    QFile log(folder.filePath(QStringLiteral("record.log")));
    log.open(QIODevice::ReadOnly);
    const QByteArray logText = log.readAll();
    // The exit code is reported only for a recorder that died; a live one shows 0.
    print("\nalive at the end: %s (exit status %d, code %d)\n", alive ? "yes" : "NO", int(recorder.exitStatus()),
          alive ? 0 : recorder.exitCode());
    if (!readings.empty()) {
        const Reading &first = readings.front();
        const Reading &end = readings.back();
        print("%-12s %10s %10s %10s %10s\n", "", "threads", "descr.", "sockets", "RSS MiB");
        print("%-12s %10.0f %10.0f %10.0f %10.1f   (second %.0f)\n", "start", first.threads, first.descriptors,
              first.sockets, first.residentMiB, first.seconds);
        print("%-12s %10.0f %10.0f %10.0f %10.1f   (second %.0f)\n", "end", end.threads, end.descriptors, end.sockets,
              end.residentMiB, end.seconds);
        // The maxima start at 0, below any real figure.
        double most[4] = {};
        for (const Reading &r : readings) {
            most[0] = std::max(most[0], r.threads);
            most[1] = std::max(most[1], r.descriptors);
            most[2] = std::max(most[2], r.sockets);
            most[3] = std::max(most[3], r.residentMiB);
        }
        print("%-12s %10.0f %10.0f %10.0f %10.1f\n", "highest", most[0], most[1], most[2], most[3]);
        print("%-12s %10.2f %10.2f %10.2f %10.2f   (least squares over %zu readings)\n", "growth/hour",
              perHour(readings, &Reading::threads), perHour(readings, &Reading::descriptors),
              perHour(readings, &Reading::sockets), perHour(readings, &Reading::residentMiB), readings.size());
    }
    // QByteArray::count counts occurrences, so a line holding a phrase twice counts twice.
    print("log: %lld lines \"sampling again\", %lld \"failed:\", %lld \"timeout expired\"\n",
          qlonglong(logText.count("sampling again")), qlonglong(logText.count("failed:")),
          qlonglong(logText.count("timeout expired")));
    // A recorder that is still alive gets SIGTERM and up to 5 s to finish.
    if (alive) {
        ::kill(pid_t(pid), SIGTERM);
        recorder.waitForFinished(5000);
    }
    // The exit status is 1 whenever the recorder did not survive the run.
    return alive ? 0 : 1;
}
