#include "CommandLine.h"
#include "ConnectionWorker.h"
#include "TApplication.h"
#include "paMonSettings.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// What the connections may take of the program's end: their calls are broken off, so their
// threads normally close them and end within milliseconds.
constexpr std::chrono::milliseconds connectionsEnd{500};

} // namespace

int main(int argc, char **argv)
{
    if (const std::optional<int> exitCode = answerCommandLine(argc, argv))
        return *exitCode;
    // Created before the window and destroyed after it.
    QStringList vScratchList;
    TApplication application(argc, argv);
    int exitCode = 0;
    {
        TfmMonSettings fmMonSettings(vScratchList);
        fmMonSettings.show();
        fmMonSettings.activateWindow();
        exitCode = application.exec();
    }
    // The window is gone and its files are written. A connection thread still inside the
    // driver must not see Qt SQL close its connection under it at the application's end.
    if (!ConnectionWorker::endAll(connectionsEnd)) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}
