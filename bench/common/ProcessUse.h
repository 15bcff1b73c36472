#pragma once

// What a process uses, read from /proc: the CPU time it has taken, its resident memory and
// its threads.

namespace bench {

struct ProcessUse {
    double cpuSeconds = 0;
    double residentBytes = 0;
    int threads = 0;
};

// All zero for a process that is gone.
ProcessUse processUse(long long pid);

} // namespace bench
