/*
 * Checks end to end that the recorder process writes each wire value as its expected text. Two
 * simulated servers, one per persona, sit behind sandbox DSNs at TDS 7.4 and 5.0. Every value from
 * the two wire-value lists becomes its own config section, so one recorder run samples all of
 * them. The test waits until each slot's raw file has a line and stops the recorder. It then
 * compares the first line of each data file and raw file against the value's expected text under
 * the regional settings.
 */
#include "OdbcSandbox.h"
#include "RecorderProcess.h"
#include "Regional.h"
#include "SimServer.h"
#include "TestRegistry.h"
#include "WireValues.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

// A server of the persona, every other option as it comes.
SimServer::Options personaOnly(SimServer::Persona persona)
{
    SimServer::Options options;
    options.persona = persona;
    return options;
}

} // namespace

// The recorder keeps every type as the window does: the same exact text in its data file and
// its raw file, over TDS 7.4 and 5.0. One recorder, one slot a value.
class RecorderWireValuesTest : public QObject {
    Q_OBJECT

private slots:
    void everyTypeKeptExactly()
    {
        OdbcSandbox sandbox;
        SimServer mssql(personaOnly(SimServer::Persona::MsSql));
        SimServer ase(personaOnly(SimServer::Persona::Ase));
        QVERIFY(mssql.start() && ase.start());
        const QString mssqlDsn = OdbcSandbox::uniqueDsnName(QStringLiteral("recorded74"));
        const QString aseDsn = OdbcSandbox::uniqueDsnName(QStringLiteral("recorded50"));
        sandbox.addDsn(mssqlDsn, mssql.port(), QStringLiteral("7.4"));
        sandbox.addDsn(aseDsn, ase.port(), QStringLiteral("5.0"));

        // The recorder runs in the C locale.
        const Regional regional(u'/', u':', QStringLiteral("HH:mm:ss"), u'.');
        struct Slot {
            QString name;
            QString text;
        };
        QList<Slot> recorded;
        QString config;
        const auto add = [&](const QList<WireValue> &values, const QString &dsn, const QString &prefix) {
            for (const WireValue &value : values) {
                // Names are numbered by the running size of recorded, so the count carries on
                // across both calls: with three TDS 7.4 values the names are v74_0 to v74_2 and
                // the first TDS 5.0 slot is v50_3. Each name is unique and also names the slot's
                // .csv and .raw files.
                const QString name = prefix + QString::number(recorded.size());
                recorded.append({name, value.expected(regional)});
                config += QStringLiteral("[%1]\nServer=%2\nProvider=ODBC\nUser=sa\nPasswordFile=pw\nDatabase=master\n"
                                         "Statement=%3\nInterval=1\nDataFile=%1.csv\nRawFile=%1.raw\n\n")
                              .arg(name, dsn, value.statement);
            }
        };
        add(wireValuesTds74(), mssqlDsn, QStringLiteral("v74_"));
        add(wireValuesTds50(), aseDsn, QStringLiteral("v50_"));

        RecorderProcess recorder;
        recorder.writeConfig(config);
        QVERIFY(recorder.start());
        QElapsedTimer clock;
        clock.start();
        const auto allWritten = [&] {
            for (const Slot &slot : std::as_const(recorded)) {
                if (recorder.fileLines(slot.name + QStringLiteral(".raw")).isEmpty())
                    return false;
            }
            return true;
        };
        // Polls every 50 ms for at most 30 seconds; a slot that never wrote is caught below by the
        // empty-file check.
        while (!allWritten() && clock.elapsed() < 30000)
            QTest::qWait(50);
        QVERIFY2(recorder.terminate(5000), qPrintable(recorder.log()));
        QVERIFY2(!recorder.log().contains(QStringLiteral("failed")), qPrintable(recorder.log()));

        for (const Slot &slot : std::as_const(recorded)) {
            const QStringList pairs = recorder.fileLines(slot.name + QStringLiteral(".csv"));
            const QStringList raw = recorder.fileLines(slot.name + QStringLiteral(".raw"));
            QVERIFY2(!pairs.isEmpty() && !raw.isEmpty(), qPrintable(slot.name));
            // The time is the text before the first comma of the data line; it must parse under
            // the regional settings and must also close the raw row after '^'.
            const QString time = pairs.first().section(u',', 0, 0);
            QVERIFY2(regional.parseTimeLine(time), qPrintable(pairs.first()));
            QCOMPARE(pairs.first(), time + u',' + slot.text);
            // The raw row: the value, then the sample's time.
            QCOMPARE(raw.first(), slot.text + u'^' + time);
        }
    }
};

QUINTARO_TEST(RecorderWireValuesTest)
#include "RecorderWireValuesTest.moc"
