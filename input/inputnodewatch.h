#pragma once

// Learns from the kernel (inotify on /dev/input) when an input event node appears, or when its
// owner or permissions change, as udev's access rule does a moment after the node appears.
// Nothing is polled: the descriptor becomes readable only then, so a waiting worker sleeps
// through everything else. While /dev/input itself is missing, /dev is watched for it.
class InputNodeWatch final
{
public:
    InputNodeWatch();
    ~InputNodeWatch();
    InputNodeWatch(const InputNodeWatch &) = delete;
    InputNodeWatch &operator=(const InputNodeWatch &) = delete;

    // 0, or -errno when the watch could not be set up.
    int error() const { return m_error; }
    // Readable when something happened below /dev/input.
    int fd() const { return m_fd; }
    // Reads what happened; true when an event node appeared or changed (or the kernel dropped
    // notices, so anything may have).
    bool take_changes();

private:
    void _watch_input();
    bool _handle(int wd, unsigned int mask, const char *name);

    int m_fd = -1;
    int m_input_wd = -1;
    int m_dev_wd = -1;
    int m_error = 0;
};
