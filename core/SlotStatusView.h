#pragma once

#include "SlotView.h"

// A slot view that shows what happens to its slot as the texts of its status panels: the one
// place that writes (and knows) the slot's status texts. The window's slot is one.
class SlotStatusView : public SlotView {
public:
    // What the sampling panel says when sampling stopped for reason; other stops (a line the
    // chart cannot read, a save that failed) say it the same way.
    static QString failureText(SlotFailure where, const QString &reason);

    void loggedIn(const QString &server) override;
    void connected(const QString &processId, const QString &server) override;
    void failed(SlotFailure where, const QString &reason) override;
    void waitingForServer() override;
    void stoppedWhileWaiting() override;
    void valueRecorded(const QString &value) override;
    void sampleEnded(const QString &time) override;

private:
    // What the sampling panel said before "Waiting for the server..." covered it.
    QString covered_;
};
