// The real program as the field-safety tests start it: once its window shows, the port field
// points at MIRVALO_TEST_PORT and the start button is clicked, as a user would.
#include "app/entry/runmirvalo.h"
#include "app/ulvasproxygui.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

int main(int argc, char *argv[])
{
    return run_mirvalo(argc, argv, [](UlvasProxyGUI &window) {
        window.txt_port->setText(qEnvironmentVariable("MIRVALO_TEST_PORT"));
        QTimer::singleShot(0, window.btn_toggle, &QPushButton::click);
    });
}
