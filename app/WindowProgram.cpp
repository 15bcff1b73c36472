#include "WindowProgram.h"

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

int WindowProgram::run(int &argc, char **argv, const std::function<void(TfmMonSettings &)> &prepare)
{
    // Created before the window and destroyed after it.
    QStringList vScratchList;
    TApplication application(argc, argv);
    int exitCode = 0;
    {
        TfmMonSettings fmMonSettings(vScratchList);
        if (prepare)
            prepare(fmMonSettings);
        fmMonSettings.show();
        fmMonSettings.activateWindow();
        exitCode = application.exec();
    }
    if (!ConnectionWorker::endAll(connectionsEnd)) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}
