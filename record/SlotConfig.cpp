/*
 * Builds the slot's connection string through the same settings the window uses, and compares two
 * slots while ignoring where their sections stand in the file.
 */
#include "SlotConfig.h"

#include "ConnectionSettings.h"

QString SlotConfig::connectionString() const
{
    ConnectionSettings strip;
    strip.server = server;
    strip.database = database;
    strip.user = user;
    strip.password = password;
    strip.odbcDsn = odbcDsn;
    return strip.connectionString();
}

bool SlotConfig::sameSlotAs(const SlotConfig &other) const
{
    SlotConfig placed = other;
    placed.line = line;
    placed.number = number;
    return placed == *this;
}
