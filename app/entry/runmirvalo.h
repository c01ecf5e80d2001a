#pragma once

#include <functional>

class UlvasProxyGUI;

// The whole program: command line, window, event loop, and every way out of it. on_shown, when
// given, is called once the window is shown, before the event loop starts.
int run_mirvalo(int argc, char *argv[], const std::function<void(UlvasProxyGUI &)> &on_shown = {});
