#pragma once

// What each status panel shows, so that no writer or reader counts panels by hand.

// A slot's status bar.
namespace SlotPanel {
constexpr int process = 0;   // the slot's server process, "S: <id>@<server>"
constexpr int sampling = 1;  // how sampling fares: connected, the last sample's time, why it stopped
constexpr int lastValue = 2; // the last value recorded
} // namespace SlotPanel

// The window's status bar.
namespace WindowPanel {
constexpr int process = 0;    // the shared connection's server process
constexpr int connection = 1; // the server connected to, then the clock
constexpr int message = 2;    // what the last action reported
constexpr int serverType = 3; // "SYBASE" when the server is one
} // namespace WindowPanel
