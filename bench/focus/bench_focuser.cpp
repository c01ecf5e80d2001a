// The stepping while a side button is held, against the focuser simulator: how far the focuser
// gets per second held through FocuserControl, with the default step and larger ones, and so how
// long one step of ours takes from command to answer.
#include "indiserverfixture.h"

#include "control/controller.h"
#include "control/devicemonitor.h"
#include "focus/focusercontrol.h"
#include "focus/focusstepper.h"
#include "mount/indi/indinames.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <cstdio>

namespace {

const QString FOCUSER = QStringLiteral("Bench Focuser");

double position(const IndiServerFixture &server)
{
    return server.property_of(FOCUSER, IndiNames::ABS_FOCUS_POSITION)
        .value(IndiNames::FOCUS_ABSOLUTE_POSITION)
        .toDouble();
}

void print_held_rate(const IndiServerFixture &server, Controller &control, int clicks)
{
    control.focuser().change_step(clicks);
    QTest::qWait(200);
    const double start = position(server);
    control.focuser().press(FocusStepper::Outward);
    QTest::qWait(2000);
    control.focuser().release();
    QTest::qWait(500);
    const double moved = position(server) - start;
    // The default step is a thousandth of the range; each click doubles it.
    const double size = control.focuser_monitor().report().focuser.maximum.value_or(0) /
                        FocusStepper::RANGE_PARTS * (1 << clicks);
    std::printf("held 2 s, step %5.0f: %8.0f steps moved, %5.0f steps/s, %6.1f ms per step\n", size,
                moved, moved / 2, moved > 0 ? 2000 / (moved / size) : -1.0);
    control.focuser().change_step(-clicks);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    IndiServerFixture server(
        {{QStringLiteral("indi_simulator_focus"), FOCUSER, QStringLiteral("REL_FOCUS_POSITION")}});
    const QString failure = server.start();
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return 1;
    }
    Controller control(QStringLiteral("none"));
    control.watch_focuser({QStringLiteral("127.0.0.1"), server.port(), FOCUSER});
    QElapsedTimer ready;
    ready.start();
    while (!control.focuser_monitor().report().focuser.steppable() && ready.elapsed() < 10000)
        QTest::qWait(50);
    for (const int clicks : {0, 2, 4})
        print_held_rate(server, control, clicks);
    return 0;
}
