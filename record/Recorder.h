#pragma once

#include "SlotConfig.h"
#include "SlotMetrics.h"
#include "TWindowState.h"
#include "WebConfig.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

class MetricsServer;
class RecordedSlot;
class ServerPool;

// The slots of one INI file, the connections they share per server, and the metrics they serve.
class Recorder {
public:
    explicit Recorder(const QList<SlotConfig> &sections);
    ~Recorder();

    // Serves /metrics, secured as the web configuration says; returns where, or raises
    // std::invalid_argument.
    QString listen(const QString &addressAndPort, const WebConfig &web = {});
    void start();
    void stop();
    // The file as read again: slots whose section is the same go on untouched (same files,
    // same pace, same connection); the others are stopped, their files written, and those of
    // the new file started. Returns what happened, for the log.
    QString reload(const QList<SlotConfig> &sections);

    QList<SlotMetrics> metrics() const;

private:
    std::unique_ptr<RecordedSlot> makeSlot(const SlotConfig &config);
    void closeUnusedConnections();

    // The window-wide state that a sample's rows are taken with.
    QStringList scratch_;
    TWindowState state_{scratch_};
    // Declared before the slots, which are on their connections: destroyed after them.
    std::map<QString, std::unique_ptr<ServerPool>> pools_;
    std::vector<std::unique_ptr<RecordedSlot>> recorded_;
    std::unique_ptr<MetricsServer> metricsServer_;
};
