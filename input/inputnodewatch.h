#pragma once

#include <QString>
#include <QVector>

// Learns from the kernel (inotify on /dev/input) when an input event node appears or goes, or
// when its owner or permissions change, as udev's access rule does a moment after the node
// appears. Nothing is polled: the descriptor becomes readable only then, so a waiting worker
// sleeps through everything else. While /dev/input itself is missing, /dev is watched for it.
class InputNodeWatch final
{
public:
    struct NodeChange
    {
        enum Kind {
            APPEARED,
            CHANGED, // owner or permissions
            REMOVED,
            DROPPED, // the kernel dropped notices: anything may have happened (no path)
        };
        Kind kind;
        QString path; // "/dev/input/eventN"
    };

    InputNodeWatch();
    ~InputNodeWatch();
    InputNodeWatch(const InputNodeWatch &) = delete;
    InputNodeWatch &operator=(const InputNodeWatch &) = delete;

    // 0, or -errno when the watch could not be set up.
    int error() const { return m_error; }
    // Readable when something happened below /dev/input.
    int fd() const { return m_fd; }
    // Reads what happened to event nodes, in the order it happened. When /dev/input comes back,
    // every node in it counts as appeared.
    QVector<NodeChange> take_changes();

private:
    void _watch_input();
    void _rewatch_input(QVector<NodeChange> &changes);
    void _handle(int wd, unsigned int mask, const char *name, QVector<NodeChange> &changes);

    int m_fd = -1;
    int m_input_wd = -1;
    int m_dev_wd = -1;
    int m_error = 0;
};
