#pragma once

// A main window shown and exposed on the test screen, with its document.
#include "app/MainWindow.h"
#include "scene/data/document/Document.h"

#include <gtest/gtest.h>

#include <QTest>

struct ShownMainWindow
{
    ShownMainWindow()
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        doc = window.document();
    }
    VRO::MainWindow window;
    VRO::Document *doc = nullptr;
};
