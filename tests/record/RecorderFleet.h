#pragma once

#include "RecorderProcess.h"

#include <QByteArray>
#include <QString>

// What the tests of a recorder sampling several slots per server share: sections, waits, and
// what the recorder holds at a server, read from outside it.
namespace RecorderFleet {

// A slot on the data source, every second, into <name>.csv.
QString section(const QString &name, const QString &dsn, const QString &statement, const QString &more = {});
// Waits until the file holds more data lines than `than` (at most 15 s); a stop right after a
// new line comes with no sample out, so every sample the server answered is in the file.
[[nodiscard]] bool waitForLines(RecorderProcess &recorder, const QString &file, qsizetype than);
// Log lines that hold the text and name the slot, alone or among others ("[a] [b] text").
qsizetype linesNaming(RecorderProcess &recorder, const QString &slot, const QString &text);
// Established TCP connections to the local port, as the kernel lists them (/proc/net/tcp).
int connectionsTo(quint16 port);
// GET /metrics of a recorder started with --listen 127.0.0.1:0; empty until it serves.
QByteArray scrape(RecorderProcess &recorder);
// The counter's value for the slot in the text, or -1 when it has none.
double counter(const QByteArray &metrics, const QByteArray &family, const QString &slot);

} // namespace RecorderFleet
