#pragma once

// A command counts as delivered only once the server's TCP has acknowledged every byte of it.
// Handed to the kernel is not enough: on a lossy link a lost segment is sent again only after
// some hundred milliseconds, and a stop sent meanwhile on a new connection would reach the server
// first, leaving the mount moving on the late move.

// Bytes sent on a connected TCP socket that the peer has not acknowledged yet; -1 on error.
int unacknowledged_bytes(int fd);

// Closes fd with a reset, so that nothing still queued is ever sent: a command that was not
// acknowledged in time must not arrive later, behind the commands that follow it.
void discard_connection(int fd);
