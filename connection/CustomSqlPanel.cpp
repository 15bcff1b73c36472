/*
 * Loads, shows and saves the custom SQL panel's editor lines, using the file name in the panel's
 * box or one asked for through the dialogs. Load reads line by line and stops when the window's
 * abort flag is set, leaving the lines read so far in the editor. Errors from load or save go to
 * the message panel and an error box.
 */
#include "CustomSqlPanel.h"

#include "AppPaths.h"
#include "CustomSqlView.h"
#include "StatusPanelRoles.h"
#include "StatusPanels.h"
#include "TDialogs.h"
#include "TWindowState.h"
#include "TextFile.h"
#include "TextLineReader.h"

#include <QFile>

namespace {

constexpr int shownHeight = 431;

void report(TWindowContext context, const std::exception &error)
{
    context.sbStatus.setPanelText(WindowPanel::message, QStringLiteral("Sampling Stopped Due to Exception..."));
    // Load and Save report under the same name.
    context.dialogs.showError(context.owner,
                              QStringLiteral("Exception in bbtSaveSQLClick\n") + QString::fromUtf8(error.what()));
}

} // namespace

namespace CustomSqlPanel {

void loadDefaultScript(CustomSqlView &panel)
{
    const QString scriptFile = AppPaths::defaultScriptFile();
    if (!QFile::exists(scriptFile))
        return;
    // Unlike load and save, errors here are not caught and reach the caller.
    panel.setSqlLines(TextFile::read(scriptFile).lines);
    panel.setFileName(scriptFile);
}

void show(CustomSqlView &panel)
{
    panel.showPanel(shownHeight);
}

void load(CustomSqlView &panel, TWindowContext context)
{
    QString fileName = panel.fileName();
    if (fileName.isEmpty())
        fileName = context.dialogs.chooseOpenFile(context.owner);
    if (fileName.isEmpty())
        return;
    panel.setFileName(fileName);

    QStringList lines;
    // Set once the editor has been emptied, so an error after that shows the lines read so far. An
    // error raised while the reader is made leaves the editor as it was.
    bool emptied = false;
    const auto showLines = [&] { panel.setSqlLines(lines); };
    try {
        TextLineReader file(fileName);
        context.sbStatus.setPanelText(WindowPanel::message, QStringLiteral("Loading Custom SQL Statements..."));
        panel.setSqlLines({});
        emptied = true;
        QString line;
        while (file.readLine(line)) {
            // Left over from an Escape pressed before: this action does not reset it.
            if (context.state.bAbort) {
                showLines();
                context.sbStatus.setPanelText(WindowPanel::message, QStringLiteral("Loading File Aborted..."));
                return;
            }
            lines << line;
        }
        showLines();
        context.sbStatus.setPanelText(WindowPanel::message,
                                      QStringLiteral("Loaded Custom SQL Statements to ") + fileName);
    } catch (const std::exception &error) {
        if (emptied)
            showLines();
        report(context, error);
    }
}

void save(const CustomSqlView &panel, TWindowContext context)
{
    QString fileName = panel.fileName();
    // The chosen name is not written back to the box, so the next Save asks again.
    if (fileName.isEmpty())
        fileName = context.dialogs.chooseSaveFile(context.owner);
    if (fileName.isEmpty())
        return;
    try {
        context.sbStatus.setPanelText(WindowPanel::message, QStringLiteral("Saving Custom SQL Statements..."));
        TextFile::write(fileName, panel.sqlLines(), TextEncoding::System);
        context.sbStatus.setPanelText(WindowPanel::message,
                                      QStringLiteral("Saved Custom SQL Statements to ") + fileName);
    } catch (const std::exception &error) {
        report(context, error);
    }
}

} // namespace CustomSqlPanel
