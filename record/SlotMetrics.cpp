/*
 * Renders every slot's metrics in the Prometheus text format. The sampled-value families come
 * first, each with one HELP and TYPE header followed by every slot's lines in that family; four
 * fixed families of counts and durations follow. Each line carries slot and server labels, plus a
 * labelled slot's own label names paired with its row's values. The whole text is built in one
 * QString and returned as UTF-8.
 */
#include "SlotMetrics.h"

#include <QLocale>
#include <cmath>
#include <algorithm>
#include <functional>

namespace {

const QString defaultValueFamily = QStringLiteral("quintaro_sample_value");

// Label values escape backslash, double quote and line feed; every other character, carriage
// return included, passes as it is. Example: say "hi" becomes say \"hi\".
QString labelValue(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'"')
            escaped += QStringLiteral("\\\"");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else
            escaped += c;
    }
    return escaped;
}

// A HELP line escapes backslashes and line ends, but not quotes.
QString helpText(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'\n', QStringLiteral("\\n"));
    return escaped;
}

// NaN and the infinities are spelled as Prometheus reads them. Any other value takes the shortest
// form that reads back as the same double, so 0.1 is written as 0.1.
QString number(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("+Inf") : QStringLiteral("-Inf");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

void writeHeader(QString &text, const QString &name, const QString &help, const QString &type)
{
    // HELP is left out when empty, but TYPE is written for every family.
    if (!help.isEmpty())
        text += QStringLiteral("# HELP ") + name + u' ' + helpText(help) + u'\n';
    text += QStringLiteral("# TYPE ") + name + u' ' + type + u'\n';
}

void writeLine(QString &text, const QString &name, const SlotMetrics &metrics, const QStringList &names,
               const QStringList &values, double value)
{
    text += name + QStringLiteral("{slot=\"") + labelValue(metrics.slot) + QStringLiteral("\",server=\"") +
            labelValue(metrics.server) + u'"';
    // Pairs stop at the shorter list, so a row with fewer values than names gets fewer labels.
    for (qsizetype i = 0; i < names.size() && i < values.size(); ++i)
        text += u',' + names[i] + QStringLiteral("=\"") + labelValue(values[i]) + u'"';
    text += QStringLiteral("} ") + number(value) + u'\n';
}

void writeValues(QString &text, const QString &name, const SlotMetrics &metrics)
{
    // A plain slot has one line, or none before its first number; a labelled slot has one line for
    // each series.
    if (metrics.labelNames.isEmpty()) {
        if (metrics.value)
            writeLine(text, name, metrics, {}, {}, *metrics.value);
        return;
    }
    for (const SeriesValue &series : metrics.series)
        writeLine(text, name, metrics, metrics.labelNames, series.labelValues, series.value);
}

// The sampled values: the slots of the default family, then each family a slot names, in the
// order the slots first name them.
void writeValueFamilies(QString &text, const QList<SlotMetrics> &all)
{
    // The empty entry stands for the default family. It is first even when no slot uses it, so the
    // default family's header is written every time.
    QStringList families{QString()};
    for (const SlotMetrics &metrics : all)
        if (!families.contains(metrics.metric))
            families << metrics.metric;
    for (const QString &family : families) {
        if (family.isEmpty()) {
            writeHeader(text, defaultValueFamily,
                        QStringLiteral("The slot's last sampled value, or its change since the sample before for a "
                                       "slot with Delta=yes."),
                        QStringLiteral("gauge"));
        } else {
            // The help and type come from the first slot that names the family. find_if finds one
            // every time, because the family was taken from a slot.
            const auto first = std::find_if(all.begin(), all.end(),
                                            [&family](const SlotMetrics &m) { return m.metric == family; });
            writeHeader(text, family, first->help,
                        first->counter ? QStringLiteral("counter") : QStringLiteral("gauge"));
        }
        const QString name = family.isEmpty() ? defaultValueFamily : family;
        for (const SlotMetrics &metrics : all)
            if (metrics.metric == family)
                writeValues(text, name, metrics);
    }
}

struct Family {
    const char *name;
    const char *type;
    const char *help;
    // Reads the slot's number for the family; a result without a value leaves that slot out of the
    // family.
    std::function<std::optional<double>(const SlotMetrics &)> read;
};

} // namespace

QByteArray prometheusText(const QList<SlotMetrics> &all)
{
    static const Family families[] = {
        {"quintaro_sample_duration_seconds", "gauge",
         "How long the slot's last sample took, from its tick to its recorded value.",
         [](const SlotMetrics &m) { return m.durationSeconds; }},
        {"quintaro_samples_total", "counter", "Samples the slot has taken.",
         [](const SlotMetrics &m) { return std::optional<double>(double(m.samples)); }},
        {"quintaro_sample_failures_total", "counter", "Samples, logins and file writes of the slot that failed.",
         [](const SlotMetrics &m) { return std::optional<double>(double(m.failures)); }},
        {"quintaro_samples_skipped_total", "counter",
         "Ticks of the slot skipped because its last statement was still queued or running.",
         [](const SlotMetrics &m) { return std::optional<double>(double(m.skipped)); }},
    };
    QString text;
    writeValueFamilies(text, all);
    // Each fixed family gets its header even when the list of slots is empty.
    for (const Family &family : families) {
        const QString name = QLatin1StringView(family.name);
        writeHeader(text, name, QLatin1StringView(family.help), QLatin1StringView(family.type));
        for (const SlotMetrics &metrics : all) {
            const std::optional<double> value = family.read(metrics);
            if (value)
                writeLine(text, name, metrics, {}, {}, *value);
        }
    }
    return text.toUtf8();
}
