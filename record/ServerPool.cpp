/*
 * Gives each slot a connection: a new one until maxConnections_ is reached, then the one with the
 * fewest members. closeUnused drops every connection that has no members.
 */
#include "ServerPool.h"

#include "SlotConfig.h"

#include <algorithm>

SharedConnection &ServerPool::connectionFor(const SlotConfig &slot)
{
    if (connections_.size() < size_t(maxConnections_)) {
        connections_.push_back(std::make_unique<SharedConnection>(slot.connectionString(), slot.server));
        return *connections_.back();
    }
    // min_element returns the first of equal counts, so a tie goes to the earliest connection.
    return **std::min_element(connections_.begin(), connections_.end(), [](const auto &a, const auto &b) {
        return a->memberCount() < b->memberCount();
    });
}

void ServerPool::closeUnused()
{
    std::erase_if(connections_, [](const auto &connection) { return connection->memberCount() == 0; });
}

void ServerPool::stop()
{
    for (const auto &connection : connections_)
        connection->stop();
}
