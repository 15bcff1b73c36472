#pragma once

#include <functional>

class TfmMonSettings;

namespace WindowProgram {

// Runs the window until it is closed or its stop file appears, then ends what it started: the
// window goes (its files are written by then), every connection's call is broken off and its
// thread closes it. Returns the exit code; when a connection thread is still inside the
// driver after that, it leaves the program itself with that code, so that no clean-up (Qt
// SQL's at the application's end among them) runs on a connection that thread is inside.
// `prepare` sees the window before it is shown.
int run(int &argc, char **argv, const std::function<void(TfmMonSettings &)> &prepare = {});

} // namespace WindowProgram
