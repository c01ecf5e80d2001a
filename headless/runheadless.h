#pragma once

// The whole of mirvalo-headless: options, language, the event loop and every way out of it.
int run_headless(int argc, char *argv[]);
