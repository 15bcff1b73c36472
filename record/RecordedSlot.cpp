#include "RecordedSlot.h"

#include "RecorderLog.h"
#include "Regional.h"
#include "SampleTimer.h"
#include "TQuery.h"
#include "TWindowState.h"

#include <QDateTime>
#include <algorithm>

namespace {

using RecorderLog::oneLine;
using SampleTimer::TakenSample;

// How long until a slot's first tick, about an interval away: on a whole second counted from
// the first slot's start, so that slots started together, or added by a reload, tick together
// (their statements reach the connection in one go and their answers come back in one).
qint64 untilFirstTick(qint64 intervalMs)
{
    static const qint64 firstStart = QDeadlineTimer::current().deadline();
    const qint64 now = QDeadlineTimer::current().deadline();
    const qint64 tick = firstStart + (now - firstStart + intervalMs + 500) / 1000 * 1000;
    return std::max<qint64>(tick - now, 0);
}

} // namespace

RecordedSlot::RecordedSlot(const SlotConfig &config, SharedConnection &connection, TWindowState &state)
    : SlotState(config.number, &connection.worker()), config_(config), state_(state),
      files_(config.dataFile, config.rawFile, config.delimiter), valueName_(config.valueName), connection_(connection)
{
    metrics_.slot = config.name;
    metrics_.server = config.server;
    metrics_.metric = config.metric;
    metrics_.help = config.help;
    metrics_.counter = config.counter;
    if (config.labelled()) {
        metrics_.labelNames = config.labels;
        series_ = std::make_unique<SlotSeries>(config);
    }
    vSQL = config.statement;
    cadence_.setTimerType(Qt::PreciseTimer);
    cadence_.setInterval(config.intervalSeconds * 1000);
    QObject::connect(&cadence_, &QTimer::timeout, &cadence_, [this] { tick(); });
    onTheSecond_.setTimerType(Qt::PreciseTimer);
    onTheSecond_.setSingleShot(true);
    QObject::connect(&onTheSecond_, &QTimer::timeout, &cadence_, [this] {
        cadence_.start();
        tick();
    });
    connection_.join(*this);
}

RecordedSlot::~RecordedSlot()
{
    connection_.leave(*this);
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
    onTheSecond_.start(int(untilFirstTick(cadence_.interval())));
    // A slot that joins a connection already open says so itself: the connection said it
    // before this slot was on it.
    if (connection_.isOpen()) {
        log(QStringLiteral("connected to %1 as process %2").arg(config_.server, connection_.processId()));
        phase_ = Phase::Connected;
    } else {
        connection_.open();
    }
}

void RecordedSlot::stop()
{
    onTheSecond_.stop();
    cadence_.stop();
    stopSampling();
    writeFiles();
    log(QStringLiteral("stopped"));
}

void RecordedSlot::tick()
{
    // A connection on its way (again) says when it is open; a refused statement waits its pause.
    if (!connection_.isOpen() || !pausedUntil_.hasExpired())
        return;
    if (waiting()) {
        ++metrics_.skipped;
        waitingForServer();
        return;
    }
    sampleClock_.start();
    valuesBeforeTick_ = vValueList.size();
    const QString statement = vSQL;
    outstanding = connection_.request<TakenSample>(
        [statement](TConnection &, TQuery &query, TakenSample &sample) {
            SampleTimer::takeSampleOn(query, statement, sample);
        },
        [this](const ConnectionWorker::Reply<TakenSample> &reply) {
            outstanding = 0;
            if (!reply.ok())
                return failed(SlotFailure::Sample, reply.error);
            try {
                SampleTimer::recordAnswer(*this, *this, reply.value, state_.bAbort);
            } catch (const std::exception &error) {
                failed(SlotFailure::Local, QString::fromUtf8(error.what()));
            }
        });
}

void RecordedSlot::connectionOpened(const QString &)
{
    // The connection's line has named this slot.
    phase_ = Phase::Connected;
}

void RecordedSlot::connectionFailed()
{
    ++metrics_.failures;
    outstanding = 0;
    phase_ = Phase::Failed;
    failedSinceSample_ = true;
}

void RecordedSlot::waitingForServer()
{
    if (phase_ == Phase::Waiting)
        return;
    phase_ = Phase::Waiting;
    logTogether(QStringLiteral("waiting for the server: the sample has been out longer than its interval"));
}

void RecordedSlot::rowsTaken(const TextTable &rows, const QString &timeLine)
{
    if (!series_)
        return;
    const SlotSeries::Taken taken = series_->take(rows, timeLine);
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
        logTogether(QStringLiteral("sampling again"));
    else if (phase_ == Phase::Waiting)
        logTogether(QStringLiteral("the server answers again"));
    phase_ = Phase::Sampling;
    failedSinceSample_ = false;
    lastFailure_.clear();
    retry_.reset();
}

void RecordedSlot::failed(SlotFailure, const QString &reason)
{
    ++metrics_.failures;
    const QString text = oneLine(reason);
    if (phase_ != Phase::Failed || text != lastFailure_)
        log(RetryPause::failedLine(text));
    phase_ = Phase::Failed;
    failedSinceSample_ = true;
    lastFailure_ = text;
    pausedUntil_.setRemainingTime(retry_.next());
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

void RecordedSlot::logTogether(const QString &text) const
{
    RecorderLog::writeTogether(config_.name, text);
}
