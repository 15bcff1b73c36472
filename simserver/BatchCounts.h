#pragma once

// How many times each login sent each distinct batch, for benchmarks that check every statement
// of a client arrived as often as it was due. Once a second, when something changed, the file
// is replaced whole (written beside it, then renamed), so a reader never sees half of it and
// its modification time is the moment the counts were taken. A line a login and batch:
// the count, a tab, the login name, a tab, the batch with backslash, tab, CR and LF written
// as \\, \t, \r and \n.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace simserver {

class BatchCounts {
public:
    explicit BatchCounts(std::string path); // empty path: counts nothing
    ~BatchCounts();                         // writes what changed since the last write
    BatchCounts(const BatchCounts &) = delete;
    BatchCounts &operator=(const BatchCounts &) = delete;

    void add(const std::string &user, std::string_view batch);

private:
    void writeIfChanged();

    // Orders keys and finds them by a pair of views, without building one.
    struct KeyLess {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A &a, const B &b) const
        {
            using Views = std::pair<std::string_view, std::string_view>;
            return Views(a.first, a.second) < Views(b.first, b.second);
        }
    };

    const std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool changed_ = false;
    std::map<std::pair<std::string, std::string>, std::uint64_t, KeyLess> counts_;
    std::thread writer_;
};

} // namespace simserver
