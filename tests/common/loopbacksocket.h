#pragma once

#include <QtGlobal>

// Plain POSIX sockets on 127.0.0.1 for the test servers and benchmarks.

// A TCP socket bound to a free port; listening when backlog >= 0. Returns the
// descriptor (port set) or -1.
int bind_loopback(int backlog, quint16 &port);

// A TCP socket connecting to port; a non-blocking one returns at once while
// the connection is still being made. Returns the descriptor or -1.
int connect_loopback(quint16 port, bool nonblocking = false);
