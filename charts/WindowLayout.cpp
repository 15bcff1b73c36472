/*
 * Sets window geometry from widget sizes: splitter drag rules, status bar panel widths, folding
 * control strips and collapsing the left chart column behind its hide panel. A fold swaps the
 * strip's up and down pictures, fixes the strip height and flushes events so the new layout shows
 * at once. Restoring the left column resizes the column splitter and then runs the collapse check
 * again, so the hide panel follows the new width.
 */
#include "WindowLayout.h"

#include "SplitterDrag.h"
#include "StatusPanelRoles.h"
#include "TChartSlot.h"
#include "TDialogs.h"
#include "TFoldPicture.h"
#include "TStatusBar.h"
#include "WindowDesign.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSplitter>

namespace {

// Room kept for the fixed panels: a bar 500 wide gives the message panel 172, one 300 wide gives
// it 5.
constexpr int fixedPanelsWidth = 328;
constexpr int narrowMessagePanel = 5;
constexpr int foldedHeight = 1;
constexpr int collapseBelowWidth = 40;
constexpr int collapsedPaneHeight = 2;

// Of each pair of fold pictures exactly one shows: the way its strip will go next.
void swapPictures(QWidget &hide, QWidget &show)
{
    hide.hide();
    show.show();
}

} // namespace

namespace WindowLayout {

void setupSplitters(const ChartArea &area)
{
    // Each SplitterDrag is parented to its splitter; only the column splitter snaps, so the left
    // column can be dragged to 0.
    new SplitterDrag(area.columns, columnMinimumSize, true);
    for (QSplitter *panes : {area.leftPanes, area.rightPanes})
        new SplitterDrag(panes, paneMinimumSize, false);
    // With opaque resize off, drags show a rubber band and the sizes change on release.
    for (QSplitter *splitter : {area.columns, area.leftPanes, area.rightPanes})
        splitter->setOpaqueResize(false);
}

void fitMessagePanel(TStatusBar &sbStatus)
{
    const int width = sbStatus.width();
    sbStatus.setPanelWidth(WindowPanel::message,
                           width > fixedPanelsWidth ? width - fixedPanelsWidth : narrowMessagePanel);
}

void foldControlStrip(QWidget &imUp, QWidget &imDown, QWidget &paControls, TStatusBar &sbStatus)
{
    // For the top strip a shown imUp means the strip is open, so this folds it.
    if (!imUp.isHidden()) {
        swapPictures(imUp, imDown);
        paControls.setFixedHeight(foldedHeight);
    } else {
        swapPictures(imDown, imUp);
        paControls.setFixedHeight(WindowDesign::controlStripHeight);
    }
    fitMessagePanel(sbStatus);
    // The new layout is drawn before the click's handler returns.
    QCoreApplication::processEvents();
}

void foldSlotStrip(TChartSlot &slot)
{
    // For a slot strip a shown imUp means the strip is folded, so this opens it: the reverse of
    // the top strip.
    if (!slot.imUp->isHidden()) {
        swapPictures(*slot.imUp, *slot.imDown);
        slot.paControls->setFixedHeight(WindowDesign::slotStripHeight);
    } else {
        swapPictures(*slot.imDown, *slot.imUp);
        slot.paControls->setFixedHeight(foldedHeight);
    }
    QCoreApplication::processEvents();
}

void collapseLeftColumn(const ChartArea &area)
{
    QWidget &column = *area.paChartsLeft;
    // At 40 pixels or wider the column shows its panes and the hide panel goes away.
    if (column.width() >= collapseBelowWidth) {
        area.paLeftHide->hide();
        return;
    }
    QSplitter &panes = *area.leftPanes;
    QList<int> sizes = panes.sizes();
    int docked = 0;
    // Each pane after the first shrinks to 2 and gives the rest to the first: sizes 100, 50, 30
    // become 176, 2, 2, and docked adds 2 plus one handle width per pane.
    for (int i = 1; i < sizes.size(); ++i) {
        sizes[0] += sizes[i] - collapsedPaneHeight;
        sizes[i] = collapsedPaneHeight;
        docked += collapsedPaneHeight + panes.handleWidth();
    }
    panes.setSizes(sizes);
    // The column may not have laid out its splitter yet, so the panel is placed from the column's size.
    area.paLeftHide->setGeometry(0, 0, column.width(), std::max(0, column.height() - docked));
    area.paLeftHide->raise();
    area.paLeftHide->show();
}

void restoreLeftColumn(const ChartArea &area, int outerWidth)
{
    const QList<int> sizes = area.columns->sizes();
    const int total = sizes[0] + sizes[1];
    // Only the first two column sizes count: a total of 600 and an outer width of 1000 give left
    // 500 and right 100.
    const int left = std::min(total, halfToEven(outerWidth));
    area.columns->setSizes({left, total - left});
    collapseLeftColumn(area);
}

void divideSlotStatusBar(TStatusBar &bar)
{
    // Integer fifths: a bar 103 wide gives 20, 60 and 20, and the 3 left over go to no panel.
    const int fifth = bar.width() / 5;
    bar.setPanelWidth(SlotPanel::process, fifth);
    bar.setPanelWidth(SlotPanel::sampling, 3 * fifth);
    bar.setPanelWidth(SlotPanel::lastValue, fifth);
}

void showStatusMessage(const TStatusBar &bar, int panel, TDialogs &dialogs, QWidget *owner)
{
    const QString text = bar.panelText(panel);
    if (!text.isEmpty())
        dialogs.showInformation(owner, text);
}

int halfToEven(int width)
{
    const int half = width / 2;
    // Rounds up only when both the width and its half are odd: 11 gives 6, 9 gives 4, 10 gives 5.
    return width % 2 != 0 && half % 2 != 0 ? half + 1 : half;
}

} // namespace WindowLayout
