#include "ProcessUse.h"

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace bench {

ProcessUse processUse(long long pid)
{
    ProcessUse now;
    const std::string folder = "/proc/" + std::to_string(pid);
    std::ifstream stat(folder + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name in parentheses; utime and stime are the 14th and 15th.
    const std::size_t nameEnd = text.rfind(')');
    if (nameEnd != std::string::npos) {
        std::istringstream fields(text.substr(nameEnd + 2));
        std::string field;
        double utime = 0;
        double stime = 0;
        for (int index = 3; fields >> field && index <= 15; ++index) {
            if (index == 14)
                utime = std::stod(field);
            else if (index == 15)
                stime = std::stod(field);
        }
        now.cpuSeconds = (utime + stime) / double(sysconf(_SC_CLK_TCK));
    }
    std::ifstream status(folder + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            now.residentBytes = std::stod(line.substr(6)) * 1024;
        else if (line.rfind("Threads:", 0) == 0)
            now.threads = std::stoi(line.substr(8));
    }
    return now;
}

} // namespace bench
