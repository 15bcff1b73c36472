/*
 * Builds a sample statement on a monitoring table and runs it as Test on the shared connection's
 * worker. TestSampleQuery may compose the statement into the SQL box, empties the grid and sends a
 * Test request. readResult runs on the worker's thread, and the answer, back on the window's
 * thread, fills the grid and puts any error in the message panel.
 */
#include "SampleQuery.h"

#include "ConnectionView.h"
#include "SharedConnection.h"
#include "StatusPanelRoles.h"
#include "StatusPanels.h"
#include "TQuery.h"
#include "TextTable.h"
#include "TWindowState.h"

namespace {

// Index 0 or any unknown index leaves the bare column; 2 with "cpu" gives "cpu=max(cpu)", and 4
// counts all rows under the column's name.
QString selectExpression(int aggregateIndex, const QString &column)
{
    switch (aggregateIndex) {
    case 1:
        return column + QStringLiteral("=avg(") + column + u')';
    case 2:
        return column + QStringLiteral("=max(") + column + u')';
    case 3:
        return column + QStringLiteral("=min(") + column + u')';
    case 4:
        return column + QStringLiteral("=count(*)");
    case 5:
        return column + QStringLiteral("=sum(") + column + u')';
    default:
        return column;
    }
}

// A result as Test shows it, and whether the statement ran at all.
struct TestResult {
    bool opened = false;
    TextTable rows;
};

// opened is set only once open() has returned, so a failing open shows nothing while a failing
// read keeps the rows read before it.
void readResult(TQuery &query, const QString &statement, TestResult &result)
{
    query.setStatement({statement});
    query.open();
    result.opened = true;
    query.readRows(result.rows);
    query.close();
}

// The rows read before a failure stay in the grid.
void showResult(const TextTable &result, ConnectionView &controls, QStringList &names)
{
    names = result.names();
    controls.setTestNames(names);
    controls.appendTestRows(result);
    names.clear();
}

} // namespace

QString ComposeSampleQuery(int aggregateIndex, const QString &column, const QString &table, const QString &filter)
{
    // Blanks around column and table are trimmed and the filter is appended as it is: (1, " io ",
    // "monProcess", "where a=1") gives "select io=avg(io) from master..monProcess where a=1".
    return QStringLiteral("select ") + selectExpression(aggregateIndex, column.trimmed())
           + QStringLiteral(" from master..") + table.trimmed() + u' ' + filter;
}

void TestSampleQuery(ConnectionView &controls, SharedConnection &dblocal, TWindowContext context)
{
    // A link lost since Connect is no reason to do nothing: the statement logs in again. While
    // a Connect is out, Test waits for it like a second Test would: the panel says so.
    if ((!dblocal.connected() && !dblocal.worker().lostLink()) || dblocal.pending(SharedConnection::Kind::Test)
        || dblocal.pending(SharedConnection::Kind::Connect))
        return;
    context.state.bAbort = false;
    context.sbStatus.setPanelText(WindowPanel::message, QString());
    using Box = ConnectionView::Box;
    // The SQL box's current text becomes the filter; ticking custom SQL afterwards keeps a second
    // Test from composing around the statement already composed.
    if (!controls.customSql() && controls.chosen(Box::Table) && controls.chosen(Box::Column)) {
        controls.setSql(ComposeSampleQuery(controls.aggregateIndex(), controls.text(Box::Column),
                                           controls.text(Box::Table), controls.sql()));
        controls.tickCustomSql();
    }
    controls.clearTestGrid();
    const QString statement = controls.sql();
    dblocal.request<TestResult>(
        SharedConnection::Kind::Test, ConnectionWorker::Deadline::Query,
        [statement](TConnection &, TQuery &query, TestResult &result) { readResult(query, statement, result); },
        [&controls, context](const ConnectionWorker::Reply<TestResult> &reply) {
            if (reply.value.opened)
                showResult(reply.value.rows, controls, context.state.vScratchList);
            if (!reply.ok())
                context.sbStatus.setPanelText(WindowPanel::message,
                                              QStringLiteral("Exception in Test SQL...") + reply.error);
        });
}
