// The 3D view's key filter on its hosted scene window: keypad views, axis
// locks with the gizmo shown, Escape during a gizmo drag, and the fly keys'
// shortcut overrides.
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/SceneUnits.h"
#include "tools/MoveNudgeTool.h"
#include "view3d/Viewport3D.h"

#include "tests/support/WaitUntil.h"
#include "tests/tools/ToolTestSupport.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

using namespace VRO;
using namespace VRO::testing;

namespace {

struct Source : QObject
{
    Scene2DRenderer renderer;
};

class Viewport3DInputGpuTest : public ToolTestBase
{
protected:
    void SetUp() override
    {
        view.setDocument(&doc);
        view.setSceneSource(&source);
        view.resize(300, 200);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_TRUE(test::waitUntil([&] { return view.quickWindow() && view.quickWindow()->rootObject(); }));
    }
    void TearDown() override
    {
        view.gizmoCancel();
        view.setActiveTool(nullptr);
    }
    // Delivered to the scene window, where the filter watches.
    bool press(int key, Qt::KeyboardModifiers modifiers = {}, const QString &text = {},
               QEvent::Type type = QEvent::KeyPress)
    {
        QKeyEvent event(type, key, modifiers, text);
        event.setAccepted(false);
        QCoreApplication::sendEvent(view.quickWindow(), &event);
        return event.isAccepted();
    }
    QQuickItem *root() { return view.quickWindow()->rootObject(); }

    Source source;
    Viewport3D view;
    MoveNudgeTool move;
};

} // namespace

TEST_F(Viewport3DInputGpuTest, KeypadKeysTurnTheViewAndTheKeyboardsDigitsDoNot)
{
    const struct
    {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        double pitch;
        double yaw;
    } cases[] = {
        {"keypad 7: top", Qt::Key_7, Qt::KeypadModifier, -89.99, 0},
        {"ctrl keypad 7: bottom", Qt::Key_7, Qt::KeypadModifier | Qt::ControlModifier, 89.99, 0},
        {"keypad 1: front", Qt::Key_1, Qt::KeypadModifier, 0, 0},
        {"ctrl keypad 1: back", Qt::Key_1, Qt::KeypadModifier | Qt::ControlModifier, 0, 180},
        {"keypad 3: right", Qt::Key_3, Qt::KeypadModifier, 0, 90},
        {"ctrl keypad 3: left", Qt::Key_3, Qt::KeypadModifier | Qt::ControlModifier, 0, -90},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        root()->setProperty("pitch", -30.0);
        root()->setProperty("yaw", 45.0);
        press(c.key, c.modifiers);
        EXPECT_NEAR(root()->property("pitch").toDouble(), c.pitch, 1e-9);
        EXPECT_NEAR(root()->property("yaw").toDouble(), c.yaw, 1e-9);
    }
    const bool ortho = root()->property("ortho").toBool();
    press(Qt::Key_5, Qt::KeypadModifier);
    EXPECT_NE(root()->property("ortho").toBool(), ortho) << "keypad 5 toggles orthographic";
    root()->setProperty("pitch", -30.0);
    press(Qt::Key_7, {}, QStringLiteral("7"));
    EXPECT_NEAR(root()->property("pitch").toDouble(), -30.0, 1e-9) << "the keyboard's own 7 does nothing here";
}

TEST_F(Viewport3DInputGpuTest, ArrowsLockAnAxisWhileTheGizmoShowsAndEscapeClearsItBeforeCancelling)
{
    press(Qt::Key_Right);
    EXPECT_EQ(view.axisLock(), -1) << "no gizmo, no lock";
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({0, 0, 0}); });
    move.setSelection({r});
    view.setActiveTool(&move);
    view.onSourceSelectionChanged({r});
    ASSERT_TRUE(view.gizmoVisible());

    const struct
    {
        const char *name;
        int key;
        int lock;
    } steps[] = {
        {"Right locks X", Qt::Key_Right, 0}, {"again clears it", Qt::Key_Right, -1}, {"Up locks Z", Qt::Key_Up, 2},
        {"Left locks Y", Qt::Key_Left, 1},   {"Down frees", Qt::Key_Down, -1},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        press(s.key);
        EXPECT_EQ(view.axisLock(), s.lock);
        if (s.lock >= 0)
            EXPECT_EQ(view.readoutText(), QStringLiteral("Axis lock: %1").arg(QChar(u"XYZ"[s.lock])));
        else
            EXPECT_TRUE(view.readoutText().isEmpty());
    }

    press(Qt::Key_Right);
    ASSERT_EQ(view.axisLock(), 0);
    ASSERT_TRUE(view.beginGizmoDragForTest(QStringLiteral("gizmo:move:x"), {0, -1000, 0}, {0, 1, 0}, {}));
    view.gizmoDrag(300, 0, -1000, 0, 0, 1, 1.0, 5, 5);
    EXPECT_EQ(r->location().x, 300);
    // During the drag the filter sees every window's keys.
    QObject elsewhere;
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&elsewhere, &override);
    EXPECT_TRUE(override.isAccepted()) << "Escape is the drag's";
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&elsewhere, &escape);
    EXPECT_EQ(view.axisLock(), -1);
    EXPECT_FALSE(view.gizmoController().live());
    EXPECT_EQ(r->location().x, 0) << "rolled back";
}

TEST_F(Viewport3DInputGpuTest, FlyKeysClaimTheirShortcutsWhileFlying)
{
    QObject elsewhere;
    QKeyEvent before(QEvent::ShortcutOverride, Qt::Key_W, Qt::NoModifier, QStringLiteral("w"));
    before.setAccepted(false);
    QCoreApplication::sendEvent(&elsewhere, &before);
    EXPECT_FALSE(before.isAccepted()) << "only while flying";
    view.setFlyActive(true, 1000);
    QKeyEvent during(QEvent::ShortcutOverride, Qt::Key_W, Qt::NoModifier, QStringLiteral("w"));
    during.setAccepted(false);
    QCoreApplication::sendEvent(&elsewhere, &during);
    EXPECT_TRUE(during.isAccepted());
    press(Qt::Key_W, {}, QStringLiteral("w"));
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_W, Qt::NoModifier, QStringLiteral("w"), true);
    QCoreApplication::sendEvent(view.quickWindow(), &repeat);
    EXPECT_EQ(view.heldFlyKeys(), QSet<int>{Qt::Key_W}) << "an auto-repeated release keeps flying";
    view.setFlyActive(false, 0);
}
