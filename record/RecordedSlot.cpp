#include "RecordedSlot.h"

#include "RecorderLog.h"
#include "Regional.h"
#include "RunControl.h"
#include "SampleTimer.h"

#include <QDateTime>
#include <algorithm>

namespace {

// A message on one line, as a log line must be.
QString oneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return text.trimmed();
}

} // namespace

RecordedSlot::RecordedSlot(const SlotConfig &config, TWindowState &state, StatusPanels &sbStatus)
    : SlotState(config.number), config_(config), state_(state), sbStatus_(sbStatus),
      files_(config.dataFile, config.rawFile, config.delimiter), valueName_(config.valueName)
{
    metrics_.slot = config.name;
    metrics_.server = config.server;
    metrics_.metric = config.metric;
    metrics_.help = config.help;
    metrics_.counter = config.counter;
    if (config.labelled()) {
        metrics_.labelNames = config.labels;
        series_.emplace(config);
    }
    tmSample.setInterval(config.intervalSeconds * 1000);
    QObject::connect(&tmSample, &QTimer::timeout, &tmSample, [this] {
        sampleClock_.start();
        valuesBeforeTick_ = vValueList.size();
        SampleTimer::tick(*this, *this, state_);
    });
    QObject::connect(&tmWait, &QTimer::timeout, &tmWait, [this] { SampleTimer::waited(*this); });
    retry_.setSingleShot(true);
    QObject::connect(&retry_, &QTimer::timeout, &retry_, [this] { run(); });
}

SlotSettings RecordedSlot::settings() const
{
    SlotSettings controls;
    controls.interval = QString::number(config_.intervalSeconds);
    controls.getRaw = files_.recordsRaw();
    // Raw rows in a file are of use only with their time.
    controls.withTime = true;
    controls.sameConn = true;
    // Saves never ask to open the file.
    controls.autoSave = true;
    controls.valueName = valueName_;
    controls.separator = config_.delimiter;
    return controls;
}

void RecordedSlot::start()
{
    log(QStringLiteral("started: %1 every %2 s into %3")
            .arg(config_.server)
            .arg(config_.intervalSeconds)
            .arg(config_.dataFile));
    run();
}

void RecordedSlot::stop()
{
    retry_.stop();
    stopSampling();
    writeFiles();
    log(QStringLiteral("stopped"));
}

void RecordedSlot::run()
{
    RunControl::run(*this, *this, state_, sbStatus_, config_.statement, config_.connectionString(), config_.server);
}

void RecordedSlot::connected(const QString &processId, const QString &)
{
    log(QStringLiteral("%1 %2 as process %3")
            .arg(everConnected_ ? QStringLiteral("reconnected to") : QStringLiteral("connected to"), config_.server,
                 processId));
    everConnected_ = true;
    phase_ = Phase::Connected;
}

void RecordedSlot::waitingForServer()
{
    if (phase_ == Phase::Waiting)
        return;
    phase_ = Phase::Waiting;
    log(QStringLiteral("waiting for the server: the sample has been out longer than its interval"));
}

void RecordedSlot::rowsTaken(const TextTable &rows)
{
    if (!series_)
        return;
    const SlotSeries::Taken taken =
        series_->take(rows, Regional::current().formatTimeLine(QDateTime::currentDateTime()));
    metrics_.series = series_->values();
    for (const QString &news : taken.news) {
        ++metrics_.failures;
        log(oneLine(news));
    }
    // The statement ran: the slot samples on, counting each sample whose rows do not fit.
    if (!taken.error.isEmpty()) {
        ++metrics_.failures;
        if (taken.error != seriesError_)
            log(oneLine(taken.error));
    } else if (!seriesError_.isEmpty()) {
        log(QStringLiteral("the rows fit Labels and Value again"));
    }
    seriesError_ = taken.error;
}

void RecordedSlot::sampleEnded(const QString &)
{
    metrics_.durationSeconds = sampleClock_.isValid() ? sampleClock_.nsecsElapsed() / 1e9 : 0.0;
    ++metrics_.samples;
    if (series_) {
        // The window's one value (the first column of the last row) is no series of it.
        vDateList.clear();
        vValueList.clear();
    } else if (vValueList.size() > valuesBeforeTick_) {
        // Lines a failed write left behind are older than this sample's.
        const std::optional<double> number = Regional::current().parseNumber(vValueList.last());
        if (!config_.delta)
            metrics_.value = number;
        else if (number && lastNumber_)
            metrics_.value = *number - *lastNumber_;
        lastNumber_ = number;
    }
    writeFiles();
    // A failure is followed by a login before the first sample comes again.
    if (phase_ == Phase::Failed || failedSinceSample_)
        log(QStringLiteral("sampling again"));
    else if (phase_ == Phase::Waiting)
        log(QStringLiteral("the server answers again"));
    phase_ = Phase::Sampling;
    failedSinceSample_ = false;
    lastFailure_.clear();
    retryMs_ = firstRetryMs;
}

void RecordedSlot::failed(SlotFailure, const QString &reason)
{
    ++metrics_.failures;
    const QString text = oneLine(reason);
    if (phase_ != Phase::Failed || text != lastFailure_)
        log(QStringLiteral("failed: ") + text +
            QStringLiteral(" (trying again, waiting up to %1 s between tries)").arg(longestRetryMs / 1000));
    phase_ = Phase::Failed;
    failedSinceSample_ = true;
    lastFailure_ = text;
    retry_.start(retryMs_);
    retryMs_ = std::min(retryMs_ * 2, longestRetryMs);
}

void RecordedSlot::writeFiles()
{
    try {
        if (series_)
            series_->writeFiles();
        else
            files_.appendPairs(vDateList, vValueList, valueName_);
        files_.appendRawRows(vRawData);
        if (writeFailing_)
            log(QStringLiteral("writing again"));
        writeFailing_ = false;
    } catch (const std::exception &error) {
        ++metrics_.failures;
        if (!writeFailing_)
            log(QStringLiteral("cannot write, keeping the samples for the next try: ") +
                oneLine(QString::fromUtf8(error.what())));
        writeFailing_ = true;
    }
}

void RecordedSlot::log(const QString &text) const
{
    RecorderLog::write(config_.name, text);
}
