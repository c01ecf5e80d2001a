#pragma once

// A connect to a loopback port that nothing listens on can, once in a while, meet itself: when
// the port lies in the range the kernel hands out as source ports and it picks that same port,
// TCP's simultaneous open joins the socket to itself. It then takes and acknowledges every byte,
// and no server ever sees them. True for such a socket.
bool connected_to_itself(int fd);
