#pragma once

#include <QStringList>
#include <QStringRef>

// Whether an element is an INDI message: what the stream reader takes as one, wherever it starts.
inline bool is_message_tag(const QStringRef &name)
{
    static const QStringList tags{
        "getProperties", "defTextVector", "defNumberVector", "defSwitchVector", "defLightVector",
        "defBLOBVector", "setTextVector", "setNumberVector", "setSwitchVector", "setLightVector",
        "setBLOBVector", "newTextVector", "newNumberVector", "newSwitchVector", "newBLOBVector",
        "message",       "delProperty",   "enableBLOB",      "pingRequest",     "pingReply",
    };
    return tags.contains(name.toString());
}
