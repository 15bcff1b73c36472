#include "SlotStatusView.h"

#include "StatusPanelRoles.h"
#include "StatusPanels.h"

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

void SlotStatusView::waitingForServer()
{
    status().setPanelText(SlotPanel::sampling, QStringLiteral("Waiting for the server..."));
}

void SlotStatusView::valueRecorded(const QString &value)
{
    status().setPanelText(SlotPanel::lastValue, QStringLiteral("L.V: ") + value);
}

void SlotStatusView::sampleEnded(const QString &time)
{
    status().setPanelText(SlotPanel::sampling, QStringLiteral("V.T: ") + time);
}
