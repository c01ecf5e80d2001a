#pragma once

#include <QString>
#include <libevdev/libevdev.h>

// Process-wide: whether libevdev could be loaded, set once at start-up from EvdevLibrary::load().
extern bool EVDEV_AVAILABLE;

// libevdev, loaded at run time so that the program still starts (and says what is missing) on a
// machine without it. The wrappers forward to the loaded functions; call them only while
// loaded() is true.
class EvdevLibrary final
{
public:
    // Loads the library and resolves every function used; false if any is missing. A later call
    // unloads the previous library first, so a name that does not exist leaves nothing loaded.
    static bool load(const QString &library_name = QStringLiteral("libevdev.so.2"));
    static bool loaded();
    // The Debian package that ships the library.
    static QString package_name();

    static int new_from_fd(int fd, libevdev **dev);
    static void free(libevdev *dev);
    static int grab(libevdev *dev, libevdev_grab_mode mode);
    static int next_event(libevdev *dev, unsigned int flags, input_event *ev);
    static bool has_event_type(const libevdev *dev, unsigned int type);
    static bool has_event_code(const libevdev *dev, unsigned int type, unsigned int code);
    // Never null: a device without a name or physical path gives "".
    static const char *get_name(const libevdev *dev);
    static const char *get_phys(const libevdev *dev);
    static int get_id_bustype(const libevdev *dev);
    static int get_id_vendor(const libevdev *dev);
    static int get_id_product(const libevdev *dev);
};
