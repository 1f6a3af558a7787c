#pragma once
// The main of a test of GTK windows: QtCore's event loop, which runs GTK's main context
// too, with GTK started on the test's X server. QTest's waits (qWait, QTRY_*) then let
// GTK's events through as well.
#include <QCoreApplication>
#include <QTest>

#include <gtk/gtk.h>

#define CORV_GTK_TEST_MAIN(TestClass)                                                       \
    int main(int argc, char* argv[])                                                        \
    {                                                                                       \
        QCoreApplication app(argc, argv);                                                   \
        if (!gtk_init_check(nullptr, nullptr)) {                                            \
            qCritical("no X display for GTK (DISPLAY=%s)", qgetenv("DISPLAY").constData()); \
            return 1;                                                                       \
        }                                                                                   \
        TestClass test;                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                          \
        return QTest::qExec(&test, argc, argv);                                             \
    }
