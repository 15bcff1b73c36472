/*
 * Exits with the command line's code when it gives one; otherwise runs the window.
 */
#include "CommandLine.h"
#include "WindowProgram.h"

int main(int argc, char **argv)
{
    if (const std::optional<int> exitCode = answerCommandLine(argc, argv))
        return *exitCode;
    return WindowProgram::run(argc, argv);
}
