#pragma once

// The ways out that skip the window: exit() (Qt's answer to a lost display connection) and
// crashes (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL), a stack overflow too (the handler runs on
// an alternate stack: the calling thread's here, every other thread of ours holds its own). Each
// sends a last-resort stop for what our commands set moving, then goes on as it would have: the
// exit status stays, and a crash still ends in the default action (and its core dump). SIGPIPE,
// which a closed stdout raises at the next console line, is ignored.
void install_crash_stop();
