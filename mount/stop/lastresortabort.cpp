/*
 * Keeps one message and its address in static storage, ready for a signal handler to send. arm()
 * fills the slot that is not published and then switches the atomic index to it; send() takes the
 * index and sends from that slot.
 */
#include "mount/stop/lastresortabort.h"

#include "mount/stop/systemcallsend.h"

#include <atomic>
#include <cstring>

namespace {

// Two slots: a handler that interrupts arm() reads the one published before.
struct Slot
{
    SocketAddress address;
    char message[LastResortAbort::MAX_MESSAGE];
    size_t size = 0;
};

Slot slots[2];
std::atomic<int> published{-1}; // the slot to send, -1 for none

} // namespace

void LastResortAbort::arm(const SocketAddress &address, const QByteArray &message)
{
    if (size_t(message.size()) > MAX_MESSAGE) {
        // Otherwise the abort armed earlier would stay ready in place of this one.
        disarm();
        return;
    }
    const int next = published.load() == 0 ? 1 : 0;
    slots[next].address = address;
    std::memcpy(slots[next].message, message.constData(), size_t(message.size()));
    slots[next].size = size_t(message.size());
    published.store(next);
}

void LastResortAbort::disarm()
{
    published.store(-1);
}

bool LastResortAbort::armed()
{
    return published.load() >= 0;
}

void LastResortAbort::send()
{
    // Taking the index in one step means a second send() finds -1 and sends nothing.
    const int index = published.exchange(-1);
    if (index < 0)
        return;
    const Slot &slot = slots[index];
    send_with_system_calls(slot.address, slot.message, slot.size);
}
