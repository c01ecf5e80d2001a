#pragma once

#include "mount/link/socketaddress.h"

#include <cstddef>

// Connects, sends data whole and closes, with plain system calls only (each bounded by a 1 s
// send timeout): safe inside signal handlers and exit(). Whether every byte was sent.
bool send_with_system_calls(const SocketAddress &address, const char *data, size_t size);
