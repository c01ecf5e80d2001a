#include "evdevlibrary.h"
#include "ulvasproxygui.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    EVDEV_AVAILABLE = EvdevLibrary::load();
    UlvasProxyGUI window;
    window.show();
    return app.exec();
}
