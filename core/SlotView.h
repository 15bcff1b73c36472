#pragma once

#include <QString>

class StatusPanels;
class TextTable;

// A slot's controls as they stand when an action reads them: settings are never copied ahead.
struct SlotSettings {
    QString interval;       // edInterval
    bool getRaw = false;    // cbRawData
    bool withTime = false;  // cbTime
    bool sameConn = true;   // cbSameConn
    bool autoSave = false;  // cbAutoSave
    QString valueName;      // edValueName
    QString separator;      // edSeparator
};

// Where a slot's run came to a halt.
enum class SlotFailure {
    Login,  // the login or the process id query failed
    Sample, // the server or the driver refused the sample (or the chart a line): their message
    Local,  // an exception here, taking the answer in or writing a file
};

// What a slot's work shows in the slot's pane. The window's slot implements it with widgets;
// sampling and the data files know only this. Sampling tells what happened to the slot through
// the events below; the window turns them into its status texts (SlotStatusView), the recorder
// into its log, retries and figures.
class SlotView {
public:
    virtual ~SlotView() = default;

    virtual SlotSettings settings() const = 0;
    // The slot's status bar (panels in StatusPanelRoles.h), for what the data files report.
    virtual StatusPanels &status() = 0;

    // Run's login to server succeeded; the process id is asked for next.
    virtual void loggedIn(const QString &server) = 0;
    // The slot is connected to server as its process processId; sampling starts.
    virtual void connected(const QString &processId, const QString &server) = 0;
    // Sampling has stopped (the timer is off) for the reason given.
    virtual void failed(SlotFailure where, const QString &reason) = 0;
    // The sample has been out longer than the slot's interval.
    virtual void waitingForServer() = 0;
    // Stop came while Run's login or a sample was out: it is cancelled and its answer will not
    // come.
    virtual void stoppedWhileWaiting() = 0;
    // A sample's rows as the server sent them, before its value is taken from them: the
    // recorder makes a series of each row of a labelled slot.
    virtual void rowsTaken(const TextTable &, const QString &) {}
    // A sample's value was recorded; the chart is drawn next.
    virtual void valueRecorded(const QString &value) = 0;
    // A sample has ended at time (the long time of its time line), with or without a value;
    // the timer runs again.
    virtual void sampleEnded(const QString &time) = 0;

    virtual void setValueName(const QString &name) = 0;
    virtual void setAutoSave(bool ticked) = 0;
    // DrawSlotChart: the newest sample (append) or every sample; false when a line could not
    // be read, which has stopped the slot.
    virtual bool drawChart(bool append) = 0;
    // The chart's title, as a load names what it shows; the chart is redrawn separately.
    virtual void setChartTitle(const QString &title) = 0;
    // Run's login has been sent: the slot counts as running from here, so its style is locked
    // until the login's end; a login that fails gives the style back as it was before Run.
    virtual void loginStarted() = 0;
    // Run has started the slot: marks follow their box and the style is locked.
    virtual void runStarted() = 0;
    // Stop: the style can change again.
    virtual void runStopped() = 0;
    // A raw row was added at grid row `row`; the grid follows it.
    virtual void rawRowAdded(int row) = 0;
};
