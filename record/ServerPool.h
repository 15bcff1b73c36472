#pragma once

#include "SharedConnection.h"

#include <memory>
#include <vector>

struct SlotConfig;

// The connections of one server (one key) that its slots share: at most maxConnections, opened
// as slots come, each slot on one of them for its whole life.
class ServerPool {
public:
    explicit ServerPool(int maxConnections) : maxConnections_(maxConnections) {}

    // A connection of its own while there are fewer than the most, else the one with the
    // fewest slots, so that a slow statement holds up as few others as can be.
    SharedConnection &connectionFor(const SlotConfig &slot);
    // No connection logs in again from here on.
    void stop();
    // Connections no slot is on any more are closed.
    void closeUnused();
    bool isEmpty() const { return connections_.empty(); }
    qsizetype size() const { return qsizetype(connections_.size()); }

private:
    int maxConnections_;
    std::vector<std::unique_ptr<SharedConnection>> connections_;
};
