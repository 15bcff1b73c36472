/*
 * Turns each event a slot reports into the text of one of its status panels through status(). The
 * sampling panel carries the login, the last sample's time, why sampling stopped and the waiting
 * notice; the process panel shows the server process, and the last-value panel shows the value
 * recorded. waitingForServer() keeps what the notice covers so that stoppedWhileWaiting() can put
 * it back.
 */
#include "SlotStatusView.h"

#include "StatusPanelRoles.h"
#include "StatusPanels.h"

// A Login failure gets a short prefix, and a Sample failure puts the reason on a line of its own.
// Local falls out of the switch, so its prefix runs straight into the reason with no break.
QString SlotStatusView::failureText(SlotFailure where, const QString &reason)
{
    switch (where) {
    case SlotFailure::Login:
        return QStringLiteral("Brrr... ") + reason;
    case SlotFailure::Sample:
        return QStringLiteral("Sampling Stopped...\r\n") + reason;
    case SlotFailure::Local:
        break;
    }
    return QStringLiteral("Sampling Stopped...") + reason;
}

void SlotStatusView::loggedIn(const QString &server)
{
    status().setPanelText(SlotPanel::sampling, QStringLiteral("Connected to ") + server);
}

void SlotStatusView::connected(const QString &processId, const QString &server)
{
    status().setPanelText(SlotPanel::process, QStringLiteral("S: ") + processId + u'@' + server);
}

void SlotStatusView::failed(SlotFailure where, const QString &reason)
{
    status().setPanelText(SlotPanel::sampling, failureText(where, reason));
}

namespace {

const QString waitingNotice = QStringLiteral("Waiting for the server...");

} // namespace

void SlotStatusView::waitingForServer()
{
    const QString shown = status().panelText(SlotPanel::sampling);
    // The covered text is kept only when the notice is not already showing, so a second call
    // during the same wait keeps the text from before the first.
    if (shown != waitingNotice)
        covered_ = shown;
    status().setPanelText(SlotPanel::sampling, waitingNotice);
}

// The covered text comes back only while the notice still shows; a failure or sample time written
// since then stays.
void SlotStatusView::stoppedWhileWaiting()
{
    // Nothing is awaited any more: the panel says again what it said before the wait.
    if (status().panelText(SlotPanel::sampling) == waitingNotice)
        status().setPanelText(SlotPanel::sampling, covered_);
}

void SlotStatusView::valueRecorded(const QString &value)
{
    status().setPanelText(SlotPanel::lastValue, QStringLiteral("L.V: ") + value);
}

void SlotStatusView::sampleEnded(const QString &time)
{
    status().setPanelText(SlotPanel::sampling, QStringLiteral("V.T: ") + time);
}
