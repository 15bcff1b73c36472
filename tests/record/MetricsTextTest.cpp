/*
 * Tests prometheusText, which turns a list of SlotMetrics into Prometheus exposition text, without
 * any server. Two helpers build SlotMetrics with server "s"; one table checks that given lines
 * appear or are missing for a single slot. A second table compares everything before the duration
 * HELP line with an expected text. It also checks that each family sits in one block under a
 * single TYPE line.
 */
#include "SlotMetrics.h"
#include "TestRegistry.h"

#include <QTest>
#include <cmath>

// Registering SlotMetrics lets QTest data columns carry it.
Q_DECLARE_METATYPE(SlotMetrics)

namespace {

// The expected texts in familiesAreWhole_data start with this header even when every slot names
// its own family, so it is written whether or not the default family has lines.
const QString defaultHeader =
    QStringLiteral("# HELP quintaro_sample_value The slot's last sampled value, or its change since the sample "
                   "before for a slot with Delta=yes.\n# TYPE quintaro_sample_value gauge\n");

// An empty metric puts the slot in the default family, as slot "c" shows in the second row; a
// nullopt value means no value line.
SlotMetrics slot(const QString &name, std::optional<double> value, const QString &metric = {},
                 const QString &help = {}, bool counter = false)
{
    SlotMetrics metrics;
    metrics.slot = name;
    metrics.server = QStringLiteral("s");
    metrics.value = value;
    metrics.metric = metric;
    metrics.help = help;
    metrics.counter = counter;
    return metrics;
}

// Labelled slots carry no single value; each series entry pairs label values, in labelNames order,
// with one value.
SlotMetrics labelled(const QString &name, const QStringList &labels, const QList<SeriesValue> &series,
                     const QString &metric = {}, const QString &help = {}, bool counter = false)
{
    SlotMetrics metrics = slot(name, std::nullopt, metric, help, counter);
    metrics.labelNames = labels;
    metrics.series = series;
    return metrics;
}

} // namespace

// The exposition text Prometheus parses: a name a slot may have must not break a line.
class MetricsTextTest : public QObject {
    Q_OBJECT

private slots:
    void writesEachSlotsLines_data()
    {
        QTest::addColumn<SlotMetrics>("metrics");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // Aggregate order follows the expected lines: slot, server, value, duration, samples,
        // failures, skipped.
        SlotMetrics plain{QStringLiteral("tx"), QStringLiteral("PRODASE"), 12.5, 0.004, 7, 1, 2};
        QTest::newRow("every metric")
            << plain
            << QStringList{"quintaro_sample_value{slot=\"tx\",server=\"PRODASE\"} 12.5\n",
                           "quintaro_sample_duration_seconds{slot=\"tx\",server=\"PRODASE\"} 0.004\n",
                           "quintaro_samples_total{slot=\"tx\",server=\"PRODASE\"} 7\n",
                           "quintaro_sample_failures_total{slot=\"tx\",server=\"PRODASE\"} 1\n",
                           "quintaro_samples_skipped_total{slot=\"tx\",server=\"PRODASE\"} 2\n",
                           "# TYPE quintaro_samples_skipped_total counter\n",
                           "# TYPE quintaro_samples_total counter\n",
                           "# TYPE quintaro_sample_value gauge\n"}
            << QStringList();
        // With value and duration both nullopt, neither line may appear, while counters such as
        // failures still do.
        SlotMetrics odd{QStringLiteral("a\"b\\c\nd"), QStringLiteral("h:5000"), std::nullopt, std::nullopt, 0, 3};
        QTest::newRow("quotes, backslashes and line ends escaped; no value yet")
            << odd << QStringList{"quintaro_sample_failures_total{slot=\"a\\\"b\\\\c\\nd\",server=\"h:5000\"} 3\n"}
            << QStringList{"quintaro_sample_value{", "quintaro_sample_duration_seconds{"};
        // 1e20 must print as 1e+20 and a NaN duration as NaN.
        SlotMetrics large{QStringLiteral("x"), QStringLiteral("s"), 1e20, std::nan(""), 0, 0};
        QTest::newRow("large numbers and NaN")
            << large
            << QStringList{"quintaro_sample_value{slot=\"x\",server=\"s\"} 1e+20\n",
                           "quintaro_sample_duration_seconds{slot=\"x\",server=\"s\"} NaN\n"}
            << QStringList();
    }

    void writesEachSlotsLines()
    {
        QFETCH(SlotMetrics, metrics);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        // Lines are matched as substrings, so their order is not checked here.
        const QString text = QString::fromUtf8(prometheusText({metrics}));
        for (const QString &line : present)
            QVERIFY2(text.contains(line), qPrintable(line + QStringLiteral(" not in:\n") + text));
        for (const QString &part : absent)
            QVERIFY2(!text.contains(part), qPrintable(part));
    }

    void familiesAreWhole_data()
    {
        QTest::addColumn<QList<SlotMetrics>>("all");
        QTest::addColumn<QString>("values");
        const QStringList engine{QStringLiteral("EngineNumber")};
        // An empty label value is still written as K="" in the text.
        QTest::newRow("labelled series, their values escaped")
            << QList<SlotMetrics>{labelled(QStringLiteral("eng"), {QStringLiteral("EngineNumber"), QStringLiteral("K")},
                                           {{{QStringLiteral("0"), QStringLiteral("a\"b\\c\nd")}, 1.5},
                                            {{QStringLiteral("1"), QStringLiteral("Ünï")}, 2},
                                            {{QStringLiteral("2"), QString()}, -3}})}
            << defaultHeader + QStringLiteral("quintaro_sample_value{slot=\"eng\",server=\"s\",EngineNumber=\"0\","
                                              "K=\"a\\\"b\\\\c\\nd\"} 1.5\n"
                                              "quintaro_sample_value{slot=\"eng\",server=\"s\",EngineNumber=\"1\","
                                              "K=\"Ünï\"} 2\n"
                                              "quintaro_sample_value{slot=\"eng\",server=\"s\",EngineNumber=\"2\","
                                              "K=\"\"} -3\n");
        // The default-family slot c comes first, then ase_cpu groups a and b together though c
        // sits between them in the input. The counter flag gives TYPE counter, and Help escapes
        // the backslash and line end but leaves quotes.
        QTest::newRow("slots sharing a family, apart from one in the default")
            << QList<SlotMetrics>{slot(QStringLiteral("a"), 3, QStringLiteral("ase_cpu"),
                                       QStringLiteral("CPU \\ \"time\"\nper engine"), true),
                                  slot(QStringLiteral("c"), 7),
                                  labelled(QStringLiteral("b"), engine, {{{QStringLiteral("0")}, 4}},
                                           QStringLiteral("ase_cpu"), QStringLiteral("CPU \\ \"time\"\nper engine"), true)}
            << defaultHeader +
                   QStringLiteral("quintaro_sample_value{slot=\"c\",server=\"s\"} 7\n"
                                  "# HELP ase_cpu CPU \\\\ \"time\"\\nper engine\n# TYPE ase_cpu counter\n"
                                  "ase_cpu{slot=\"a\",server=\"s\"} 3\n"
                                  "ase_cpu{slot=\"b\",server=\"s\",EngineNumber=\"0\"} 4\n");
        // Slot a has no value and b no series, so x:y holds only c's line; with Help empty no HELP
        // line is written, and the type stays gauge.
        QTest::newRow("a family without Help, slots without values")
            << QList<SlotMetrics>{slot(QStringLiteral("a"), std::nullopt, QStringLiteral("x:y")),
                                  labelled(QStringLiteral("b"), engine, {}, QStringLiteral("x:y")),
                                  slot(QStringLiteral("c"), 1, QStringLiteral("x:y"))}
            << defaultHeader + QStringLiteral("# TYPE x:y gauge\nx:y{slot=\"c\",server=\"s\"} 1\n");
    }

    // Every family in one piece under its one TYPE line, as Prometheus rejects a family split
    // in two; a slot's own family holds its values and the default family does not.
    void familiesAreWhole()
    {
        QFETCH(QList<SlotMetrics>, all);
        QFETCH(QString, values);
        const QString text = QString::fromUtf8(prometheusText(all));
        // The value families end where the duration HELP begins, so the left part holds the header
        // and every value line.
        const qsizetype valuesEnd = text.indexOf(QStringLiteral("# HELP quintaro_sample_duration_seconds"));
        QCOMPARE(text.left(valuesEnd), values);
        QStringList typed;
        for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
            if (line.startsWith(QStringLiteral("# TYPE "))) {
                // In "# TYPE name kind" the third space-separated field is the family name.
                const QString family = line.section(u' ', 2, 2);
                QVERIFY2(!typed.contains(family), qPrintable(family));
                typed << family;
            } else if (!line.startsWith(u'#')) {
                // Each sample's name before '{' must match the latest TYPE; a split family would
                // either repeat its TYPE, caught above, or follow another family's TYPE.
                QVERIFY2(!typed.isEmpty() && line.section(u'{', 0, 0) == typed.last(), qPrintable(line));
            }
        }
        // Every slot gets a samples_total line, even with zero samples and no value.
        for (const SlotMetrics &metrics : all)
            QVERIFY(text.contains(QStringLiteral("quintaro_samples_total{slot=\"%1\",server=\"s\"} 0\n")
                                      .arg(metrics.slot)));
    }
};

QUINTARO_TEST(MetricsTextTest)
#include "MetricsTextTest.moc"
