/*
 * Unit tests for RecordingFiles, which writes a slot's data file and optional raw file.
 * appendSample splits each date,value pair into two LineLists and hands them to appendPairs; a
 * success empties the lists, while a FileError leaves the pairs queued for the next call. The
 * tests change the file between samples (rename, delete, truncate, append, replace, restart) and
 * check the raw file's header rules. They also make writes fail through a file size limit or a
 * full tmpfs, and compare the exact bytes on disk.
 */
#include "FileError.h"
#include "LineList.h"
#include "RecordingFiles.h"
#include "TStringGridModel.h"
#include "TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QByteArray contents(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

bool put(const QString &fileName, const QByteArray &bytes, QIODevice::OpenMode mode)
{
    QFile file(fileName);
    // True only when the open succeeds and every byte is written; a short write counts as a
    // failure.
    return file.open(mode) && file.write(bytes) == bytes.size();
}

// Appends the pairs as one sample's lines; false (and the lists untouched) when the write failed.
bool appendSample(RecordingFiles &files, LineList &dates, LineList &values, const QStringList &pairs,
                  QString *failure = nullptr)
{
    // Pairs are queued before the write is tried, so after a failure they stay in the lists along
    // with any pairs queued earlier; that is why the full-disk test sees 250, 500 and 750 entries.
    // The date is the text before the first comma and the value is everything after it, so t1,1
    // gives t1 and 1.
    for (const QString &pair : pairs) {
        dates.append(pair.section(u',', 0, 0));
        values.append(pair.section(u',', 1));
    }
    try {
        files.appendPairs(dates, values, QStringLiteral("V"));
        return true;
    } catch (const FileError &error) {
        if (failure)
            *failure = QString::fromUtf8(error.what());
        return false;
    }
}

} // namespace

class RecordingFilesTest : public QObject {
    Q_OBJECT

private slots:
    void filesChangedBehindTheRecorder_data()
    {
        // change is an action word followed, after one space, by the bytes it uses. restart
        // rebuilds RecordingFiles after the change. movedAway, when not empty, is the expected
        // content of a.csv.1.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("restart");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QByteArray>("movedAway");
        const QByteArray both = "Date,V\r\nt1,1\r\nt2,2\r\n";
        const QByteArray second = "Date,V\r\nt2,2\r\n";
        QTest::newRow("untouched") << "" << false << both << QByteArray();
        QTest::newRow("restart") << "" << true << both << QByteArray();
        // logrotate's default: the file is renamed, and the recorder starts a new one.
        QTest::newRow("moved away") << "move" << false << second << QByteArray("Date,V\r\nt1,1\r\n");
        QTest::newRow("deleted") << "delete" << false << second << QByteArray();
        // logrotate's copytruncate.
        QTest::newRow("emptied") << "empty" << false << second << QByteArray();
        // Cutting 4 bytes from the 14-byte first content leaves 10 bytes ending in t1, and the
        // next sample first ends that line with CRLF.
        QTest::newRow("cut in its last line") << "cut" << false << QByteArray("Date,V\r\nt1\r\nt2,2\r\n")
                                              << QByteArray();
        QTest::newRow("cut in its last line, restart")
            << "cut" << true << QByteArray("Date,V\r\nt1\r\nt2,2\r\n") << QByteArray();
        QTest::newRow("added to without an end")
            << "add x,9" << false << QByteArray("Date,V\r\nt1,1\r\nx,9\r\nt2,2\r\n") << QByteArray();
        // A last line ending in CR alone gets only the LF it lacks, while a last line ending in LF
        // is left as it is.
        QTest::newRow("added to ending in CR")
            << "add x,9\r" << false << QByteArray("Date,V\r\nt1,1\r\nx,9\r\nt2,2\r\n") << QByteArray();
        QTest::newRow("added to ending in LF")
            << "add x,9\n" << false << QByteArray("Date,V\r\nt1,1\r\nx,9\nt2,2\r\n") << QByteArray();
        // The new content is also 14 bytes, so the size does not change; the next line is appended
        // after it and no header is added.
        QTest::newRow("replaced by another file of the same size")
            << "replace Date,W\r\nzz,9\r\n" << false << QByteArray("Date,W\r\nzz,9\r\nt2,2\r\n") << QByteArray();
        QTest::newRow("replaced by another file without an end")
            << "replace Date,W\r\nz" << false << QByteArray("Date,W\r\nz\r\nt2,2\r\n") << QByteArray();
    }

    // Between two samples someone moves, empties, cuts or writes the file: the second sample's
    // line still lands after a whole last line, and a new or empty file gets its header first.
    void filesChangedBehindTheRecorder()
    {
        QFETCH(QString, change);
        QFETCH(bool, restart);
        QFETCH(QByteArray, expected);
        QFETCH(QByteArray, movedAway);
        QTemporaryDir folder;
        const QString name = folder.filePath(QStringLiteral("a.csv"));
        auto files = std::make_unique<RecordingFiles>(name, QString(), QString());
        LineList dates, values;
        QVERIFY(appendSample(*files, dates, values, {QStringLiteral("t1,1")}));
        QVERIFY(dates.isEmpty() && values.isEmpty());
        QCOMPARE(contents(name), QByteArray("Date,V\r\nt1,1\r\n"));

        // The action is the text before the first space and the bytes are everything after it; the
        // empty change of the first two rows matches no branch.
        const QString what = change.section(u' ', 0, 0);
        const QByteArray text = change.section(u' ', 1).toUtf8();
        if (what == QLatin1String("move"))
            QVERIFY(QFile::rename(name, name + QStringLiteral(".1")));
        else if (what == QLatin1String("delete"))
            QVERIFY(QFile::remove(name));
        else if (what == QLatin1String("empty"))
            QVERIFY(QFile::resize(name, 0));
        else if (what == QLatin1String("cut"))
            QVERIFY(QFile::resize(name, QFileInfo(name).size() - 4));
        else if (what == QLatin1String("add"))
            QVERIFY(put(name, text, QIODevice::Append));
        else if (what == QLatin1String("replace")) {
            QVERIFY(put(name + QStringLiteral(".new"), text, QIODevice::WriteOnly));
            // The replacement is written beside the file, and then the old file is removed and the
            // new one renamed into its place.
            QVERIFY(QFile::remove(name) && QFile::rename(name + QStringLiteral(".new"), name));
        }
        // The new object is built on the changed file, and the old one is destroyed when the
        // pointer is reassigned.
        if (restart)
            files = std::make_unique<RecordingFiles>(name, QString(), QString());

        QVERIFY(appendSample(*files, dates, values, {QStringLiteral("t2,2")}));
        QCOMPARE(contents(name), expected);
        if (!movedAway.isEmpty())
            QCOMPARE(contents(name + QStringLiteral(".1")), movedAway);
    }

    // The raw file starts with its column names when new, again after it was moved away, and
    // not when a restart continues it.
    void rawFileStartsWithItsColumnNames()
    {
        QTemporaryDir folder;
        const QString name = folder.filePath(QStringLiteral("a.raw"));
        // Row 0 holds the column names; setCell takes the column first and the row second, as the
        // expected header Count;Time shows.
        TStringGridModel rows(2, 2);
        rows.setCell(0, 0, QStringLiteral("Count"));
        rows.setCell(1, 0, QStringLiteral("Time"));
        const auto sample = [&](RecordingFiles &files, const QString &count) {
            // Each sample grows the grid to three rows with data in row 1, and appendRawRows must
            // leave it at two rows.
            rows.setGridRowCount(3);
            rows.setCell(0, 1, count);
            rows.setCell(1, 1, QStringLiteral("t") + count);
            files.appendRawRows(rows);
            QCOMPARE(rows.gridRowCount(), 2);
        };
        {
            RecordingFiles files(folder.filePath(QStringLiteral("a.csv")), name, QStringLiteral(";"));
            QVERIFY(files.recordsRaw());
            sample(files, QStringLiteral("1"));
            sample(files, QStringLiteral("2"));
            // Moving the raw file away between samples 2 and 3 makes sample 3 start a new file
            // with its header; the restarted object then continues that file without a second
            // header.
            QVERIFY(QFile::rename(name, name + QStringLiteral(".1")));
            sample(files, QStringLiteral("3"));
        }
        RecordingFiles restarted(folder.filePath(QStringLiteral("a.csv")), name, QStringLiteral(";"));
        sample(restarted, QStringLiteral("4"));
        QCOMPARE(contents(name + QStringLiteral(".1")), QByteArray("Count;Time\r\n1;t1\r\n2;t2\r\n"));
        QCOMPARE(contents(name), QByteArray("Count;Time\r\n3;t3\r\n4;t4\r\n"));
        QVERIFY(!RecordingFiles(name, QString(), QString()).recordsRaw());
    }

    void fullDiskKeepsTheSamples_data()
    {
        QTest::addColumn<bool>("tmpfs");
        QTest::newRow("file size limit") << false;
        QTest::newRow("full tmpfs") << true;
    }

    // A disk that fills up takes part of a write: the file goes back to its whole lines, the
    // samples stay with the slot through every failed try, and all reach the file in order
    // once there is room again.
    void fullDiskKeepsTheSamples()
    {
        // false lowers RLIMIT_FSIZE so writes fail with EFBIG; true mounts a 64 KiB tmpfs over the
        // temporary folder so they fail with ENOSPC.
        QFETCH(bool, tmpfs);
        QTemporaryDir folder;
        const QString path = folder.path();
        const QString name = folder.filePath(QStringLiteral("a.csv"));
        const QString filler = folder.filePath(QStringLiteral("filler"));
        if (tmpfs) {
            if (::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                        "size=64k,mode=0700") != 0)
                QSKIP("mounting a tmpfs needs root");
        }
        // Objects are destroyed in reverse order of declaration: files, declared later, is closed
        // first. Then the limit and the SIGXFSZ handler are restored, then the tmpfs is detached,
        // and QTemporaryDir removes the folder last.
        const auto unmount = qScopeGuard([&] {
            if (tmpfs)
                ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
        });
        rlimit saved{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
        // Without ignoring SIGXFSZ, a write past the file size limit would end the process instead
        // of failing with EFBIG.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        const auto restore = qScopeGuard([&] {
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, previousHandler);
        });

        RecordingFiles files(name, QString(), QString());
        LineList dates, values;
        QVERIFY(appendSample(files, dates, values, {QStringLiteral("t0,0")}));
        const QByteArray before = contents(name);
        const int reason = tmpfs ? ENOSPC : EFBIG;
        if (tmpfs) {
            // Fill every page; the data file keeps the rest of its own page, so the next write
            // fits in part.
            QFile fill(filler);
            QVERIFY(fill.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'f');
            while (fill.write(block) == block.size() && fill.flush()) {
            }
        } else {
            rlimit small = saved;
            // This leaves room for about 2000 more bytes. One sample of 250 lines of about 24
            // bytes each is roughly 6000 bytes, so each write stops partway.
            small.rlim_cur = rlim_t(before.size() + 2000);
            if (saved.rlim_cur != RLIM_INFINITY && saved.rlim_cur < small.rlim_cur * 4)
                QSKIP("the file size limit is already small");
            QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        }

        QStringList pairs;
        QByteArray lines;
        for (int sample = 1; sample <= 3; ++sample) {
            QStringList these;
            for (int i = 0; i < 250; ++i)
                these << QStringLiteral("13/12/2026 19:%1:%2,%3").arg(sample).arg(i).arg(sample * 1000 + i);
            QString failure;
            // All three tries must fail with the file's name and the error text for the chosen
            // reason. The lists must then hold every pair so far, and the file must be back to its
            // bytes from before the failed write.
            QVERIFY(!appendSample(files, dates, values, these, &failure));
            QVERIFY2(failure.startsWith(QStringLiteral("Cannot write file \"%1\": %2").arg(name, qt_error_string(reason))),
                     qPrintable(failure));
            pairs << these;
            QCOMPARE(dates.size(), pairs.size());
            QCOMPARE(values.size(), pairs.size());
            QCOMPARE(contents(name), before);
        }
        for (const QString &pair : pairs)
            lines += pair.toUtf8() + "\r\n";

        if (tmpfs)
            QVERIFY(QFile::remove(filler));
        else
            QVERIFY(setrlimit(RLIMIT_FSIZE, &saved) == 0);
        // Once there is room again, one call writes the 750 queued pairs in order and then t4, and
        // the lists end up empty.
        QVERIFY(appendSample(files, dates, values, {QStringLiteral("t4,4")}));
        QVERIFY(dates.isEmpty() && values.isEmpty());
        QCOMPARE(contents(name), before + lines + "t4,4\r\n");
    }
};

QUINTARO_TEST(RecordingFilesTest)
#include "RecordingFilesTest.moc"
