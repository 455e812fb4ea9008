#pragma once

// A main window shown and exposed on the test screen, with its document.
#include "app/MainWindow.h"
#include "scene/data/document/Document.h"

#include <gtest/gtest.h>

#include <QSize>
#include <QTest>

struct ShownMainWindow
{
    // `size`, when valid, is the window's before it is shown.
    explicit ShownMainWindow(const QSize &size = QSize())
    {
        if (size.isValid())
            window.resize(size);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        doc = window.document();
    }
    VRO::MainWindow window;
    VRO::Document *doc = nullptr;
};
