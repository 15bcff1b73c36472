/*
 * Fills the table and column boxes from the server's monitoring catalogue and shows the
 * description of the chosen table or column, in the ASE or SQL Server dialect that bSybase picks.
 * Each query is a shared-connection request. Its work lambda fills a Rows result, and its reply
 * lambda holds a copy of this catalogue, updates the boxes and reports any error. Choosing a table
 * first shows its description and then lists its columns; column descriptions are asked for only
 * on ASE.
 */
#include "MonitoringCatalogue.h"

#include "SharedConnection.h"
#include "StatusPanelRoles.h"
#include "StatusPanels.h"
#include "TDialogs.h"
#include "TQuery.h"
#include "TWindowState.h"

namespace {

using Deadline = ConnectionWorker::Deadline;
using Kind = SharedConnection::Kind;

const QString stoppedText = QStringLiteral("Sampling Stopped Due to Exception...");

// A name comes from the server's own catalogue and may hold anything: inside the literal its
// quote character is doubled. ASE takes names in double quotation marks, SQL Server's
// catalogue single ones.
QString quoted(const QString &name, QChar quote)
{
    // With the single quote, O'Brien becomes 'O''Brien'; with the double quote, a"b becomes
    // "a""b".
    QString literal = name;
    literal.replace(quote, QString(2, quote));
    return quote + literal + quote;
}

QString doubleQuoted(const QString &name)
{
    return quoted(name, u'"');
}

QString singleQuoted(const QString &name)
{
    return quoted(name, u'\'');
}

void open(TQuery &query, const QStringList &statement)
{
    query.setStatement(statement);
    query.open();
}

// What a catalogue question got before it ended: whether the statement ran and what was read.
struct Rows {
    // Set as soon as the statement opens, so a failure while reading still hands on the rows read
    // before it.
    bool opened = false;
    QStringList values;
};

} // namespace

MonitoringCatalogue::MonitoringCatalogue(SharedConnection &dblocal, ConnectionView &controls, TWindowContext context)
    : dblocal_(dblocal), controls_(controls), context_(context)
{
}

void MonitoringCatalogue::emptyBoxes() const
{
    for (Box box : {Box::Table, Box::Column})
        controls_.emptyBox(box);
}

void MonitoringCatalogue::report(const QString &panelText, const QString &operation, const QString &error) const
{
    context_.sbStatus.setPanelText(WindowPanel::message, panelText);
    context_.dialogs.showError(context_.owner, QStringLiteral("Exception in ") + operation + u'\n' + error);
}

void MonitoringCatalogue::fillList(const QStringList &statement, Box box, const QString &column,
                                   const QString &panelText, const QString &operation) const
{
    dblocal_.request<Rows>(
        box == Box::Table ? Kind::Tables : Kind::Table, Deadline::Query,
        [statement, column](TConnection &, TQuery &query, Rows &rows) {
            open(query, statement);
            rows.opened = true;
            while (!query.eof()) {
                rows.values.append(query.fieldByName(column));
                query.next();
            }
            query.close();
        },
        [self = *this, box, panelText, operation](const ConnectionWorker::Reply<Rows> &reply) {
            // A statement that opened replaces the box even when the reading failed partway; the
            // error is reported after that.
            if (reply.value.opened)
                self.controls_.setList(box, reply.value.values);
            if (!reply.ok())
                self.report(panelText, operation, reply.error);
        });
}

void MonitoringCatalogue::showFirstDescription(const QStringList &statement, Box box, const QString &operation,
                                               std::function<void()> next) const
{
    dblocal_.request<Rows>(
        box == Box::Table ? Kind::Table : Kind::Column, Deadline::Query,
        [statement](TConnection &, TQuery &query, Rows &rows) {
            open(query, statement);
            rows.opened = true;
            // Only the first row's Description is read; any further rows are ignored.
            if (!query.eof())
                rows.values.append(query.fieldByName(QStringLiteral("Description")));
            query.close();
        },
        [self = *this, box, operation, next = std::move(next)](const ConnectionWorker::Reply<Rows> &reply) {
            // A statement that ran empties the description even without a row.
            if (reply.value.opened)
                self.controls_.setDescription(box, reply.value.values.value(0));
            if (!reply.ok())
                return self.report(stoppedText, operation, reply.error);
            // The next step runs only on success, so a failed table description leaves the column
            // box as it was.
            if (next)
                next();
        });
}

void MonitoringCatalogue::GetMonTables() const
{
    if (context_.state.bSybase)
        fillList({QStringLiteral("select TableName, Indicators&1 \"Ind\", Description"),
                  QStringLiteral("from master..monTables"), QStringLiteral("order by 1")},
                 Box::Table, QStringLiteral("TableName"), QStringLiteral("Exception in GetMonTables..."),
                 QStringLiteral("GetMonTables"));
    else
        fillList({QStringLiteral("select TableName=name , Description=type_desc"), QStringLiteral("from sys.all_objects"),
                  QStringLiteral("where name like 'dm%'"), QStringLiteral("order by 1")},
                 Box::Table, QStringLiteral("TableName"), QStringLiteral("Exception in GetMonTables..."),
                 QStringLiteral("GetMonTables"));
}

void MonitoringCatalogue::cbMonTableChange() const
{
    // Nothing is asked unless the table box reports a chosen entry.
    if (!controls_.chosen(Box::Table))
        return;
    const QString table = controls_.text(Box::Table);
    // The table name is captured now, so the columns are listed for this table even if the box
    // changes before the reply.
    auto columns = [self = *this, table] { self.listColumns(table); };
    if (context_.state.bSybase)
        showFirstDescription({QStringLiteral("select Description"), QStringLiteral("from master..monTables"),
                              QStringLiteral("where TableName = ") + doubleQuoted(table)},
                             Box::Table, QStringLiteral("cbMonTableChange"), columns);
    else
        showFirstDescription({QStringLiteral("select Description=type_desc"), QStringLiteral("from sys.all_objects"),
                              QStringLiteral("where name = ") + singleQuoted(table)},
                             Box::Table, QStringLiteral("cbMonTableChange"), columns);
}

void MonitoringCatalogue::GetMonColumns() const
{
    // Lists columns for the chosen table without asking for its description first.
    if (controls_.chosen(Box::Table))
        listColumns(controls_.text(Box::Table));
}

void MonitoringCatalogue::listColumns(const QString &table) const
{
    // Errors from the column list show the stopped text under the GetMonTables heading.
    if (context_.state.bSybase)
        fillList({QStringLiteral("select ColumnName"), QStringLiteral("from master..monTableColumns"),
                  QStringLiteral("where TableName = ") + doubleQuoted(table), QStringLiteral("order by 1")},
                 Box::Column, QStringLiteral("ColumnName"), stoppedText, QStringLiteral("GetMonTables"));
    else
        fillList({QStringLiteral("select a.name as ColumnName"), QStringLiteral("from sys.all_columns a, sys.all_objects b"),
                  QStringLiteral("where a.object_id = b.object_id"), QStringLiteral("and b.name = ") + singleQuoted(table),
                  QStringLiteral("order by 1")},
                 Box::Column, QStringLiteral("ColumnName"), stoppedText, QStringLiteral("GetMonTables"));
}

void MonitoringCatalogue::cbMonColumnChange() const
{
    // SQL Server has no column description query here, so the column description is left as it
    // was.
    if (!controls_.chosen(Box::Table) || !controls_.chosen(Box::Column) || !context_.state.bSybase)
        return;
    // Failures here are reported under the cbMonTableChange heading, and nothing follows the
    // description.
    showFirstDescription({QStringLiteral("select Description"), QStringLiteral("from master..monTableColumns"),
                          QStringLiteral("where TableName = ") + doubleQuoted(controls_.text(Box::Table)),
                          QStringLiteral("and ColumnName = ") + doubleQuoted(controls_.text(Box::Column))},
                         Box::Column, QStringLiteral("cbMonTableChange"), nullptr);
}
