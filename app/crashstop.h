#pragma once

// The ways out that skip the window: exit() (Qt's answer to a lost display connection) and
// crashes (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL). Each sends a last-resort stop for what our
// commands set moving, then goes on as it would have: the exit status stays, and a crash still
// ends in the default action (and its core dump).
void install_crash_stop();
