#pragma once

#include <QString>

// Whether this process can open the event node of at least one mouse, and if not, why. MouseTest
// is fed from the capabilities the kernel lists in sysfs, so no node is opened just to learn
// what it is (that needs the very access in question); a mouse node is opened only to try.
class MouseAccess final
{
public:
    // Looks at the devices present now.
    static MouseAccess check();

    int mice() const { return m_mice; }
    // Mice are present and none of their nodes opens.
    bool denied() const { return m_mice > 0 && !m_opened; }
    // The first refused node and the system's description, e.g.
    // "/dev/input/event3: Permission denied"; empty unless denied().
    QString reason() const { return m_reason; }

private:
    void _try_node(const QString &node);

    int m_mice = 0;
    bool m_opened = false;
    QString m_reason;
};
