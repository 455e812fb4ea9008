#pragma once

// Mouse and key input on a real canvas for the drawing tools. The canvas of
// CanvasDoc shows world (0, 0) at its top-left pixel at zoom 1, so pixels
// are world units until a test zooms.
#include "tests/canvas/CanvasTestSupport.h"
#include "tests/ops/OpsTestSupport.h"

#include "scene/data/document/SceneUnits.h"
#include "tools/Tool.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

namespace VRO::drawtest {

inline void sendMouse(Canvas2DView &view, QEvent::Type type, Qt::MouseButton button, QPoint at,
                      Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(at), QPointF(view.mapToGlobal(at)), button, held, modifiers);
    QCoreApplication::sendEvent(&view, &event);
}

inline void press(Canvas2DView &view, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    sendMouse(view, QEvent::MouseButtonPress, Qt::LeftButton, at, Qt::LeftButton, modifiers);
}

inline void release(Canvas2DView &view, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    sendMouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, at, Qt::NoButton, modifiers);
}

// A move with the left button held.
inline void dragTo(Canvas2DView &view, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    sendMouse(view, QEvent::MouseMove, Qt::NoButton, at, Qt::LeftButton, modifiers);
}

// A move with no button held.
inline void hover(Canvas2DView &view, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    sendMouse(view, QEvent::MouseMove, Qt::NoButton, at, Qt::NoButton, modifiers);
}

inline void click(Canvas2DView &view, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    hover(view, at, modifiers);
    press(view, at, modifiers);
    release(view, at, modifiers);
}

inline void doubleClick(Canvas2DView &view, QPoint at)
{
    click(view, at);
    sendMouse(view, QEvent::MouseButtonDblClick, Qt::LeftButton, at, Qt::LeftButton);
    release(view, at);
}

inline void rightClick(Canvas2DView &view, QPoint at)
{
    sendMouse(view, QEvent::MouseButtonPress, Qt::RightButton, at, Qt::RightButton);
    sendMouse(view, QEvent::MouseButtonRelease, Qt::RightButton, at, Qt::NoButton);
}

inline void typeKeys(Canvas2DView &view, const QString &text)
{
    QTest::keyClicks(&view, text);
}

// A key press given to the tool as the canvas gives it, answering whether
// the tool took it (the canvas handles keys a tool leaves).
inline bool sendKey(Tool &tool, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    const QString &text = QString(), bool autoRepeat = false)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text, autoRepeat);
    return tool.keyPressEvent(&event, tool.document);
}

// A canvas over a model space with a drawing tool active, and checks of the
// undo steps a gesture leaves.
class DrawingCanvasTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { registerDocumentTypes(); }

    void SetUp() override
    {
        SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
        t.doc.setActiveContainer(t.space);
    }
    void TearDown() override
    {
        if (active)
            active->deactivate();
        t.view->setActiveTool(nullptr);
    }

    template <typename T>
    T &use(T &tool)
    {
        if (active)
            active->deactivate();
        active = &tool;
        tool.activate(&t.doc);
        t.view->setActiveTool(&tool);
        return tool;
    }

    // Runs the gesture; it must add exactly these undo steps, undoing them
    // all restores the document and redoing them all restores the result.
    template <typename F>
    void expectSteps(const QStringList &labels, F &&gesture)
    {
        const testing::DocumentSnapshot before = testing::snapshotOf(t.doc);
        const QStringList stackBefore = t.doc.undoStackNames();
        gesture();
        EXPECT_FALSE(t.doc.hasActiveTransaction());
        ASSERT_EQ(t.doc.undoStackNames(), stackBefore + labels);
        const testing::DocumentSnapshot after = testing::snapshotOf(t.doc);
        if (active)
            active->cancelGesture(&t.doc);
        for (qsizetype i = 0; i < labels.size(); ++i)
            t.doc.undo();
        const testing::DocumentSnapshot undone = testing::snapshotOf(t.doc);
        EXPECT_TRUE(undone == before) << "undo left changes: " << testing::firstDifference(before, undone);
        for (qsizetype i = 0; i < labels.size(); ++i)
            t.doc.redo();
        const testing::DocumentSnapshot redone = testing::snapshotOf(t.doc);
        EXPECT_TRUE(redone == after) << "redo differs: " << testing::firstDifference(after, redone);
    }

    template <typename T>
    QList<T *> objectsOf() const
    {
        QList<T *> out;
        for (const auto &object : t.doc.objects()) {
            if (auto *typed = qobject_cast<T *>(object.get()))
                out.append(typed);
        }
        return out;
    }

    template <typename T>
    T *only()
    {
        const QList<T *> all = objectsOf<T>();
        EXPECT_EQ(all.size(), 1);
        return all.isEmpty() ? nullptr : all.first();
    }

    test::CanvasDoc t;
    Tool *active = nullptr;
};

inline QPointF planOf(const glm::dvec3 &v)
{
    return {v.x, v.y};
}

} // namespace VRO::drawtest
