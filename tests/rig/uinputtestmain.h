/*
 * Supplies main() for device tests as macros. The shared one asks VirtualDevice::uinput_access()
 * before it creates the application or the test object, so a machine without access prints the
 * reason to stderr and leaves early. Otherwise it runs the test class and returns the result of
 * QTest::qExec. The two short forms differ only in the application class they pass on.
 */
#pragma once

#include "virtualdevice.h"

#include <QtTest>
#include <cstdio>
#include <cstring>

// main() for device tests, in place of QTEST_GUILESS_MAIN / QTEST_MAIN: exits
// 77 (skipped) when uinput is out of reach, as on a host without the VM.
#define MIRVALO_UINPUT_TEST_MAIN_WITH(AppClass, TestClass)                                         \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        const int access = VirtualDevice::uinput_access();                                          \
        if (access < 0) {                                                                          \
            std::fprintf(stderr, "SKIP: cannot open /dev/uinput: %s\n", std::strerror(-access));   \
            return 77;                                                                             \
        }                                                                                          \
        AppClass app(argc, argv);                                                                  \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

// For tests without widgets, which need no display. It defines main(), so it stands once per
// executable, after the full definition of the test class.
#define MIRVALO_UINPUT_TEST_MAIN(TestClass)                                                        \
    MIRVALO_UINPUT_TEST_MAIN_WITH(QCoreApplication, TestClass)
// For tests that build widgets; include <QApplication> first.
#define MIRVALO_UINPUT_TEST_GUI_MAIN(TestClass)                                                    \
    MIRVALO_UINPUT_TEST_MAIN_WITH(QApplication, TestClass)
