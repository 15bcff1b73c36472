/*
 * Connects the shared connection to a server as a chain of worker requests: login, then the server
 * process id, then a probe of the server type, then the monitoring catalogue's table list. Each
 * reply starts the next step only on success, and it carries a copy of the Connecting object, so
 * the chain outlives the call that began it. Any failure shows the stopped message and an error
 * box, and the chain ends there. On the way, the chain fills the status bar panels, sets bSybase
 * and adds the server to the remembered list.
 */
#include "ConnectToServer.h"

#include "AppPaths.h"
#include "ConnectionView.h"
#include "ServerList.h"
#include "ServerSteps.h"
#include "SharedConnection.h"
#include "StatusPanelRoles.h"
#include "StatusPanels.h"
#include "TConnection.h"
#include "TDialogs.h"
#include "TQuery.h"
#include "TWindowState.h"

namespace {

using Deadline = ConnectionWorker::Deadline;
using Kind = SharedConnection::Kind;

// The box's list is reloaded from the file only when remember returns true; scratch is working
// storage handed through to it.
void rememberServer(ConnectionView &controls, const QString &server, QStringList &scratch)
{
    const QString fileName = AppPaths::serverListFile();
    // The list is a convenience: a locked or read-only file must not stop the Connect.
    try {
        if (ServerList::remember(fileName, server, scratch))
            controls.setServerList(ServerList::load(fileName));
    } catch (const std::exception &) {
    }
}

// The steps after the login, one request each.
class Connecting {
public:
    Connecting(ConnectionView &controls, SharedConnection &dblocal, MonitoringCatalogue catalogue,
               TWindowContext context, QString server)
        : controls_(controls), dblocal_(dblocal), catalogue_(std::move(catalogue)), context_(context),
          server_(std::move(server))
    {
    }

    void login(const QString &connectionString) const
    {
        // The work lambda runs against the worker's connection and query; the reply lambda holds a
        // copy of this step object.
        dblocal_.request<bool>(
            Kind::Connect, Deadline::Login,
            [connectionString](TConnection &connection, TQuery &query, bool &) {
                ServerSteps::login(connection, query, connectionString);
            },
            [step = *this](const ConnectionWorker::Reply<bool> &reply) {
                // A failed login leaves the connection closed: Test and the catalogue must not
                // run on the server before.
                if (!reply.ok()) {
                    step.dblocal_.worker().close();
                    return step.fail(reply.error);
                }
                // The connection panel changes only after a login that succeeded.
                step.context_.sbStatus.setPanelText(WindowPanel::connection,
                                                    QStringLiteral("Connected to ") + step.server_);
                step.readProcessId();
            });
    }

private:
    void readProcessId() const
    {
        dblocal_.request<QString>(
            Kind::Connect, Deadline::Query,
            [](TConnection &, TQuery &query, QString &spid) { spid = ServerSteps::processId(query); },
            [step = *this](const ConnectionWorker::Reply<QString> &reply) {
                if (!reply.ok())
                    return step.fail(reply.error);
                // The process id read by ServerSteps shows as "S: id@server" in the process panel.
                step.context_.sbStatus.setPanelText(WindowPanel::process,
                                                    QStringLiteral("S: ") + reply.value + u'@' + step.server_);
                step.probeVersion();
            });
    }

    // Only ASE knows @@version_number; SQL Server refuses it.
    void probeVersion() const
    {
        dblocal_.request<bool>(
            Kind::Connect, Deadline::Query,
            [](TConnection &, TQuery &query, bool &sybase) {
                query.setStatement({QStringLiteral("select @@version_number VERS")});
                // Any exception from the statement is caught here, so a refusal counts as the
                // answer "not ASE" rather than a failed step.
                try {
                    query.execSQL();
                    sybase = true;
                } catch (const std::exception &) {
                    sybase = false;
                }
                query.close();
            },
            [step = *this](const ConnectionWorker::Reply<bool> &reply) {
                if (!reply.ok())
                    return step.fail(reply.error);
                // bSybase decides the dialect of every later catalogue statement.
                step.context_.state.bSybase = reply.value;
                step.context_.sbStatus.setPanelText(WindowPanel::serverType,
                                                    reply.value ? QStringLiteral("SYBASE") : QString());
                MonitoringCatalogue catalogue = step.catalogue_;
                // The table and column boxes are emptied before the server is remembered and the
                // table list is asked for.
                catalogue.emptyBoxes();
                rememberServer(step.controls_, step.server_, step.context_.state.vScratchList);
                catalogue.GetMonTables();
            });
    }

    // Each step reports through here, under the GetMonTables heading whichever step failed.
    void fail(const QString &error) const
    {
        context_.sbStatus.setPanelText(WindowPanel::message, QStringLiteral("Sampling Stopped Due to Exception..."));
        context_.dialogs.showError(context_.owner, QStringLiteral("Exception in GetMonTables\n") + error);
    }

    ConnectionView &controls_;
    SharedConnection &dblocal_;
    MonitoringCatalogue catalogue_;
    TWindowContext context_;
    QString server_;
};

} // namespace

void ConnectToServer(const QString &connectionString, ConnectionView &controls, SharedConnection &dblocal,
                     MonitoringCatalogue catalogue, TWindowContext context)
{
    // While a Connect is pending, a second Connect does nothing.
    if (dblocal.pending(Kind::Connect))
        return;
    context.sbStatus.setPanelText(WindowPanel::message, QString());
    // Clears an abort left by an earlier Escape.
    context.state.bAbort = false;
    // A new login must not queue behind a call the driver may never return from.
    if (dblocal.worker().busy())
        dblocal.worker().startAfresh();
    // The server name is trimmed before it is shown and remembered; the connection string goes to
    // the login as given.
    Connecting(controls, dblocal, std::move(catalogue), context, controls.server().trimmed()).login(connectionString);
}
