#pragma once

#include <QString>

// The recorder's log: one line on standard error for each change of state, never one a sample.
namespace RecorderLog {

// The text on one line, as a log line must be: line ends become blanks.
QString oneLine(QString text);
// "<local time> <text>", the time in ISO form for whoever reads the log without a journal.
void write(const QString &text);
// A slot's line: "<time> [<slot>] <text>".
void write(const QString &slot, const QString &text);
// As write(slot, text), but the same text for other slots within a quarter of a second joins it
// on one line, "[a] [b] <text>": the slots of one connection get their answers together, and a
// server that stalls or comes back is one line, not one a slot. Any other line writes it first.
void writeTogether(const QString &slot, const QString &text);

} // namespace RecorderLog
