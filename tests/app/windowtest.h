#pragma once

#include "app/ulvasproxygui.h"
#include "modalanswerer.h"
#include "workingdirectory.h"

#include <QObject>
#include <memory>

// Base of the window tests: each test gets a new window in a fresh working
// folder, with every message box answered.
class WindowTest : public QObject
{
    Q_OBJECT

protected:
    // With a device name, config.ini holds it and mouse before the window reads it; the
    // preferences are read from the folder anew.
    // Boxes shown while the window starts are not kept.
    void open_window(const QString &device = QString(), const QString &mouse = QString());
    void close_window();
    // The mount's watch let go, and a report of a connected mount with its definitions taken in
    // its place: what a test then shows on the tracking and rate lines is not overtaken by a
    // watch that finds no server.
    static void show_mount_known(UlvasProxyGUI &window);

    std::unique_ptr<WorkingDirectory> m_dir;
    std::unique_ptr<ModalAnswerer> m_answerer;
    std::unique_ptr<UlvasProxyGUI> m_window;
};
