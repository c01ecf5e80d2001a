/*
 * Waits with ppoll on a list of descriptors and returns those with an event pending; a fixed
 * deadline carries the wait across signals, and a failed wait gives the same empty list as a
 * timeout.
 */
#include "input/selectdevices.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

timespec to_timespec(Clock::duration left)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

// ppoll, resumed after a signal with the time that is left.
int wait_readable(std::vector<pollfd> &polled, double timeout)
{
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(timeout > 0 ? timeout : 0));
    for (;;) {
        // Clamped at zero, since a signal can arrive after the deadline and ppoll rejects a
        // negative time with EINVAL.
        const timespec left = to_timespec(std::max(deadline - Clock::now(), Clock::duration()));
        const int n = ppoll(polled.data(), polled.size(), &left, nullptr);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

} // namespace

QList<int> select_devices(const QList<int> &fds, double timeout)
{
    std::vector<pollfd> polled;
    polled.reserve(fds.size());
    for (const int fd : fds)
        polled.push_back(pollfd{fd, POLLIN, 0});
    QList<int> readable;
    if (wait_readable(polled, timeout) <= 0)
        return readable;
    for (const pollfd &p : polled) {
        // poll reports POLLERR, POLLHUP and POLLNVAL unasked, so a test for POLLIN alone would
        // miss a lost device.
        if (p.revents != 0)
            readable.append(p.fd);
    }
    return readable;
}
