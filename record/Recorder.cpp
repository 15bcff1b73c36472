#include "Recorder.h"

#include "MetricsServer.h"
#include "RecordedSlot.h"
#include "ServerKey.h"
#include "ServerPool.h"

Recorder::Recorder(const QList<SlotConfig> &sections)
{
    for (const SlotConfig &config : sections)
        recorded_.push_back(makeSlot(config));
}

Recorder::~Recorder()
{
    recorded_.clear();
    pools_.clear();
}

std::unique_ptr<RecordedSlot> Recorder::makeSlot(const SlotConfig &config)
{
    // A server whose slots now agree on another number of connections, or whose password file
    // now holds another password, gets a pool of its own; the old one closes with its last slot.
    const QString key = QStringList{serverKey(config), QString::number(config.maxConnections), config.password}.join(
        QChar(0x1f));
    std::unique_ptr<ServerPool> &pool = pools_[key];
    if (!pool)
        pool = std::make_unique<ServerPool>(config.maxConnections);
    return std::make_unique<RecordedSlot>(config, pool->connectionFor(config), state_);
}

void Recorder::closeUnusedConnections()
{
    for (auto pool = pools_.begin(); pool != pools_.end();) {
        pool->second->closeUnused();
        pool = pool->second->isEmpty() ? pools_.erase(pool) : std::next(pool);
    }
}

QString Recorder::listen(const QString &addressAndPort, const WebConfig &web)
{
    metricsServer_ = std::make_unique<MetricsServer>([this] { return metrics(); }, web);
    return metricsServer_->listen(addressAndPort);
}

void Recorder::start()
{
    for (const auto &slot : recorded_)
        slot->start();
}

void Recorder::stop()
{
    for (const auto &slot : recorded_)
        slot->stop();
    for (const auto &pool : pools_)
        pool.second->stop();
}

QString Recorder::reload(const QList<SlotConfig> &sections)
{
    std::vector<std::unique_ptr<RecordedSlot>> old = std::move(recorded_);
    recorded_.clear();
    std::vector<RecordedSlot *> started;
    int kept = 0;
    for (const SlotConfig &config : sections) {
        const auto same = std::find_if(old.begin(), old.end(), [&config](const auto &slot) {
            return slot && slot->config().sameSlotAs(config);
        });
        if (same != old.end()) {
            recorded_.push_back(std::move(*same));
            ++kept;
            continue;
        }
        // Made before the old slots leave, so that a connection they share stays open.
        recorded_.push_back(makeSlot(config));
        started.push_back(recorded_.back().get());
    }
    int stopped = 0;
    for (auto &slot : old) {
        if (!slot)
            continue;
        // Written out before a slot that takes over its files starts.
        slot->stop();
        slot.reset();
        ++stopped;
    }
    closeUnusedConnections();
    for (RecordedSlot *slot : started)
        slot->start();
    return QStringLiteral("%1 slot(s) kept, %2 stopped, %3 started").arg(kept).arg(stopped).arg(started.size());
}

QList<SlotMetrics> Recorder::metrics() const
{
    QList<SlotMetrics> all;
    for (const auto &slot : recorded_)
        all << slot->metrics();
    return all;
}
