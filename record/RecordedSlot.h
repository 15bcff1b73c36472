#pragma once

#include "PanelTexts.h"
#include "RecordingFiles.h"
#include "RetryPause.h"
#include "SharedConnection.h"
#include "SlotConfig.h"
#include "SlotMetrics.h"
#include "SlotSeries.h"
#include "SlotState.h"
#include "SlotView.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <memory>
#include <optional>

struct TWindowState;

// A slot of the recorder: the window's slot state, sampled on a connection it shares with the
// other slots of its server, with a view that has no widget. It ticks at a steady pace from its
// start; a tick that finds the slot's last statement still queued or running is skipped and
// counted. What a sample tells it (a value, a failure, a wait) is counted and each change of
// state is logged once. A statement the server refuses pauses the slot alone, for a time that
// doubles up to a minute; a connection that fails pauses all its slots until it is open again.
class RecordedSlot : public SlotState, public SlotView, public SharedConnection::Member, private PanelTexts {
public:
    // connection and state outlive the slot; state stands for the window's.
    RecordedSlot(const SlotConfig &config, SharedConnection &connection, TWindowState &state);
    ~RecordedSlot() override;

    const SlotConfig &config() const { return config_; }

    SlotMetrics metrics() const { return metrics_; }

    void start();
    // Sampling and retries end; whatever is recorded and not yet in the files is written.
    void stop();

    SlotSettings settings() const override;
    StatusPanels &status() override { return *this; }
    void setValueName(const QString &name) override { valueName_ = name; }
    void setAutoSave(bool) override {}
    // The pair is in the lists; the sample's end writes it out.
    bool drawChart(bool) override { return true; }
    void setChartTitle(const QString &) override {}
    void loginStarted() override {}
    void stoppedWhileWaiting() override {}
    void runStarted() override {}
    void runStopped() override {}
    void rawRowAdded(int) override {}
    void rowsTaken(const TextTable &rows, const QString &timeLine) override;

    void loggedIn(const QString &) override {}
    void connected(const QString &, const QString &) override {}
    void failed(SlotFailure where, const QString &reason) override;
    void waitingForServer() override;
    void valueRecorded(const QString &) override {}
    void sampleEnded(const QString &time) override;

    QString memberName() const override { return config_.name; }
    void connectionOpened(const QString &processId) override;
    void connectionFailed() override;

private:
    enum class Phase { Starting, Connected, Sampling, Waiting, Failed };

    void tick();
    void writeFiles();
    void log(const QString &text) const;
    // What the other slots of the connection are likely to say at the same moment.
    void logTogether(const QString &text) const;

    SlotConfig config_;
    TWindowState &state_;
    RecordingFiles files_;
    QString valueName_;
    SlotMetrics metrics_;
    std::optional<double> lastNumber_;
    QElapsedTimer sampleClock_;
    qsizetype valuesBeforeTick_ = 0;
    SharedConnection &connection_;
    // The steady pace; the window's tmSample, restarted after each sample, would drift.
    QTimer cadence_;
    // The first tick, on the whole second nearest an interval from the start.
    QTimer onTheSecond_;
    // A slot whose statement failed takes no sample before this.
    QDeadlineTimer pausedUntil_;
    RetryPause retry_;
    Phase phase_ = Phase::Starting;
    bool failedSinceSample_ = false;
    QString lastFailure_;
    bool writeFailing_ = false;
    // A labelled slot's series; none for a plain slot (a pointer: most slots are plain).
    std::unique_ptr<SlotSeries> series_;
    QString seriesError_; // the last told, until the rows fit again
};
