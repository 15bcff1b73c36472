/*
 * Counts how often each login sent each batch text and mirrors the counts to a file. add bumps an
 * entry under the mutex and marks the map changed. A writer thread wakes once a second, and
 * writeIfChanged copies the map under the lock, writes the copy to path.new outside it and renames
 * that over the path. The destructor stops and joins the thread, then writes once more. With an
 * empty path no thread starts and add does nothing.
 */
#include "BatchCounts.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace simserver {

namespace {

// Keeps a batch within one tab-separated field: a tab between a and b becomes a, backslash, t, b.
std::string escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

BatchCounts::BatchCounts(std::string path) : path_(std::move(path))
{
    if (path_.empty())
        return;
    // Fail at start-up, not a second later on the writer's thread.
    if (!std::ofstream(path_ + ".new", std::ios::binary | std::ios::trunc))
        throw std::runtime_error("cannot write batch counts " + path_);
    // The probe only tests that the file can be created, so it is removed again.
    std::remove((path_ + ".new").c_str());
    writer_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            wake_.wait_for(lock, std::chrono::seconds(1));
            // writeIfChanged takes the same non-recursive mutex, so it must run with the lock
            // released.
            lock.unlock();
            writeIfChanged();
            lock.lock();
        }
    });
}

BatchCounts::~BatchCounts()
{
    if (!writer_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    writer_.join();
    // Catches anything added after the writer's last pass.
    writeIfChanged();
}

void BatchCounts::add(const std::string &user, std::string_view batch)
{
    if (path_.empty())
        return;
    const std::lock_guard lock(mutex_);
    changed_ = true;
    const auto key = std::pair<std::string_view, std::string_view>(user, batch);
    // The transparent KeyLess finds an existing entry from two views, so a string pair is built
    // only for a first sighting.
    const auto found = counts_.find(key);
    if (found != counts_.end())
        ++found->second;
    else
        counts_.emplace(std::pair(user, std::string(batch)), 1);
}

void BatchCounts::writeIfChanged()
{
    // A copy, so the clients are never held up by the disk.
    std::vector<std::pair<std::pair<std::string, std::string>, std::uint64_t>> copy;
    {
        const std::lock_guard lock(mutex_);
        if (!changed_)
            return;
        changed_ = false;
        copy.assign(counts_.begin(), counts_.end());
    }
    const std::string temporary = path_ + ".new";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        for (const auto &[key, count] : copy)
            file << count << '\t' << escaped(key.first) << '\t' << escaped(key.second) << '\n';
        if (!file.flush())
            return;
    }
    std::rename(temporary.c_str(), path_.c_str());
}

} // namespace simserver
