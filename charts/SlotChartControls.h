#pragma once

class QWidget;
class TChartSlot;
class TDialogs;

// The slot controls that change its chart.
namespace SlotChartControls {

// cbStyle1Change: choosing one of the five items restyles and redraws the chart; typed text
// that is not an item changes nothing.
void changeStyle(TChartSlot &slot);
// cbMarks1Click: the marks follow the box.
void applyMarks(TChartSlot &slot);
// paColor1Click: dlgColor opens on its own last colour; OK colours the swatch and the series.
void chooseColor(TChartSlot &slot, TDialogs &dialogs, QWidget *owner);
// bbtClear1Click: empties the lists and the chart; a running slot goes on sampling.
void clear(TChartSlot &slot);

} // namespace SlotChartControls
