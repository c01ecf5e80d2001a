#pragma once

#include "mount/link/socketaddress.h"

#include <QByteArray>

// The abort of a focuser that our steps may have set moving, kept ready for the last-resort stop
// of the exit and crash handlers (MotionGuard::last_resort_stop). A step ends on its own, so
// this only shortens the one step under way, on focusers that define an abort. One focuser at a
// time: the newest armed.
class LastResortAbort final
{
public:
    // Longer messages are not kept (a device name of hundreds of characters): no abort then.
    static constexpr size_t MAX_MESSAGE = 2048;

    // From one thread at a time (the focuser's).
    static void arm(const SocketAddress &address, const QByteArray &message);
    static void disarm();
    static bool armed();
    // Sends the abort when armed, with system calls only; safe in a signal handler.
    static void send();
};
