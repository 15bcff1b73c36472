/*
 * Starts and stops a slot's sampling. run checks the statement, then either starts the timer on
 * the connection the slot already has or logs in on the slot's worker. The login's answer asks for
 * the process id, and only that answer starts the timer. Every failure on this path stops sampling
 * and is reported as a login failure. The reply callbacks hold the slot and the view by reference.
 */
#include "RunControl.h"

#include "ServerSteps.h"
#include "SlotState.h"
#include "SlotView.h"
#include "StatusPanelRoles.h"
#include "StatusPanels.h"
#include "TConnection.h"
#include "TQuery.h"
#include "TWindowState.h"
#include "TextTrim.h"

namespace {

using Deadline = ConnectionWorker::Deadline;

// QTimer::start on a running timer restarts its interval, so a Run on a slot that is already
// sampling leaves the next tick where it is.
void start(SlotState &slot, SlotView &view)
{
    view.runStarted();
    if (!slot.tmSample.isActive())
        slot.tmSample.start();
}

void fail(SlotState &slot, SlotView &view, const QString &error)
{
    slot.stopSampling();
    view.failed(SlotFailure::Login, error);
}

void readProcessId(SlotState &slot, SlotView &view, const QString &serverName)
{
    slot.outstanding = slot.dbLocal.request<QString>(
        Deadline::Query,
        [](TConnection &, TQuery &query, QString &spid) { spid = ServerSteps::processId(query); },
        [&slot, &view, serverName](const ConnectionWorker::Reply<QString> &reply) {
            if (!reply.ok())
                return fail(slot, view, reply.error);
            view.connected(reply.value, serverName);
            start(slot, view);
        });
}

void openConnection(SlotState &slot, SlotView &view, const QString &connectionString, const QString &serverName)
{
    // A login must not queue behind a call the driver may never return from.
    if (slot.dbLocal.busy())
        slot.dbLocal.startAfresh();
    view.loginStarted();
    // The login runs under the login deadline, not the query deadline that the process id and the
    // samples use.
    slot.outstanding = slot.dbLocal.request<bool>(
        Deadline::Login,
        [connectionString](TConnection &connection, TQuery &query, bool &) {
            ServerSteps::login(connection, query, connectionString);
        },
        [&slot, &view, serverName](const ConnectionWorker::Reply<bool> &reply) {
            if (!reply.ok())
                return fail(slot, view, reply.error);
            view.loggedIn(serverName);
            readProcessId(slot, view, serverName);
        });
}

} // namespace

namespace RunControl {

void run(SlotState &slot, SlotView &view, TWindowState &state, StatusPanels &sbStatus, const QString &reSQL,
         const QString &connectionString, const QString &serverName)
{
    sbStatus.setPanelText(WindowPanel::message, QString());
    // takeRows checks this flag before each row, so an abort left over from before would cut the
    // new run's samples short.
    state.bAbort = false;
    // A blank statement falls back to reSQL; if both are blank, Run stops here with the message
    // cleared and nothing started.
    if (trimBlanksAndControls(slot.vSQL).isEmpty())
        slot.vSQL = reSQL;
    if (trimBlanksAndControls(slot.vSQL).isEmpty())
        return;
    slot.roundTripSummary.restart();
    const bool sameConn = view.settings().sameConn;
    if (slot.waiting()) {
        if (sameConn) {
            // The login or sample out is on the connection this Run would use: its answer
            // starts the timer, and a sample's answer finds the slot started already.
            if (slot.dbLocal.connected())
                view.runStarted();
            return;
        }
        // A new connection is wanted now, not after the answer out.
        slot.stopSampling();
    }
    if (!sameConn || !slot.dbLocal.connected())
        openConnection(slot, view, connectionString, trimBlanksAndControls(serverName));
    else
        start(slot, view);
}

void stop(SlotState &slot, SlotView &view)
{
    // Read before stopSampling, so the view gets the extra notice only when a request was out at
    // the moment of Stop.
    const bool waiting = slot.waiting();
    slot.stopSampling();
    if (waiting)
        view.stoppedWhileWaiting();
    view.runStopped();
}

QString showSQL(const SlotState &slot)
{
    return slot.vSQL;
}

void updateSQL(SlotState &slot, const QString &reSQL)
{
    slot.vSQL = reSQL;
}

} // namespace RunControl
