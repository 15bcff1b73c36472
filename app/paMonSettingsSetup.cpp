/*
 * Builds the window: the six chart slots first, then the fold bar, control strip, chart columns
 * and custom SQL panel at their design pixel places, then the control bundles, the shared
 * connection and the signal wiring. The order matters: the columns take their panes from the
 * slots, the shared connection needs the main status bar from the chart area, and FormCreate runs
 * last, once everything it touches exists. Slot signals all lead to the window's shared handlers,
 * which tell slots apart by a "Tag" property. The destructor removes the application-wide event
 * filter installed here.
 */
#include "paMonSettings.h"

#include "AppPaths.h"
#include "ConnectionControls.h"
#include "CustomSqlControls.h"
#include "MnemonicPrecedence.h"
#include "QtDialogs.h"
#include "SlotPane.h"
#include "StripLayout.h"
#include "TChart.h"
#include "TFoldPicture.h"
#include "TRadioGroup.h"
#include "TStatusBar.h"
#include "TStringGrid.h"
#include "WidgetEvents.h"
#include "WindowDesign.h"
#include "WindowLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>

// The window's construction: every widget at its design place, and every event wired to its
// handler. The handlers themselves are in paMonSettings.cpp.

namespace {

// Client size the window starts at; its height also seeds the top pane of each chart column.
constexpr QSize designClientSize(827, 610);
// Right column's width at creation; FormCreate then narrows it to three pixels.
constexpr int designRightColumnWidth = 413;
// Starting height of the two lower panes in each column, so only the top slot shows.
constexpr int closedPaneHeight = 3;

// Text boxes set up here never wrap and always show both scroll bars.
void configureMemo(QPlainTextEdit *memo)
{
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

} // namespace

// The scratch list goes into the window state; real dialogs are used unless setDialogs replaces
// them.
TfmMonSettings::TfmMonSettings(QStringList &vScratchList, QWidget *parent)
    : QWidget(parent), state(vScratchList), dialogs_(std::make_unique<QtDialogs>())
{
    setObjectName(QStringLiteral("fmMonSettings"));
    setWindowTitle(WindowDesign::caption);
    // The strips' pixel positions were laid out for an 8-point sans-serif dialog font.
    QFont dialogFont(QStringLiteral("Liberation Sans"));
    dialogFont.setStyleHint(QFont::SansSerif);
    dialogFont.setPixelSize(11);
    setFont(dialogFont);
    // Slot n sits at index n - 1, as slotByTag expects, and is built with its own number.
    for (int n = 1; n <= slotCount; ++n)
        slots_[n - 1] = std::make_unique<TChartSlot>(n);

    // The slots already exist when the chart area is built, since it makes a pane for each of
    // them.
    setupFoldBar();
    setupControlStrip();
    setupChartArea();
    setupCustomSqlPanel();
    // Six "&Time" boxes and six "R&un" buttons share the letters of the control strip's own.
    MnemonicPrecedence::give(bbtSample, this);
    MnemonicPrecedence::give(cbCustom, this);
    // The bundles copy the widget pointers, so they are made only after the setup calls have
    // filled them in.
    connectionControls_ = std::make_unique<ConnectionControls>(ConnectionControls::Widgets{
        edSRV, cbMonTable, meTableDesc, cbMonColumn, meColumnDesc, cbCustom, rgGRP, reSQL, sgTest});
    customSqlControls_ =
        std::make_unique<CustomSqlControls>(CustomSqlControls::Widgets{paCustomSQL, reLoadSQL, edFileName});
    // Fold bar, strip and chart area stack with no gaps, and only the chart area stretches; the
    // custom SQL panel stays out of the layout at its own geometry.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(paHide);
    layout->addWidget(paControls);
    layout->addWidget(paChartsControl, 1);
    resize(designClientSize);
    // Made here because it needs sbStatus, which setupChartArea created.
    dblocal = std::make_unique<SharedConnection>(*sbStatus);
    setupTimers();
    connectConnection();
    connectCustomSql();
    connectLayout();
    connectSampling();
    connectDataFiles();
    // Every event in the application passes this window's filter, which serves the key preview.
    qApp->installEventFilter(this);

    // Runs after all wiring, so the default script, series settings and column sizes land on
    // finished widgets.
    FormCreate();
    // Centres the window on the available area of its screen, when it has one.
    if (const QScreen *desktop = screen())
        move(desktop->availableGeometry().center() - rect().center());
}

TfmMonSettings::~TfmMonSettings()
{
    // Stops the application-wide filter before the window is torn down.
    qApp->removeEventFilter(this);
}

void TfmMonSettings::setupFoldBar()
{
    paHide = new QFrame(this);
    paHide->setObjectName(QStringLiteral("paHide"));
    // paHide is declared as a plain widget, hence the cast to reach QFrame's frame style.
    static_cast<QFrame *>(paHide)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    paHide->setFixedHeight(WindowDesign::foldBarHeight);
    auto *layout = new QVBoxLayout(paHide);
    layout->setContentsMargins(1, 0, 1, 0);
    imUp = new TFoldPicture(TFoldPicture::Direction::Up, paHide);
    imUp->setObjectName(QStringLiteral("imUp"));
    imDown = new TFoldPicture(TFoldPicture::Direction::Down, paHide);
    imDown->setObjectName(QStringLiteral("imDown"));
    // Only the up picture shows at start.
    imDown->hide();
    layout->addWidget(imUp);
    layout->addWidget(imDown);
}

void TfmMonSettings::setupControlStrip()
{
    paControls = new QWidget(this);
    paControls->setObjectName(QStringLiteral("paControls"));
    paControls->setFixedHeight(WindowDesign::controlStripHeight);
    StripLayout strip(paControls, 0);

    strip.label("lbSRV", "Srv:", {7, 12});
    edSRV = strip.comboBox("edSRV", {34, 8, 65, 21});
    strip.label("lbDB", "DB:", {7, 33});
    edDB = strip.edit("edDB", "master", {34, 29, 65, 21});
    strip.label("lbUSR", "Usr:", {7, 53});
    edUsr = strip.edit("edUsr", "sa", {34, 50, 65, 21});
    strip.label("lbPWD", "Pwd:", {6, 75});
    edPassword = strip.edit("edPassword", "", {34, 71, 65, 21});
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    bbtConnect = strip.button("bbtConnect", "&Connect", {6, 95, 94, 21});
    // ODBC starts checked and OLE DB unchecked, the opposite pair that the click handlers keep.
    cbOLEDB = strip.checkBox("cbOLEDB", "OLE DB DSN", false, {7, 119, 97, 17});
    cbODBC = strip.checkBox("cbODBC", "ODBC DSN", true, {7, 137, 93, 17});

    cbMonTable = strip.comboBox("cbMonTable", {106, 8, 149, 21});
    strip.label("lbTbl", "Monitoring Table (Explanation)", {106, 33});
    meTableDesc = new QPlainTextEdit;
    strip.place(meTableDesc, "meTableDesc", {106, 51, 149, 101});
    cbMonColumn = strip.comboBox("cbMonColumn", {262, 8, 149, 21});
    strip.label("lbCol", "Available Column", {262, 33});
    meColumnDesc = new QPlainTextEdit;
    strip.place(meColumnDesc, "meColumnDesc", {261, 51, 149, 101});
    for (QPlainTextEdit *memo : {meTableDesc, meColumnDesc})
        configureMemo(memo);

    cbCustom = strip.checkBox("cbCustom", "&Use Custom SQL", false, {419, 8, 110, 17});
    bbtLoadSQL = strip.button("bbtLoadSQL", "&Load SQL", {533, 6, 89, 21});
    strip.label("lbSQL", "Custom SQL or  Where Filter (Clause)", {419, 33});
    reSQL = new QPlainTextEdit;
    strip.place(reSQL, "reSQL", {416, 51, 206, 101});
    // Tab moves on through the strip; these boxes take no tab characters.
    for (QPlainTextEdit *box : {meTableDesc, meColumnDesc, reSQL})
        box->setTabChangesFocus(true);

    rgGRP = new TRadioGroup({"NA", "AVG", "MAX", "MIN", "CNT", "SUM"}, 3);
    // NA, the first choice, starts selected.
    rgGRP->setItemIndex(0);
    strip.place(rgGRP, "rgGRP", {628, 2, 153, 45});
    bbtSample = strip.button("bbtSample", "&Test", {786, 8, 36, 38});

    sgTest = new TStringGrid;
    sgTest->setOptions(TStringGrid::RowSelect | TStringGrid::ColSizing | TStringGrid::ColMoving
                       | TStringGrid::GridLines);
    strip.place(sgTest, "sgTest", {627, 51, 195, 101});

    // Tab runs through the single-line controls and buttons first, then the three text boxes and
    // the test grid.
    StripLayout::setTabOrder({edSRV, edDB, edUsr, edPassword, bbtConnect, cbOLEDB, cbODBC, cbMonTable,
                              cbMonColumn, cbCustom, bbtLoadSQL, rgGRP, bbtSample, meTableDesc, meColumnDesc, reSQL,
                              sgTest});
}

// Fills one chart column with every second slot from firstSlot: 1 gives slots 1, 3 and 5, and 2
// gives slots 2, 4 and 6.
QWidget *TfmMonSettings::setupChartColumn(const char *columnName, QSplitter *&panes, int firstSlot,
                                          const char *upperSplitter, const char *lowerSplitter)
{
    auto *column = new QWidget;
    column->setObjectName(QString::fromLatin1(columnName));
    column->setMinimumWidth(0);
    panes = new QSplitter(Qt::Vertical, column);
    panes->setHandleWidth(WindowDesign::splitterWidth);
    // A drag on a handle can't shrink a pane to zero.
    panes->setChildrenCollapsible(false);
    for (int n = firstSlot; n <= slotCount; n += 2) {
        TChartSlot &slot = *slots_[n - 1];
        buildSlotPane(slot, panes);
        panes->addWidget(slot.pane);
        // Only the top pane takes extra height when the column grows.
        panes->setStretchFactor(panes->count() - 1, n == firstSlot ? 1 : 0);
    }
    // Handle 0 of a splitter is never shown; handles 1 and 2 sit between the three panes.
    panes->handle(1)->setObjectName(QString::fromLatin1(upperSplitter));
    panes->handle(2)->setObjectName(QString::fromLatin1(lowerSplitter));
    // Splitter sizes are scaled to the space there is, so the top pane takes nearly all the height
    // and the lower two start nearly closed.
    panes->setSizes({designClientSize.height(), closedPaneHeight, closedPaneHeight});
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panes);
    return column;
}

void TfmMonSettings::setupChartArea()
{
    paChartsControl = new QWidget(this);
    paChartsControl->setObjectName(QStringLiteral("paChartsControl"));

    columns = new QSplitter(Qt::Horizontal, paChartsControl);
    columns->setObjectName(QStringLiteral("paChartsColumns"));
    columns->setHandleWidth(WindowDesign::splitterWidth);
    paChartsLeft = setupChartColumn("paChartsLeft", leftPanes, 1, "splitVer1", "splitVer2");
    paChartsRight = setupChartColumn("paChartsRight", rightPanes, 2, "splitVer4", "splitVer5");
    columns->addWidget(paChartsLeft);
    columns->addWidget(paChartsRight);
    // Only the left column stretches with the window.
    columns->setStretchFactor(0, 1);
    columns->setStretchFactor(1, 0);
    columns->handle(1)->setObjectName(QStringLiteral("splitHor"));
    // The left column gets 827 - 413 - the handle width, and the right column gets 413 pixels.
    columns->setSizes(
        {designClientSize.width() - designRightColumnWidth - WindowDesign::splitterWidth, designRightColumnWidth});
    // Splitters show in the active-caption colour.
    for (QSplitter *splitter : {columns, leftPanes, rightPanes}) {
        // Starting at 1 skips handle 0, which is never shown; each visible handle is filled with
        // the palette's highlight colour.
        for (int i = 1; i < splitter->count(); ++i) {
            QSplitterHandle *handle = splitter->handle(i);
            QPalette palette = handle->palette();
            palette.setColor(QPalette::Window, palette.color(QPalette::Highlight));
            handle->setPalette(palette);
            handle->setAutoFillBackground(true);
        }
    }

    // A hidden label inside the left column; a click on it restores the column through
    // paLeftHideClick.
    paLeftHide = new QLabel(QStringLiteral("..."), paChartsLeft);
    paLeftHide->setObjectName(QStringLiteral("paLeftHide"));
    paLeftHide->setAlignment(Qt::AlignCenter);
    paLeftHide->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    paLeftHide->setAutoFillBackground(true);
    paLeftHide->hide();

    sbStatus = new TStatusBar({120, 130, 500, 50}, paChartsControl);
    sbStatus->setObjectName(QStringLiteral("sbStatus"));
    // Tag 0 makes slotOf return nullptr for the main bar, so the double-click handler tests for
    // its pointer first.
    sbStatus->setProperty("Tag", 0);

    auto *layout = new QVBoxLayout(paChartsControl);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(columns, 1);
    layout->addWidget(sbStatus);
}

void TfmMonSettings::setupCustomSqlPanel()
{
    paCustomSQL = new QFrame(this);
    paCustomSQL->setObjectName(QStringLiteral("paCustomSQL"));
    paCustomSQL->setFrameStyle(QFrame::Panel | QFrame::Raised);
    paCustomSQL->setAutoFillBackground(true);
    // Created after the other children, the panel floats over the window's top left corner, hidden
    // until Load SQL shows it.
    paCustomSQL->setGeometry(3, 3, 409, 431);
    StripLayout panel(paCustomSQL, 0);
    reLoadSQL = new QPlainTextEdit;
    configureMemo(reLoadSQL);
    panel.place(reLoadSQL, "reLoadSQL", {5, 6, 398, 389});
    btLoadSQL = panel.button("btLoadSQL", "Load", {6, 400, 75, 25});
    bbtSaveSQL = panel.button("bbtSaveSQL", "Save", {82, 400, 75, 25});
    // The file name box starts with the default script's path.
    edFileName = panel.edit("edFileName", AppPaths::defaultScriptFile(), {163, 402, 238, 21});
    paCustomSQL->hide();
}

void TfmMonSettings::setupTimers()
{
    // Ticks once a second, driving the clock, the stop-file check and the slot tints.
    tmExit.setInterval(1000);
    connect(&tmExit, &QTimer::timeout, this, &TfmMonSettings::tmExitTimer);
    tmExit.start();
}

void TfmMonSettings::connectCustomSql()
{
    connect(bbtLoadSQL, &QPushButton::clicked, this, &TfmMonSettings::bbtLoadSQLClick);
    connect(btLoadSQL, &QPushButton::clicked, this, &TfmMonSettings::btLoadSQLClick);
    connect(bbtSaveSQL, &QPushButton::clicked, this, &TfmMonSettings::bbtSaveSQLClick);
}

ChartArea TfmMonSettings::chartArea() const
{
    return {columns, paChartsLeft, paChartsRight, leftPanes, rightPanes, paLeftHide};
}

void TfmMonSettings::connectLayout()
{
    WindowLayout::setupSplitters(chartArea());
    // The main status bar spans the window, so its resizes are the window's, with the layout done.
    connect(sbStatus, &TStatusBar::resized, this, &TfmMonSettings::FormResize);
    connect(sbStatus, &TStatusBar::doubleClicked, this, &TfmMonSettings::sbStatus1DblClick);
    for (TFoldPicture *picture : {imUp, imDown})
        connect(picture, &TFoldPicture::clicked, this, &TfmMonSettings::imDownClick);
    connect(WidgetEvents::of(paChartsLeft), &WidgetEvents::resized, this, &TfmMonSettings::paChartsLeftResize);
    connect(WidgetEvents::of(paLeftHide), &WidgetEvents::clicked, this, &TfmMonSettings::paLeftHideClick);
    // Each slot's fold pictures and status bar share the window's handlers, which find the slot by
    // the sender's Tag.
    for (const auto &slot : slots_) {
        for (TFoldPicture *picture : {slot->imUp, slot->imDown})
            connect(picture, &TFoldPicture::clicked, this, &TfmMonSettings::imDown1Click);
        connect(slot->sbStatus, &TStatusBar::resized, this, &TfmMonSettings::sbStatus1Resize);
        connect(slot->sbStatus, &TStatusBar::doubleClicked, this, &TfmMonSettings::sbStatus1DblClick);
    }
}

void TfmMonSettings::connectSampling()
{
    // All six slots' controls connect to the same handlers, and slotOf tells the slots apart.
    for (const auto &owned : slots_) {
        TChartSlot *slot = owned.get();
        connect(slot->bbtStartSampling, &QPushButton::clicked, this, &TfmMonSettings::bbtStartSampling1Click);
        connect(slot->bbtStopSampling, &QPushButton::clicked, this, &TfmMonSettings::bbtStopSampling1Click);
        connect(slot->bbtShowSQL, &QPushButton::clicked, this, &TfmMonSettings::bbtShowSQL1Click);
        connect(slot->bbtUpdateSQL, &QPushButton::clicked, this, &TfmMonSettings::bbtUpdateSQL1Click);
        // Tagged here rather than with the slot: a dynamic property costs half a kilobyte a
        // slot, and only the window's handlers ask a timer for its slot.
        for (QTimer *timer : {&slot->tmSample, &slot->tmWait})
            timer->setProperty("Tag", slot->number());
        connect(&slot->tmSample, &QTimer::timeout, this, &TfmMonSettings::tmSample1Timer);
        connect(&slot->tmWait, &QTimer::timeout, this, &TfmMonSettings::tmWait1Timer);
        connect(slot->cbStyle, &QComboBox::currentIndexChanged, this, &TfmMonSettings::cbStyle1Change);
        connect(slot->cbMarks, &QCheckBox::clicked, this, &TfmMonSettings::cbMarks1Click);
        // The swatch's clicks come from its event object, so that object is the sender and carries
        // the slot's Tag.
        WidgetEvents *swatch = WidgetEvents::of(slot->paColor);
        swatch->setProperty("Tag", slot->number());
        connect(swatch, &WidgetEvents::clicked, this, &TfmMonSettings::paColor1Click);
        connect(slot->bbtClear, &QPushButton::clicked, this, &TfmMonSettings::bbtClear1Click);
        connect(slot->cbRawData, &QCheckBox::clicked, this, &TfmMonSettings::cbRawData1Click);
        connect(slot->chrtStatistics, &TChart::doubleClicked, this, &TfmMonSettings::chrtStatistics1DblClick);
        connect(slot->sgRawData, &TStringGrid::dblClick, this, &TfmMonSettings::sgRawData1DblClick);
        connect(slot->bbtClearRawData, &QPushButton::clicked, this, &TfmMonSettings::bbtClearRawData1Click);
        connect(slot->sgRawData, &TStringGrid::selectCell, this, &TfmMonSettings::sgRawData1SelectCell);
    }
}

void TfmMonSettings::setOuterWidth(int width)
{
    // The frame is known only once the window exists on the windowing system.
    winId();
    // For example, an outer width of 843 with a frame difference of 8 pixels gives a client width
    // of 835; the height is kept.
    const int frameWidth = frameGeometry().width() - geometry().width();
    resize(width - frameWidth, height());
}

void TfmMonSettings::connectDataFiles()
{
    for (const auto &slot : slots_) {
        connect(slot->bbtExport, &QPushButton::clicked, this, &TfmMonSettings::bbtExport1Click);
        connect(slot->bbtExportRawData, &QPushButton::clicked, this, &TfmMonSettings::bbtExportRawData1Click);
        connect(slot->cbAutoSave, &QCheckBox::clicked, this, &TfmMonSettings::cbAutoSave1Click);
        connect(slot->bbtLoad, &QPushButton::clicked, this, &TfmMonSettings::bbtLoadClick);
    }
    // Ticks count from window creation, whenever a box is ticked.
    tmSave.setInterval(300000);
    // 300000 ms is five minutes; each tick offers every slot to auto save.
    connect(&tmSave, &QTimer::timeout, this, &TfmMonSettings::tmSaveTimer);
    tmSave.start();
}

void TfmMonSettings::connectConnection()
{
    // Typed names are taken exactly as typed: a completer would finish a partial table name.
    for (QComboBox *box : {edSRV, cbMonTable, cbMonColumn})
        box->setCompleter(nullptr);
    // toggled also fires on setChecked, so a change to either box reaches the other box's handler.
    connect(cbOLEDB, &QCheckBox::toggled, this, &TfmMonSettings::cbOLEDBClick);
    connect(cbODBC, &QCheckBox::toggled, this, &TfmMonSettings::cbODBCClick);
    connect(bbtConnect, &QPushButton::clicked, this, &TfmMonSettings::bbtConnectClick);
    connect(cbMonTable, &QComboBox::editTextChanged, this, &TfmMonSettings::cbMonTableChange);
    // A new server name runs the table-change handler as well.
    connect(edSRV, &QComboBox::editTextChanged, this, &TfmMonSettings::cbMonTableChange);
    connect(cbMonColumn, &QComboBox::editTextChanged, this, &TfmMonSettings::cbMonColumnChange);
    connect(bbtSample, &QPushButton::clicked, this, &TfmMonSettings::bbtSampleClick);
}
