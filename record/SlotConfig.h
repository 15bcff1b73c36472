#pragma once

#include <QString>
#include <QStringList>

// One section of the recorder's INI file: a slot as the window's controls would set it up.
struct SlotConfig {
    QString name;   // the section's name
    int line = 0;   // where the section starts, for messages
    int number = 0; // 1, 2, ... in file order, the slot's Tag

    QString server;      // as typed in the window's server box
    bool odbcDsn = true; // Provider=ODBC; OLEDB is the ASE OLE DB provider
    QString user;
    QString passwordFile; // the path as read; part of what tells one server from another
    QString password;     // the first line of PasswordFile
    QString database;
    QString statement;
    int intervalSeconds = 0;
    bool delta = false; // the exported value is the change since the sample before
    QString valueName;  // empty: named from the first column, as the window does
    QString dataFile;
    QString rawFile;   // empty: no raw capture
    QString delimiter; // of the raw data file; empty for "^"
    int maxConnections = 1; // at most this many connections for all slots of the server

    bool operator==(const SlotConfig &) const = default;
    // The same slot as far as sampling goes: what it says, wherever it stands in the file.
    bool sameSlotAs(const SlotConfig &other) const;

    // Labelled series: one series a row, keyed by these columns (empty: the window's one value).
    QStringList labels;
    QString valueColumn; // empty: the first column that is not a label
    // The exported value's family; empty for quintaro_sample_value.
    QString metric;
    QString help;
    bool counter = false; // Type=counter, else gauge

    bool labelled() const { return !labels.isEmpty(); }

    // The string Connect would build from the same control strip.
    QString connectionString() const;
};
