/*
 * Loads libevdev at run time and forwards calls to it through a table of function pointers. load()
 * fills a local table and publishes it only when every symbol was found, so the shared table is
 * either complete or empty. loaded() tells which, and the forwarding methods call through the
 * table without checking, so they may be used only while it returns true.
 */
#include "input/evdevlibrary.h"

#include <QLibrary>
#include <memory>

// Not set by load() itself: run_headless() stores the result here.
bool EVDEV_AVAILABLE = false;

namespace {

// decltype takes each signature from the libevdev header without calling the function, so the
// program needs no link to the library for these names.
struct EvdevFunctions
{
    decltype(&libevdev_new_from_fd) new_from_fd = nullptr;
    decltype(&libevdev_free) free = nullptr;
    decltype(&libevdev_grab) grab = nullptr;
    decltype(&libevdev_next_event) next_event = nullptr;
    decltype(&libevdev_has_event_type) has_event_type = nullptr;
    decltype(&libevdev_has_event_code) has_event_code = nullptr;
    decltype(&libevdev_get_name) get_name = nullptr;
    decltype(&libevdev_get_phys) get_phys = nullptr;
    decltype(&libevdev_get_id_bustype) get_id_bustype = nullptr;
    decltype(&libevdev_get_id_vendor) get_id_vendor = nullptr;
    decltype(&libevdev_get_id_product) get_id_product = nullptr;

    bool complete() const
    {
        return new_from_fd && free && grab && next_event && has_event_type && has_event_code &&
               get_name && get_phys && get_id_bustype && get_id_vendor && get_id_product;
    }
};

// Kept for as long as the table is in use, since the pointers lead into this library's code.
std::unique_ptr<QLibrary> library;
EvdevFunctions functions;

template <typename F> void resolve(QLibrary &lib, F &target, const char *symbol)
{
    // QLibrary gives null for a symbol it cannot find, which complete() then notices.
    target = reinterpret_cast<F>(lib.resolve(symbol));
}

const char *or_empty(const char *text)
{
    // libevdev returns null for a device without a physical path, for example; callers get an
    // empty string instead.
    return text ? text : "";
}

void unload()
{
    // The pointers are cleared before the code they lead to may be unmapped.
    functions = EvdevFunctions();
    if (library) {
        // Destroying a QLibrary does not unload it, so this is done explicitly.
        library->unload();
        library.reset();
    }
}

} // namespace

bool EvdevLibrary::load(const QString &library_name)
{
    // The earlier library goes first, so a failed load leaves none loaded. No device may be open
    // at this point, as its handle belongs to the library being dropped.
    unload();
    auto lib = std::make_unique<QLibrary>(library_name);
    if (!lib->load())
        return false;
    EvdevFunctions found;
    resolve(*lib, found.new_from_fd, "libevdev_new_from_fd");
    resolve(*lib, found.free, "libevdev_free");
    resolve(*lib, found.grab, "libevdev_grab");
    resolve(*lib, found.next_event, "libevdev_next_event");
    resolve(*lib, found.has_event_type, "libevdev_has_event_type");
    resolve(*lib, found.has_event_code, "libevdev_has_event_code");
    resolve(*lib, found.get_name, "libevdev_get_name");
    resolve(*lib, found.get_phys, "libevdev_get_phys");
    resolve(*lib, found.get_id_bustype, "libevdev_get_id_bustype");
    resolve(*lib, found.get_id_vendor, "libevdev_get_id_vendor");
    resolve(*lib, found.get_id_product, "libevdev_get_id_product");
    // One missing symbol rejects the whole library: with ten of the eleven found, load() returns
    // false and the shared table stays empty.
    if (!found.complete()) {
        lib->unload();
        return false;
    }
    functions = found;
    library = std::move(lib);
    return true;
}

bool EvdevLibrary::loaded()
{
    return functions.complete();
}

QString EvdevLibrary::package_name()
{
    return QStringLiteral("libevdev2");
}

int EvdevLibrary::new_from_fd(int fd, libevdev **dev)
{
    return functions.new_from_fd(fd, dev);
}

void EvdevLibrary::free(libevdev *dev)
{
    functions.free(dev);
}

int EvdevLibrary::grab(libevdev *dev, libevdev_grab_mode mode)
{
    return functions.grab(dev, mode);
}

int EvdevLibrary::next_event(libevdev *dev, unsigned int flags, input_event *ev)
{
    return functions.next_event(dev, flags, ev);
}

bool EvdevLibrary::has_event_type(const libevdev *dev, unsigned int type)
{
    // libevdev answers with an int, and 1 means the device has the type.
    return functions.has_event_type(dev, type) == 1;
}

bool EvdevLibrary::has_event_code(const libevdev *dev, unsigned int type, unsigned int code)
{
    return functions.has_event_code(dev, type, code) == 1;
}

const char *EvdevLibrary::get_name(const libevdev *dev)
{
    return or_empty(functions.get_name(dev));
}

const char *EvdevLibrary::get_phys(const libevdev *dev)
{
    return or_empty(functions.get_phys(dev));
}

int EvdevLibrary::get_id_bustype(const libevdev *dev)
{
    return functions.get_id_bustype(dev);
}

int EvdevLibrary::get_id_vendor(const libevdev *dev)
{
    return functions.get_id_vendor(dev);
}

int EvdevLibrary::get_id_product(const libevdev *dev)
{
    return functions.get_id_product(dev);
}
