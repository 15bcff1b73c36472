/*
 * Carries out the window's events by handing each one to the subsystem that does the work, passing
 * it the slot, a controls bundle or context(), which gathers the shared state, the main status
 * bar, the dialogs and the window. The handlers shared by all six chart slots find their slot
 * through the sender's "Tag" property, so a sender without a slot tag does nothing. The one-second
 * exit tick keeps the clock, the stop-file check and the running tints current, and the auto-save
 * tick walks every slot. Escape reaches FormKeyPress through the application-wide event filter,
 * and each window activation reloads the server list.
 */
#include "paMonSettings.h"

#include "AppPaths.h"
#include "AutoSave.h"
#include "ConnectToServer.h"
#include "ConnectionControls.h"
#include "CustomSqlControls.h"
#include "CustomSqlPanel.h"
#include "MonitoringCatalogue.h"
#include "PerformanceDataFile.h"
#include "PerformanceDataLoader.h"
#include "RawDataFile.h"
#include "RawGrid.h"
#include "Regional.h"
#include "RunControl.h"
#include "SampleQuery.h"
#include "SampleTimer.h"
#include "ServerList.h"
#include "SlotChartControls.h"
#include "StatusPanelRoles.h"
#include "TApplication.h"
#include "TChart.h"
#include "TDialogs.h"
#include "TFoldPicture.h"
#include "TRadioGroup.h"
#include "TStatusBar.h"
#include "WindowDesign.h"
#include "WindowLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>

namespace {

// Outer width, frame included, that FormCreate gives the window; setOuterWidth subtracts the frame
// to get the client width.
constexpr int designOuterWidth = 843;
// Width FormCreate leaves the right chart column, so the left column takes nearly the whole chart
// area at start.
constexpr int createdRightColumnWidth = 3;
// Background of a running slot's chart and status bar; idle slots go back to the palette's button
// colour on the next exit tick.
const QColor runningTint(221, 233, 240);

} // namespace

void TfmMonSettings::setDialogs(std::unique_ptr<TDialogs> dialogs)
{
    dialogs_ = std::move(dialogs);
}

TWindowContext TfmMonSettings::context()
{
    // dialogs_ is dereferenced here and in several handlers, so setDialogs must never be given a
    // null pointer.
    return {state, *sbStatus, *dialogs_, this};
}

TChartSlot *TfmMonSettings::slotByTag(int tag)
{
    // Tags 1..6 map to indices 0..5: tag 3 gives slots_[2], while tag 0, the main status bar's,
    // gives nullptr.
    return tag >= 1 && tag <= slotCount ? slots_[tag - 1].get() : nullptr;
}

TChartSlot *TfmMonSettings::slotOf(QObject *sender)
{
    // A sender without a "Tag" property reads as 0 through toInt, which slotByTag turns into
    // nullptr.
    return sender ? slotByTag(sender->property("Tag").toInt()) : nullptr;
}

void TfmMonSettings::FormCreate()
{
    // Errors reported by the application reach the status bar through AppException only when the
    // application is a TApplication.
    if (auto *application = qobject_cast<TApplication *>(qApp))
        application->setErrorHandler(
            [this](const QString &message, const QString &typeName) { AppException(message, typeName); });
    // Runs once, from the end of the constructor, after every widget, slot and control bundle
    // exists; the first exception skips the remaining steps.
    try {
        CustomSqlPanel::loadDefaultScript(*customSqlControls_);
        for (const auto &slot : slots_)
            slot->chrtStatistics->setSeriesKind(SeriesKind::FastLine);
        for (const auto &slot : slots_)
            slot->chrtStatistics->setSeriesColor(QColor(255, 0, 0));
        setOuterWidth(designOuterWidth);
        // The left column gets the client width less the splitter handle and the right column's
        // three pixels.
        columns->setSizes({width() - WindowDesign::splitterWidth - createdRightColumnWidth, createdRightColumnWidth});
    } catch (const std::exception &error) {
        // Creation errors go to an error box rather than out of the constructor.
        dialogs_->showError(this, QStringLiteral("Exception in FormCreate\n") + QString::fromUtf8(error.what()));
    }
}

void TfmMonSettings::FormActivate()
{
    // The program's short date format is fixed in Regional as "dd/mm/yyyy" with the system's
    // separator, so activation has only the server list to refresh.
    try {
        // Reloaded on every activation, so edits to the list file show the next time the window is
        // activated.
        connectionControls_->setServerList(ServerList::load(AppPaths::serverListFile()));
    } catch (const std::exception &) {
        // A missing or unreadable list leaves the box's list as it was.
    }
}

void TfmMonSettings::AppException(const QString &message, const QString &typeName)
{
    sbStatus->setPanelText(WindowPanel::message, message + QStringLiteral(" at ") + typeName);
}

void TfmMonSettings::FormKeyPress(QChar key)
{
    // Only Escape acts; it arrives here from the event filter.
    if (key != QChar(27))
        return;
    // An Escape while the custom SQL panel is open only closes the panel; the next one aborts.
    if (paCustomSQL->isVisible()) {
        paCustomSQL->hide();
        return;
    }
    // Sets the shared abort flag, breaks off the shared connection's calls, then handles pending
    // events at once.
    state.bAbort = true;
    dblocal->abandonAll();
    QCoreApplication::processEvents();
}

void TfmMonSettings::tmExitTimer()
{
    try {
        // Runs every second on tmExit; the connection panel shows "T: " followed by the formatted
        // time.
        const QString now = Regional::current().formatTimeLine(QDateTime::currentDateTime());
        sbStatus->setPanelText(WindowPanel::connection, QStringLiteral("T: ") + now);
        // The stop file's path comes from the program's own path; quit ends the event loop, and
        // this tick still finishes the tints below.
        if (QFile::exists(AppPaths::stopFile(QCoreApplication::applicationFilePath())))
            QCoreApplication::quit();
        const QColor buttonFace = palette().color(QPalette::Button);
        for (const auto &slot : slots_) {
            // Every slot is repainted on each tick, so a slot that stops loses its tint within a
            // second.
            const QColor tint = slot->running() ? runningTint : buttonFace;
            slot->chrtStatistics->setBackgroundColor(tint);
            slot->sbStatus->setBackgroundColor(tint);
        }
    } catch (...) {
        // The next tick starts afresh.
    }
}

void TfmMonSettings::bbtLoadSQLClick()
{
    CustomSqlPanel::show(*customSqlControls_);
}

void TfmMonSettings::btLoadSQLClick()
{
    CustomSqlPanel::load(*customSqlControls_, context());
}

void TfmMonSettings::bbtSaveSQLClick()
{
    CustomSqlPanel::save(*customSqlControls_, context());
}

void TfmMonSettings::FormResize()
{
    WindowLayout::fitMessagePanel(*sbStatus);
}

void TfmMonSettings::imDownClick()
{
    WindowLayout::foldControlStrip(*imUp, *imDown, *paControls, *sbStatus);
}

void TfmMonSettings::imDown1Click()
{
    if (TChartSlot *slot = slotOf(sender()))
        WindowLayout::foldSlotStrip(*slot);
}

void TfmMonSettings::paChartsLeftResize()
{
    WindowLayout::collapseLeftColumn(chartArea());
}

void TfmMonSettings::paLeftHideClick()
{
    WindowLayout::restoreLeftColumn(chartArea(), frameGeometry().width());
}

void TfmMonSettings::sbStatus1Resize()
{
    if (TChartSlot *slot = slotOf(sender()))
        WindowLayout::divideSlotStatusBar(*slot->sbStatus);
}

void TfmMonSettings::sbStatus1DblClick()
{
    // Tag 0 is the main status bar with its message panel; a slot's bar has its sampling panel.
    if (sender() == sbStatus)
        WindowLayout::showStatusMessage(*sbStatus, WindowPanel::message, *dialogs_, this);
    else if (TChartSlot *slot = slotOf(sender()))
        WindowLayout::showStatusMessage(*slot->sbStatus, SlotPanel::sampling, *dialogs_, this);
}

void TfmMonSettings::bbtExport1Click()
{
    if (TChartSlot *slot = slotOf(sender()))
        ExportPerformanceData(*slot, *slot, context());
}

void TfmMonSettings::bbtExportRawData1Click()
{
    if (TChartSlot *slot = slotOf(sender()))
        ExportRawData(*slot, *slot, context());
}

void TfmMonSettings::cbAutoSave1Click()
{
    if (TChartSlot *slot = slotOf(sender()))
        ChooseAutoSaveFile(*slot, *slot, context());
}

void TfmMonSettings::tmSaveTimer()
{
    for (const auto &slot : slots_)
        AutoSaveSlot(*slot, *slot, context());
}

void TfmMonSettings::bbtLoadClick()
{
    if (TChartSlot *slot = slotOf(sender()))
        LoadPerformanceData(*slot, *slot, context());
}

bool TfmMonSettings::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QWidget::event(event);
}

bool TfmMonSettings::eventFilter(QObject *watched, QEvent *event)
{
    // Key preview: the window sees each key typed into any of its controls, once, before the
    // control does, and passes it on.
    if (event->type() == QEvent::KeyPress) {
        auto *target = qobject_cast<QWidget *>(watched);
        QWidget *focus = QApplication::focusWidget();
        // The filter sits on the application, so a key its receiver leaves unhandled comes back
        // here for each parent; acting only when the receiver is the focus widget, or the window
        // when nothing has focus, handles the key once.
        if (target && target->window() == this && target == (focus ? focus : this)) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape)
                FormKeyPress(QChar(27));
        }
    }
    // The base filter lets the key go on to its control.
    return QWidget::eventFilter(watched, event);
}

ConnectionSettings TfmMonSettings::connectionSettings() const
{
    return {edSRV->currentText(), edDB->text(), edUsr->text(), edPassword->text(), cbODBC->isChecked()};
}

// A new catalogue is built on each call, around the shared connection, the strip's controls and
// the context.
MonitoringCatalogue TfmMonSettings::catalogue()
{
    return MonitoringCatalogue(*dblocal, *connectionControls_, context());
}

// The two boxes are kept opposite: checking OLE DB unchecks ODBC, whose toggled signal sets OLE DB
// to true again; as it is already true, no further signal fires and the pair stops there.
void TfmMonSettings::cbOLEDBClick()
{
    cbODBC->setChecked(!cbOLEDB->isChecked());
}

void TfmMonSettings::cbODBCClick()
{
    cbOLEDB->setChecked(!cbODBC->isChecked());
}

void TfmMonSettings::bbtConnectClick()
{
    // The connection string comes from the strip as it reads at the moment of the click.
    ConnectToServer(connectionSettings().connectionString(), *connectionControls_, *dblocal, catalogue(), context());
}

void TfmMonSettings::cbMonTableChange()
{
    // Also runs when the server box's text changes.
    catalogue().cbMonTableChange();
}

void TfmMonSettings::cbMonColumnChange()
{
    catalogue().cbMonColumnChange();
}

void TfmMonSettings::bbtSampleClick()
{
    TestSampleQuery(*connectionControls_, *dblocal, context());
}

void TfmMonSettings::bbtStartSampling1Click()
{
    // The slot runs with the query text, connection string and server name as they stand at the
    // click.
    if (TChartSlot *slot = slotOf(sender()))
        RunControl::run(*slot, *slot, state, *sbStatus, reSQL->toPlainText(), connectionSettings().connectionString(),
                        edSRV->currentText());
}

void TfmMonSettings::bbtStopSampling1Click()
{
    if (TChartSlot *slot = slotOf(sender()))
        RunControl::stop(*slot, *slot);
}

void TfmMonSettings::bbtShowSQL1Click()
{
    // The slot's query replaces the SQL box's text, from where Update can send it back.
    if (TChartSlot *slot = slotOf(sender()))
        reSQL->setPlainText(RunControl::showSQL(*slot));
}

void TfmMonSettings::bbtUpdateSQL1Click()
{
    if (TChartSlot *slot = slotOf(sender()))
        RunControl::updateSQL(*slot, reSQL->toPlainText());
}

void TfmMonSettings::tmSample1Timer()
{
    if (TChartSlot *slot = slotOf(sender()))
        SampleTimer::tick(*slot, *slot, state);
}

void TfmMonSettings::tmWait1Timer()
{
    if (TChartSlot *slot = slotOf(sender()))
        SampleTimer::waited(*slot);
}

void TfmMonSettings::cbStyle1Change()
{
    if (TChartSlot *slot = slotOf(sender()))
        SlotChartControls::changeStyle(*slot);
}

void TfmMonSettings::cbMarks1Click()
{
    if (TChartSlot *slot = slotOf(sender()))
        SlotChartControls::applyMarks(*slot);
}

void TfmMonSettings::paColor1Click()
{
    if (TChartSlot *slot = slotOf(sender()))
        SlotChartControls::chooseColor(*slot, *dialogs_, this);
}

void TfmMonSettings::bbtClear1Click()
{
    if (TChartSlot *slot = slotOf(sender()))
        SlotChartControls::clear(*slot);
}

void TfmMonSettings::cbRawData1Click()
{
    if (TChartSlot *slot = slotOf(sender()))
        RawGrid::followGetRaw(*slot);
}

void TfmMonSettings::chrtStatistics1DblClick()
{
    if (TChartSlot *slot = slotOf(sender()))
        RawGrid::toggle(*slot);
}

void TfmMonSettings::sgRawData1DblClick()
{
    if (TChartSlot *slot = slotOf(sender()))
        RawGrid::toggle(*slot);
}

void TfmMonSettings::bbtClearRawData1Click()
{
    if (TChartSlot *slot = slotOf(sender()))
        RawGrid::clearRaw(*slot);
}

// Only the current row is passed on; the column and row given by the signal go unused.
void TfmMonSettings::sgRawData1SelectCell(int, int, int currentRow)
{
    if (TChartSlot *slot = slotOf(sender()))
        RawGrid::showRowIndicator(*slot->sbStatus, currentRow);
}
