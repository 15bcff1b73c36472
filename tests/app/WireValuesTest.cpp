#include "OdbcSandbox.h"
#include "PerformanceDataFile.h"
#include "RawDataFile.h"
#include "Regional.h"
#include "SampledWindow.h"
#include "SimServer.h"
#include "TChart.h"
#include "TChartSlot.h"
#include "TStatusBar.h"
#include "TStringGrid.h"
#include "TestRegistry.h"
#include "WireValues.h"

#include <QCheckBox>
#include <QFile>
#include <QTest>
#include <memory>

namespace {

// A server of the persona, every other option as it comes.
SimServer::Options personaOnly(SimServer::Persona persona)
{
    SimServer::Options options;
    options.persona = persona;
    return options;
}

// The last line of a file the program wrote, without its CR LF.
QString lastLine(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<no file %1>").arg(fileName);
    const QList<QByteArray> lines = file.readAll().split('\n');
    return lines.size() < 2 ? QString() : QString::fromUtf8(lines[lines.size() - 2]).chopped(1);
}

} // namespace

// Every type as the servers send it, over the real ODBC path, shown and kept as the same exact
// text in the Test grid, the slot's lists and data file, the raw grid and the raw file.
class WireValuesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<OdbcSandbox> sandbox_;
    std::unique_ptr<SimServer> mssql_;
    std::unique_ptr<SimServer> ase_;
    QString mssqlDsn_;
    QString aseDsn_;
    Regional saved_ = Regional::current();
    // A comma for the decimal point shows that numbers take the regional one.
    const Regional regional_{u'/', u':', QStringLiteral("HH:mm:ss"), u','};

private slots:
    void initTestCase()
    {
        sandbox_ = std::make_unique<OdbcSandbox>();
        mssql_ = std::make_unique<SimServer>(personaOnly(SimServer::Persona::MsSql));
        ase_ = std::make_unique<SimServer>(personaOnly(SimServer::Persona::Ase));
        QVERIFY(mssql_->start());
        QVERIFY(ase_->start());
        mssqlDsn_ = OdbcSandbox::uniqueDsnName(QStringLiteral("wire74"));
        aseDsn_ = OdbcSandbox::uniqueDsnName(QStringLiteral("wire50"));
        sandbox_->addDsn(mssqlDsn_, mssql_->port(), QStringLiteral("7.4"));
        sandbox_->addDsn(aseDsn_, ase_->port(), QStringLiteral("5.0"));
        Regional::setCurrent(regional_);
    }
    void cleanupTestCase()
    {
        Regional::setCurrent(saved_);
        mssql_.reset();
        ase_.reset();
        sandbox_.reset();
    }

    void everyTypeShownExactly_data()
    {
        QTest::addColumn<bool>("tds5");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        for (const WireValue &value : wireValuesTds74())
            QTest::addRow("7.4 %s", value.name) << false << value.statement << value.expected(regional_) << value.number;
        for (const WireValue &value : wireValuesTds50())
            QTest::addRow("5.0 %s", value.name) << true << value.statement << value.expected(regional_) << value.number;
    }
    void everyTypeShownExactly()
    {
        QFETCH(bool, tds5);
        QFETCH(QString, statement);
        QFETCH(QString, text);
        QFETCH(bool, number);
        SampledWindow w(tds5 ? aseDsn_ : mssqlDsn_);

        // Test, after Connect.
        w.window->bbtConnect->click();
        w.settle();
        w.window->cbCustom->setChecked(true);
        w.window->reSQL->setPlainText(statement);
        w.window->bbtSample->click();
        w.settle();
        QCOMPARE(w.window->sbStatus->panelText(2), QString());
        QCOMPARE(w.window->sgTest->cells(0, 0), QStringLiteral("V"));
        QCOMPARE(w.window->sgTest->cells(0, 1), text);

        // A sample with the raw grid on, then both files.
        TChartSlot &slot = w.slot(1);
        slot.cbRawData->setChecked(true);
        slot.cbTime->setChecked(false);
        w.run(slot, statement);
        w.fire(slot);
        QCOMPARE(slot.vValueList.size(), 1);
        QCOMPARE(slot.vValueList.last(), text);
        QCOMPARE(slot.vRawData.cell(0, 0), QStringLiteral("V"));
        QCOMPARE(slot.vRawData.cell(0, 1), text);
        if (number) {
            // Drawing alone turns the text into a number, however many digits it has.
            QVERIFY2(slot.running(), qPrintable(slot.sbStatus->panelText(1)));
            QCOMPARE(slot.chrtStatistics->pointCount(), 1);
            QCOMPARE(slot.chrtStatistics->point(0).y(), regional_.parseNumber(text).value());
        }
        const QString dataFile = w.file(QStringLiteral("values.csv"));
        const QString rawFile = w.file(QStringLiteral("values.raw"));
        SavePerformanceData(dataFile, slot, slot, w.window->context());
        SaveRawData(rawFile, slot, slot, w.window->context());
        QCOMPARE(lastLine(dataFile), slot.vDateList.last() + u',' + text);
        QCOMPARE(lastLine(rawFile), text);
    }

    // A counter wider than a double still plots, and delta draws the difference of what the
    // drawing reads, as for any other counter.
    void wideCounterPlotsInDelta()
    {
        SampledWindow w(aseDsn_);
        TChartSlot &slot = w.slot(2);
        slot.cbDelta->setChecked(true);
        w.run(slot, QStringLiteral("select V=cast(12345678901234567890123456789012345678 as numeric(38,0))"));
        w.fire(slot);
        w.fire(slot);
        QCOMPARE(slot.vValueList.toStringList(),
                 QStringList(2, QStringLiteral("12345678901234567890123456789012345678")));
        QCOMPARE(slot.chrtStatistics->pointCount(), 2);
        QCOMPARE(slot.chrtStatistics->point(0).y(), 0.0);
        QCOMPARE(slot.chrtStatistics->point(1).y(), 0.0);
        QVERIFY(slot.running());
    }

    // A batch that fails after its first rows have been read: Test keeps those rows and reports
    // the server's words; a sample records nothing and stops its slot with them.
    void failureWhileReadingRows_data()
    {
        QTest::addColumn<bool>("tds5");
        QTest::newRow("7.4") << false;
        QTest::newRow("5.0") << true;
    }
    void failureWhileReadingRows()
    {
        QFETCH(bool, tds5);
        const QString statement = QStringLiteral(
            "select V=1 union all select 2\nselect V=convert(int, 'x')");
        const QString message =
            QStringLiteral("Conversion failed when converting the varchar value 'x' to data type int.");
        SampledWindow w(tds5 ? aseDsn_ : mssqlDsn_);
        w.window->bbtConnect->click();
        w.settle();
        w.window->cbCustom->setChecked(true);
        w.window->reSQL->setPlainText(statement);
        w.window->bbtSample->click();
        w.settle();
        QVERIFY2(w.window->sbStatus->panelText(2).contains(message), qPrintable(w.window->sbStatus->panelText(2)));
        QCOMPARE(w.window->sgTest->cells(0, 1), QStringLiteral("1"));
        QCOMPARE(w.window->sgTest->cells(0, 2), QStringLiteral("2"));

        TChartSlot &slot = w.slot(1);
        slot.cbRawData->setChecked(true);
        w.run(slot, statement);
        w.fire(slot);
        QVERIFY(!slot.running());
        QVERIFY2(slot.sbStatus->panelText(1).startsWith(QStringLiteral("Sampling Stopped...")),
                 qPrintable(slot.sbStatus->panelText(1)));
        QVERIFY2(slot.sbStatus->panelText(1).contains(message), qPrintable(slot.sbStatus->panelText(1)));
        QCOMPARE(slot.vValueList.size(), 0);
        QCOMPARE(slot.vRawData.cell(0, 1), QString());
    }
};

QUINTARO_TEST(WireValuesTest)
#include "WireValuesTest.moc"
