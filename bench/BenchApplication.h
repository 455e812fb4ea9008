#pragma once

// Benchmarks that need fonts, widgets or Qt PDF need an application; its
// settings go to a private folder.

#include <QApplication>
#include <QByteArray>
#include <QTemporaryDir>

// platform: the Qt platform plugin, offscreen unless a bench draws on a GPU.
inline void ensureBenchApplication(const char *platform = "offscreen")
{
    static QTemporaryDir home;
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", platform);
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    // Never destroyed: as a static it went after Qt's own globals and crashed
    // the bench at exit, once its results were printed.
    new QApplication(argc, argv);
}
