// In-place text editing in 3D and the near-cursor readout: the camera
// faces the text and comes back, Escape discards, leaving the editor keeps
// the edit in one step, a new document discards and a view that goes
// keeps it.
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/TextObject.h"
#include "view3d/TextEdit3D.h"
#include "view3d/Viewport3D.h"

#include "tests/ops/OpsTestSupport.h"
#include "tests/support/WaitUntil.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include <memory>

using namespace VRO;
using namespace VRO::testing;

namespace {

// The fixture hands this to setSceneSource by address. It is declared before the view there, so it
// is destroyed after it.
struct Source : QObject
{
    Scene2DRenderer renderer;
};

class Viewport3DTextEditGpuTest : public OpsTest
{
protected:
    void SetUp() override
    {
        view->setDocument(&doc);
        view->setSceneSource(&source);
        view->resize(400, 300);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // root() dereferences the QML root object, which may come later than the window's
        // exposure, so both waits must pass before a test reads a camera property.
        ASSERT_TRUE(test::waitUntil([&] { return view->quickWindow() && view->quickWindow()->rootObject(); }));
        setUpStep([&] {
            text = doc.addObject<TextObject>();
            text->setRichText(QStringLiteral("<p>Truss A</p>"));
            text->setLocation({1000, 2000, 300});
        });
        // This pose is repeated in expectCameraRestored, so change both together. It is far from
        // the editing pose (yaw 0, pitch -89.99, distance about 966), so a camera that never came
        // back cannot pass.
        view->setOrbitCamera(30, -40, 8000, {});
    }
    QQuickItem *root() { return view->quickWindow()->rootObject(); }
    void expectCameraRestored()
    {
        EXPECT_NEAR(root()->property("yaw").toDouble(), 30, 1e-9);
        EXPECT_NEAR(root()->property("pitch").toDouble(), -40, 1e-9);
        EXPECT_NEAR(root()->property("dist").toDouble(), 8000, 1e-9);
    }
    // Sending the event straight to the editor makes the outcome independent of which window is
    // active, and sendEvent returns only after it is handled, so callers can check at once.
    void escape()
    {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(view->textEditor(), &key);
    }
    // The focus loss is simulated: the editor gets the event, but no other widget needs to take
    // the focus.
    void leave()
    {
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(view->textEditor(), &out);
    }

    Source source;
    std::unique_ptr<Viewport3D> view = std::make_unique<Viewport3D>();
    TextObject *text = nullptr;
};

} // namespace

TEST_F(Viewport3DTextEditGpuTest, EscapeDiscardsAndLeavingTheEditorWritesOneStep)
{
    view->beginTextEdit3D(text);
    ASSERT_TRUE(view->gestures().textEdit->active());
    EXPECT_NEAR(root()->property("pitch").toDouble(), -89.99, 1e-6) << "a flat text is seen from straight above";
    EXPECT_NEAR(root()->property("yaw").toDouble(), 0, 1e-9);
    // A small text is framed at the camera's least distance, and the
    // editor is sized from that same distance.
    EXPECT_NEAR(root()->property("dist").toDouble(), 500 * 1.6 / 0.828, 1e-9);
    EXPECT_GE(view->textEditor()->width(), 160);
    EXPECT_TRUE(view->textEditor()->isVisible());
    view->textEditor()->setPlainText(QStringLiteral("Truss B"));
    // The null name goes with an edit that must leave no undo step, in contrast to "Edit Text"
    // further down.
    expectStep(nullptr, [&] { escape(); });
    EXPECT_FALSE(view->gestures().textEdit->active());
    EXPECT_FALSE(view->textEditor()->isVisible());
    EXPECT_TRUE(text->richText().contains(QLatin1String("Truss A")));
    expectCameraRestored();

    // This edit starts from the restored camera, so the same pose check serves both ways of ending
    // an edit.
    view->beginTextEdit3D(text);
    view->textEditor()->setPlainText(QStringLiteral("Truss C"));
    expectStep("Edit Text", [&] { leave(); });
    EXPECT_TRUE(text->richText().contains(QLatin1String("Truss C")));
    expectCameraRestored();
}

TEST_F(Viewport3DTextEditGpuTest, ANewDocumentDiscardsAndAViewThatGoesKeepsTheEdit)
{
    view->beginTextEdit3D(text);
    view->textEditor()->setPlainText(QStringLiteral("Truss D"));
    Document other;
    // The document is swapped while the edit is still open. The view must be given doc again
    // afterwards, because text belongs to doc and other is a local of this test.
    view->setDocument(&other);
    EXPECT_FALSE(view->gestures().textEdit->active());
    EXPECT_TRUE(text->richText().contains(QLatin1String("Truss A"))) << "discarded";
    view->setDocument(&doc);

    view->beginTextEdit3D(text);
    view->textEditor()->setPlainText(QStringLiteral("Truss E"));
    // Taken with the edit already open, so the one extra name expected below can only come from
    // destroying the view.
    const QStringList before = doc.undoStackNames();
    // Destroys the view in mid-edit while doc lives on. From here view is null, and root(),
    // escape() and leave() must not be called.
    view.reset();
    EXPECT_TRUE(text->richText().contains(QLatin1String("Truss E")));
    QStringList expected = before;
    expected.append(QStringLiteral("Edit Text"));
    EXPECT_EQ(doc.undoStackNames(), expected);
}

TEST_F(Viewport3DTextEditGpuTest, TheReadoutAnnouncesOnlyChanges)
{
    QSignalSpy changed(view.get(), &Viewport3D::readoutChanged);
    view->hideReadout();
    EXPECT_EQ(changed.count(), 0) << "hiding a hidden readout";
    view->showReadout(QString(), {10, 10});
    EXPECT_EQ(changed.count(), 0) << "a hidden readout is not moved";
    view->showReadout(QStringLiteral("12 mm"), {10, 10});
    // 10 + 1e-14 is a different double from 10, yet the count stays at 1, so positions are
    // compared with a tolerance.
    view->showReadout(QStringLiteral("12 mm"), {10, 10 + 1e-14});
    EXPECT_EQ(changed.count(), 1);
    view->showReadout(QStringLiteral("12 mm"), {11, 10});
    EXPECT_EQ(changed.count(), 2);
    // Hiding the shown text brings the count to 3, and switching on emphasis with nothing shown
    // brings it to 4.
    view->hideReadout();
    view->setReadoutEmphasis(true);
    EXPECT_EQ(changed.count(), 4);
    // There is no text to remove here, but the emphasis is reset, and that alone is announced.
    view->hideReadout();
    EXPECT_EQ(changed.count(), 5) << "an emphasised empty readout clears once";
    EXPECT_FALSE(view->readoutEmphasis());
    view->showReadout(QStringLiteral("12 mm"), {10, 10});
    // An empty text hides a visible readout: showing "12 mm" made the count 6 and this makes it 7,
    // so the hideReadout below has nothing left to announce.
    view->showReadout(QString(), {10, 10});
    EXPECT_EQ(changed.count(), 7);
    view->hideReadout();
    EXPECT_EQ(changed.count(), 7) << "an emptied readout is hidden already";
}
