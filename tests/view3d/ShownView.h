#pragma once

// A 3D view bound to a document and its scene source, shown small, with its
// scene loaded.
#include "view3d/Viewport3D.h"

#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickView>
#include <QTest>

namespace VRO::test {

template<typename Source>
void showView(Viewport3D &view, Document *doc, Source *source)
{
    view.setDocument(doc);
    view.setSceneSource(source);
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(test::waitUntil([&] { return view.quickWindow() && view.quickWindow()->rootObject(); }));
}

} // namespace VRO::test
