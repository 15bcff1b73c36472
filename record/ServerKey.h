#pragma once

#include <QString>

struct SlotConfig;

// What makes two slots reach the same server as the same login: server, provider, user,
// database and password file. Slots with one key share that server's connections.
QString serverKey(const SlotConfig &slot);
