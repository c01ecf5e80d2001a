/*
 * Installs the translation and records whether evdev loaded before building the window, then runs
 * the event loop.
 */
#include "evdevlibrary.h"
#include "uitranslation.h"
#include "ulvasproxygui.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    UiTranslation::install(app);
    EVDEV_AVAILABLE = EvdevLibrary::load();
    UlvasProxyGUI window;
    window.show();
    return app.exec();
}
