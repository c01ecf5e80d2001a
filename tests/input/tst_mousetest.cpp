/*
 * Checks the rule that tells a mouse from other input devices, without opening a device. Each row
 * pairs a set of capabilities with the expected verdict, and the test hands is_mouse a callback
 * that answers its questions from that set.
 */
#include "input/mousetest.h"

#include <QSet>
#include <QtTest>
#include <linux/input.h>

namespace {

// A device as the set of (type, code) pairs it reports.
using Capabilities = QSet<QPair<unsigned int, unsigned int>>;

} // namespace

// Stands outside the unnamed namespace because the macro specialises a Qt template, which has to
// happen at global scope.
Q_DECLARE_METATYPE(Capabilities)

class MouseTestTest final : public QObject
{
    Q_OBJECT

private slots:
    void tells_mice_from_other_devices_data();
    void tells_mice_from_other_devices();
};

void MouseTestTest::tells_mice_from_other_devices_data()
{
    QTest::addColumn<Capabilities>("capabilities");
    QTest::addColumn<bool>("mouse");

    QTest::newRow("mouse with wheel")
        << Capabilities{{EV_KEY, BTN_LEFT}, {EV_KEY, BTN_RIGHT}, {EV_KEY, BTN_MIDDLE},
                        {EV_REL, REL_X},    {EV_REL, REL_Y},     {EV_REL, REL_WHEEL}}
        << true;
    // The smallest set that passes; the rows for a missing button and a missing axis each take one
    // part away from it.
    QTest::newRow("left button and both axes are enough")
        << Capabilities{{EV_KEY, BTN_LEFT}, {EV_REL, REL_X}, {EV_REL, REL_Y}} << true;
    QTest::newRow("keyboard") << Capabilities{{EV_KEY, KEY_ESC},
                                              {EV_KEY, KEY_A},
                                              {EV_KEY, KEY_ENTER},
                                              {EV_KEY, KEY_SPACE}}
                              << false;
    // Relative events alone do not make a mouse: the wheels are EV_REL too, but there is no
    // pointer axis and no left button.
    QTest::newRow("keyboard with a scroll wheel") << Capabilities{{EV_KEY, KEY_A},
                                                                  {EV_KEY, KEY_ENTER},
                                                                  {EV_REL, REL_WHEEL},
                                                                  {EV_REL, REL_HWHEEL}}
                                                  << false;
    // ABS_X and ABS_Y share their numbers with REL_X and REL_Y: only the type tells them apart.
    QTest::newRow("touchpad") << Capabilities{{EV_KEY, BTN_LEFT},
                                              {EV_KEY, BTN_TOUCH},
                                              {EV_ABS, ABS_X},
                                              {EV_ABS, ABS_Y}}
                              << false;
    QTest::newRow("no left button")
        << Capabilities{{EV_KEY, BTN_RIGHT}, {EV_REL, REL_X}, {EV_REL, REL_Y}} << false;
    QTest::newRow("one axis only") << Capabilities{{EV_KEY, BTN_LEFT}, {EV_REL, REL_X}} << false;
    // The callback answers no to every question.
    QTest::newRow("nothing") << Capabilities{} << false;
}

void MouseTestTest::tells_mice_from_other_devices()
{
    QFETCH(Capabilities, capabilities);
    QFETCH(bool, mouse);
    // The lookup uses the whole pair, so {EV_ABS, ABS_X} in a touchpad's set does not answer for
    // {EV_REL, REL_X}.
    QCOMPARE(MouseTest::is_mouse([&](unsigned int type, unsigned int code) {
                 return capabilities.contains({type, code});
             }),
             mouse);
}

QTEST_GUILESS_MAIN(MouseTestTest)
#include "tst_mousetest.moc"
