// The in-place text editor of the 3D view on its own: a plain widget for
// the view, a camera over a stand-in scene root, and a document.
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "view3d/CameraRig.h"
#include "view3d/TextEdit3D.h"

#include "tests/ops/OpsTestSupport.h"
#include "tests/view3d/FakePickSource.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QQuickItem>
#include <QTextEdit>
#include <QWidget>

#include <cmath>
#include <memory>
#include <vector>

using namespace VRO;
using namespace VRO::testing;

namespace {

// Serves the camera and the editor at once, as one object. The document and the scene root can be
// taken away in the middle of a test, by clearing doc or resetting root, to see how an open or a
// starting edit copes.
struct Host : CameraHost, TextEditHost
{
    Document *doc = nullptr;
    QWidget view;
    // A bare item is enough here, because the camera's values are read back from it as properties
    // by name, through prop().
    std::unique_ptr<QQuickItem> root = std::make_unique<QQuickItem>();
    std::vector<UniqueId> rewritten;

    QWidget *overView() override { return &view; }
    QQuickItem *sceneRoot() const override { return root.get(); }
    Document *document() const override { return doc; }
    bool bakedSpaceKnown() const override { return true; }
    // Swaps y and z, so the document point (1000, 2000, 300) becomes (1000, 300, 2000) in baked
    // space. docFromBaked makes the same swap again to undo it, and both have to change together.
    QVector3D bakedFromDoc(const glm::dvec3 &p) const override { return QVector3D(float(p.x), float(p.z), float(p.y)); }
    glm::dvec3 docFromBaked(const QVector3D &b) const override { return {b.x(), b.z(), b.y()}; }
    void restoreAwaitsBake() override {}
    void flyStarted() override {}
    void flyStopped() override {}
    void showCentredReadout(const QString &) override {}
    // Collects the ids in order and keeps repeats, so a test can tell one report from two.
    void textRewritten(const UniqueId &id) override { rewritten.push_back(id); }
};

// The canvas: what a plan click at a point finds, and the points asked.
struct Source : test::FakePickSource
{
    bool hasHitTest = true;
    UniqueId under = UniqueId::createNull();
    // Mutable because planHit is const and still has to note the point.
    mutable std::vector<QPointF> asked;
    bool planHit(const QPointF &world, UniqueId &id) const override
    {
        // The point is noted and the id written even when the answer is false. A caller that
        // looked at the id without the return value would therefore find a text where the canvas
        // claims no hit test.
        asked.push_back(world);
        id = under;
        return hasHitTest;
    }
};

class TextEdit3DTest : public OpsTest
{
protected:
    void SetUp() override
    {
        host.doc = &doc;
        source.doc = &doc;
        // A source that isn't null stands for a canvas being there; the double click test sets it
        // to null for the row without one.
        source.source = &records;
        host.view.resize(400, 300);
        setUpStep([&] {
            text = doc.addObject<TextObject>();
            text->setRichText(QStringLiteral("<p>Truss A</p>"));
            text->setLocation({1000, 2000, 300});
        });
        // Angles, distance and target all differ from zero, so a camera that was reset and not put
        // back would fail expectCameraBack.
        camera.setOrbit(30, -40, 8000, QVector3D(1, 2, 3));
    }
    double prop(const char *name) const { return host.root->property(name).toDouble(); }
    // Compares with the orbit given in SetUp, so it holds after an edit has closed and not while
    // one is open.
    void expectCameraBack()
    {
        EXPECT_NEAR(prop("yaw"), 30, 1e-9);
        EXPECT_NEAR(prop("pitch"), -40, 1e-9);
        EXPECT_NEAR(prop("dist"), 8000, 1e-9);
        EXPECT_EQ(host.root->property("target").value<QVector3D>(), QVector3D(1, 2, 3));
    }
    // A key press has to be reported as handled, and a focus change has to be let through so that
    // the widget still gets it. Each event sent this way checks that rule, even with no edit open.
    void send(QEvent &event) { EXPECT_EQ(edit.editorEvent(&event), event.type() == QEvent::KeyPress); }
    void escape()
    {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        send(key);
    }
    void leave()
    {
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        send(out);
    }
    bool says(const char *words) const { return text->richText().contains(QLatin1String(words)); }

    // The order of these members matters. The camera takes the host by reference, and the editor
    // takes the host, the source and the camera, so each is built after what it refers to and
    // destroyed before it.
    Host host;
    Scene2DRenderer records;
    Source source;
    CameraRig camera{host};
    TextEdit3D edit{host, source, camera};
    TextObject *text = nullptr;
};

} // namespace

TEST_F(TextEdit3DTest, TheCameraFacesTheTextAndComesBackEitherWay)
{
    EXPECT_EQ(edit.editor(), nullptr) << "made with the first edit";
    edit.begin(text);
    ASSERT_TRUE(edit.active());
    ASSERT_NE(edit.editor(), nullptr);
    EXPECT_TRUE(edit.isEditor(edit.editor()));
    EXPECT_FALSE(edit.isEditor(&host.view));
    EXPECT_EQ(edit.editor()->parent(), &host.view) << "the view owns it";
    EXPECT_NEAR(prop("pitch"), -CameraRig::kPitchLimit, 1e-6) << "a flat text is seen from straight above";
    EXPECT_NEAR(prop("yaw"), 0, 1e-9);
    // A small text is framed at the camera's least distance, and the
    // editor is sized from that same distance.
    EXPECT_NEAR(prop("dist"), 500 * 1.6 / 0.828, 1e-9);
    // The view is 400 wide in SetUp, so nine tenths of it gives the upper bound of 360.
    EXPECT_GE(edit.editor()->width(), 160);
    EXPECT_LE(edit.editor()->width(), 360) << "within nine tenths of the view";
    EXPECT_TRUE(edit.editor()->isVisible());
    EXPECT_TRUE(edit.editor()->toPlainText().contains(QLatin1String("Truss A")));

    edit.editor()->setPlainText(QStringLiteral("Truss B"));
    // The null name expects no undo step at all. The changed words are in the widget by now, so
    // this shows that Escape drops them without writing to the document.
    expectStep(nullptr, [&] { escape(); });
    EXPECT_FALSE(edit.active());
    // Closing hides the editor but does not destroy it: the same pointer is still read here, and
    // the next edit fills it again.
    EXPECT_FALSE(edit.editor()->isVisible());
    EXPECT_TRUE(says("Truss A")) << "Escape discards";
    EXPECT_TRUE(host.rewritten.empty());
    expectCameraBack();

    edit.begin(text);
    edit.editor()->setPlainText(QStringLiteral("Truss C"));
    // Losing the focus commits the edit as one named step, in contrast to Escape above.
    expectStep("Edit Text", [&] { leave(); });
    EXPECT_TRUE(says("Truss C"));
    EXPECT_EQ(host.rewritten, std::vector<UniqueId>{text->id()}) << "its picture and bake are redone";
    expectCameraBack();

    // Neither ends what is not open.
    expectStep(nullptr, [&] {
        leave();
        edit.end(true);
    });
    // Still the one report from the commit above. end(true) asks to keep the words, but with no
    // edit open there is nothing to write and nobody to tell.
    EXPECT_EQ(host.rewritten.size(), 1u);
}

TEST_F(TextEdit3DTest, AnEditOpenWhenAnotherBeginsIsKept)
{
    TextObject *other = nullptr;
    setUpStep([&] {
        other = doc.addObject<TextObject>();
        other->setRichText(QStringLiteral("<p>Other</p>"));
    });
    edit.begin(text);
    edit.editor()->setPlainText(QStringLiteral("Truss D"));
    // Only begin() runs inside the expected step, so the commit of the first text must come from
    // opening the second. Without it the words typed so far would be lost when the editor is
    // refilled.
    expectStep("Edit Text", [&] { edit.begin(other); });
    EXPECT_TRUE(says("Truss D"));
    EXPECT_TRUE(edit.active());
    EXPECT_TRUE(edit.editor()->toPlainText().contains(QLatin1String("Other")));
    edit.end(false);
    // The camera returns to where it stood before the first edit, not to the view of the first
    // text. The second begin must not take the already turned camera as the place to go back to.
    expectCameraBack();
}

TEST_F(TextEdit3DTest, NothingOpensWithoutATextOrAScene)
{
    edit.begin(nullptr);
    EXPECT_FALSE(edit.active());
    // With the root gone there is nothing to hold the camera's values, so begin() has to give up
    // before it makes the editor, which is why editor() is still null below.
    host.root.reset();
    edit.begin(text);
    EXPECT_FALSE(edit.active()) << "no scene to turn";
    EXPECT_EQ(edit.editor(), nullptr);
}

TEST_F(TextEdit3DTest, AnEditWhoseTextWentOrWhoseDocumentWentWritesNothing)
{
    edit.begin(text);
    edit.editor()->setPlainText(QStringLiteral("Truss E"));
    // Copied before the removal, since the text pointer must not be read afterwards; the id is
    // also what finds the object again after the undo.
    const UniqueId id = text->id();
    setUpStep([&] { doc.removeObject(id); });
    // Taken after the removal, so that the removal's own step is in both lists and a difference
    // could come only from end().
    const QStringList before = doc.undoStackNames();
    edit.end(true);
    EXPECT_EQ(doc.undoStackNames(), before);
    EXPECT_TRUE(host.rewritten.empty());
    EXPECT_FALSE(edit.active());
    // The camera comes back even though there was no text left to write to.
    expectCameraBack();

    doc.undo();
    // Looked up by id, as the undo isn't assumed to bring the object back at its old address.
    auto *back = qobject_cast<TextObject *>(doc.objectById(id));
    ASSERT_NE(back, nullptr);
    edit.begin(back);
    // The document goes while the edit is open. end(true) then has nowhere to write, but it must
    // still close the edit.
    host.doc = nullptr;
    edit.end(true);
    EXPECT_FALSE(edit.active());
    EXPECT_TRUE(host.rewritten.empty());
    EXPECT_TRUE(back->richText().contains(QLatin1String("Truss A")));
}

// A double click on the scene opens the text the plan finds under it, at
// the document point of the scene's hit; anything else opens nothing.
TEST_F(TextEdit3DTest, ADoubleClickOpensTheTextThePlanFindsThere)
{
    RectangleObject *rectangle = nullptr;
    setUpStep([&] { rectangle = doc.addObject<RectangleObject>(); });
    enum Under { Text, Rectangle, Nothing };
    // The first row meets every condition, and each later row changes one column of it, so a
    // failure points to the one condition that was not checked.
    const struct
    {
        const char *what;
        bool hit;
        Under under;
        bool canvas;
        bool hitTest;
        bool opens;
    } cases[] = {
        {"the text under the hit", true, Text, true, true, true},
        {"no scene hit", false, Text, true, true, false},
        {"another kind of object", true, Rectangle, true, true, false},
        {"nothing on the plan there", true, Nothing, true, true, false},
        {"no canvas to ask", true, Text, false, true, false},
        {"a canvas that cannot hit-test", true, Text, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        source.asked.clear();
        source.source = c.canvas ? &records : nullptr;
        // In the last row the source still hands out the text's id along with a false answer, so
        // the edit has to go by the answer.
        source.hasHitTest = c.hitTest;
        source.under = c.under == Text ? text->id() : c.under == Rectangle ? rectangle->id() : UniqueId::createNull();
        // Baked space is y up: the scene's (x, height, y).
        edit.doubleClick(c.hit, QVector3D(1000, 300, 2000));
        EXPECT_EQ(edit.active(), c.opens);
        if (c.opens) {
            ASSERT_EQ(source.asked.size(), 1u);
            // The hit (1000, 300, 2000) turns into (1000, 2000, 300) in the document, and the plan
            // is asked without the height of 300.
            EXPECT_EQ(source.asked.front(), QPointF(1000, 2000)) << "the plan is asked in document space";
            EXPECT_TRUE(edit.editor()->toPlainText().contains(QLatin1String("Truss A")));
        }
        // Closes the edit for the next row, without writing; on the rows that opened nothing it
        // has no effect.
        edit.end(false);
    }
}
