/*
 * Drives the align and distribute panel on a 2D canvas view: three rectangles at known places are
 * opened as its targets, operation buttons are clicked, and the locations are read back from the
 * objects. A preview moves the real objects without adding an undo step, so the tests check both
 * where they stand while previewed and where they end up after a cancel, an apply, a removal or
 * the panel's destruction. The fixture makes the rectangles anew for each test and knows their
 * starting places. The later tests cover the window itself: its remembered position, dragging,
 * glyphs and theme.
 */
#include "tools/AlignDistributePanel.h"

#include "ops/DeletionOps.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "widgets/theme/ThemeManager.h"

#include "tests/tools/CanvasToolFixture.h"

#include "support/WaitUntil.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

using namespace VRO;
using namespace VRO::testing;
using namespace VRO::drawtest;

namespace {

// Spans in x and y: a covers 0..100 and 0..100, b 500..700 and 300..400, c -400..-350 and
// 900..950. A location is the corner with the smaller coordinates, so right edges aligned at 700
// put a at 600, b at 500 and c at 650. Expected values throughout the tests follow from these
// numbers; changing a rectangle means working them out again.
class AlignPanelTest : public CanvasToolFixture
{
protected:
    void SetUp() override
    {
        CanvasToolFixture::SetUp();
        // Removing the group name drops the keys under it, the saved position included, so a place
        // stored by an earlier test cannot decide where this one's panel opens.
        QSettings().remove(QStringLiteral("AlignDistributePanel"));
        a = rectAt(0, 0, 100, 100);
        b = rectAt(500, 300, 200, 100);
        c = rectAt(-400, 900, 50, 50);
    }

    // Reads the members at the time of the call, so a test that replaces c gets the new one.
    QList<DocumentObject *> three() const { return {a, b, c}; }

    // Compares with the values given in SetUp, z being 0. It reads through a, b and c, so all
    // three objects must still exist.
    void expectAtStart() const
    {
        expectVec(a->location(), {0, 0, 0});
        expectVec(b->location(), {500, 300, 0});
        expectVec(c->location(), {-400, 900, 0});
    }

    // Adds and locks the layer in one step. The pointer comes out through the lambda's reference
    // capture; callers link objects to the layer in a later step.
    DesignLayer *lockedLayer()
    {
        DesignLayer *layer = nullptr;
        setUpStep([&] {
            layer = qobject_cast<DesignLayer *>(doc.addDesignLayer(QStringLiteral("Locked")));
            layer->setLocked(true);
        });
        return layer;
    }

    // Visibility is a factor, and 0 is what makes the department's members count as hidden.
    Department *hiddenDepartment()
    {
        Department *department = nullptr;
        setUpStep([&] {
            department = qobject_cast<Department *>(doc.addDepartment(QStringLiteral("Hidden")));
            department->setVisibility(0.0);
        });
        return department;
    }

    RectangleObject *a = nullptr;
    RectangleObject *b = nullptr;
    RectangleObject *c = nullptr;
};

} // namespace

TEST_F(AlignPanelTest, OpeningNeedsTwoUnlockedVisibleObjects)
{
    RectangleObject *d = rectAt(50, 50, 10, 10);
    RectangleObject *e = rectAt(70, 50, 10, 10);
    // e carries the lock itself, while b gets one through its layer: two separate reasons for
    // being left out.
    setUpStep([&] { e->setLocked(true); });
    DesignLayer *locked = lockedLayer();
    Department *hidden = hiddenDepartment();
    // After this step a and d qualify, b is on the locked layer, c is in the hidden department and
    // e is locked. The rows below rely on that.
    setUpStep([&] {
        b->designLayerLink().setLink(locked);
        c->departmentLink().setLink(hidden);
    });
    struct Case
    {
        const char *name;
        QList<DocumentObject *> objects;
        bool opens;
        // Empty for a refused open, even when items were excluded on the way to it.
        QString notice;
    };
    const Case cases[] = {
        {"one object", {a}, false, {}},
        {"one of two on a locked layer", {a, b}, false, {}},
        {"locked and hidden leave one", {a, b, c}, false, {}},
        {"the same object twice", {a, a}, false, {}},
        {"a locked object", {a, e}, false, {}},
        {"two of four qualify", {a, b, c, d}, true,
         QStringLiteral("Locked-layer items were excluded. Hidden items were excluded.")},
        {"two plain", {a, d}, true, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh panel and spy for each row, so the count starts at 0: a refusal for too few
        // targets emits closed() once, a successful open not at all.
        AlignDistributePanel panel(view.get());
        QSignalSpy closed(&panel, &AlignDistributePanel::closed);
        EXPECT_EQ(panel.open(&doc, k.objects), k.opens);
        EXPECT_EQ(panel.isVisible(), k.opens);
        EXPECT_EQ(closed.count(), k.opens ? 0 : 1);
        EXPECT_EQ(panel.noticeText(), k.notice);
        if (k.opens) {
            EXPECT_EQ(panel.targetObjects().size(), 2);
        }
    }
    AlignDistributePanel panel(view.get());
    QSignalSpy closed(&panel, &AlignDistributePanel::closed);
    EXPECT_FALSE(panel.open(nullptr, three()));
    EXPECT_EQ(closed.count(), 0) << "a null document is refused at once";
}

TEST_F(AlignPanelTest, AReopenThatFindsTooFewTargetsLeavesThePanelHidden)
{
    DesignLayer *locked = lockedLayer();
    AlignDistributePanel panel(view.get());
    QSignalSpy closed(&panel, &AlignDistributePanel::closed);
    ASSERT_TRUE(panel.open(&doc, three()));
    // The preview must be up before the second open, so that the refusal has moved objects to put
    // back: a and b stand at x -400 here.
    panel.operationButton(0, Ops::AlignOp::MinEdge)->click();
    ASSERT_TRUE(panel.previewShown());
    // The selection stays, but its layer is locked meanwhile.
    setUpStep([&] {
        b->designLayerLink().setLink(locked);
        c->designLayerLink().setLink(locked);
    });
    // Only a still qualifies, one short of the two needed.
    EXPECT_FALSE(panel.open(&doc, three()));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(panel.isVisible()) << "closed() was said, so the panel is gone";
    EXPECT_FALSE(panel.previewShown());
    expectAtStart();
}

TEST_F(AlignPanelTest, MetaObjectDeclaresTheSignalAndSlotsInOrder)
{
    const QMetaObject &meta = AlignDistributePanel::staticMetaObject;
    QStringList own;
    // methodOffset() skips the inherited methods, leaving the panel's own in index order, signals
    // first. Adding, renaming or reordering a signal or slot changes the joined text.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        own << QString::fromLatin1(meta.method(i).methodSignature());
    EXPECT_EQ(own.join(u' ').toStdString(), "closed() onOperationToggled() onLivePreviewToggled(bool) onApply() "
                                            "onCancel() onThemeChanged()");
}

TEST_F(AlignPanelTest, VisibilityFactorsMultiply)
{
    DesignLayer *half = nullptr;
    ObjectType *type = nullptr;
    // The factors come to 0.5 for a, from its layer, and 0.5 × 0 = 0 for b, from its layer and
    // type. A product of 0 excludes an object; 0.5 does not.
    setUpStep([&] {
        half = qobject_cast<DesignLayer *>(doc.addDesignLayer(QStringLiteral("Half")));
        half->setVisibility(0.5);
        type = qobject_cast<ObjectType *>(doc.addObjectType(QStringLiteral("Gone")));
        type->setVisibility(0.0);
        a->designLayerLink().setLink(half);
        b->designLayerLink().setLink(half);
        b->objectTypeLink().setLink(type);
        a->setVisible(false);
    });
    AlignDistributePanel panel(view.get());
    ASSERT_TRUE(panel.open(&doc, three())) << "an object's own Visible flag is not consulted";
    EXPECT_EQ(panel.targetObjects(), (QList<SceneObject *>{a, c}));
    EXPECT_EQ(panel.noticeText(), QStringLiteral("Hidden items were excluded."));
}

TEST_F(AlignPanelTest, LivePreviewMovesWithoutAStepAndEveryWayOutRestores)
{
    struct Case
    {
        const char *name;
        // Takes the panel as an argument because the table is built before a panel exists.
        std::function<void(AlignDistributePanel &)> leave;
    };
    // The last row sets axis 0 alone. The other two axes were never given an operation, so this
    // leaves None on all three.
    const Case cases[] = {
        {"Cancel", [](AlignDistributePanel &p) { p.cancelButton()->click(); }},
        {"selection change", [this](AlignDistributePanel &) { view->setSelectedObjects({a}); }},
        {"window close", [](AlignDistributePanel &p) { p.close(); }},
        {"live preview off", [](AlignDistributePanel &p) { p.livePreviewBox()->setChecked(false); }},
        {"clearing before a save", [](AlignDistributePanel &p) { p.clearPreview(); }},
        {"None everywhere", [](AlignDistributePanel &p) { p.setAxisOp(0, Ops::AlignOp::None); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        AlignDistributePanel panel(view.get());
        // The selection row depends on this connection. The panel is the receiver, so Qt drops the
        // connection when the panel dies at the end of the row.
        QObject::connect(view.get(), &Canvas2DView::selectionChanged, &panel,
                         &AlignDistributePanel::onSelectionChanged);
        ASSERT_TRUE(panel.open(&doc, three()));
        // Compared twice below: neither the preview nor the way out of it may add a step.
        const QStringList stack = doc.undoStackNames();
        panel.operationButton(0, Ops::AlignOp::MinEdge)->click();
        EXPECT_TRUE(panel.previewShown());
        EXPECT_EQ(a->location().x, -400);
        EXPECT_EQ(b->location().x, -400);
        EXPECT_EQ(b->location().y, 300) << "other axes stay";
        EXPECT_EQ(doc.undoStackNames(), stack) << "the preview adds no step";
        k.leave(panel);
        expectAtStart();
        EXPECT_EQ(doc.undoStackNames(), stack);
    }
}

TEST_F(AlignPanelTest, ApplyMakesOneStepThatUndoRestores)
{
    AlignDistributePanel panel(view.get());
    QSignalSpy closed(&panel, &AlignDistributePanel::closed);
    ASSERT_TRUE(panel.open(&doc, three()));
    panel.operationButton(1, Ops::AlignOp::MaxEdge)->click();
    // Taken after the click, when the objects have already moved, so the one name added later can
    // only come from the apply.
    const QStringList stack = doc.undoStackNames();
    panel.applyButton()->click();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(closed.count(), 1);
    QStringList expected = stack;
    expected << QStringLiteral("Align & Distribute");
    EXPECT_EQ(doc.undoStackNames(), expected);
    // Bottom edges (the larger plan Y) line up at 950.
    EXPECT_EQ(a->location().y, 850);
    EXPECT_EQ(b->location().y, 850);
    EXPECT_EQ(c->location().y, 900);
    // A single undo has to put all three objects back, since the apply made a single step.
    doc.undo();
    expectAtStart();

    // A reopened panel starts at None on every axis.
    ASSERT_TRUE(panel.open(&doc, three()));
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_EQ(panel.axisOpFor(axis), Ops::AlignOp::None);
    EXPECT_FALSE(panel.previewShown());
}

TEST_F(AlignPanelTest, LivePreviewSwitchReappliesTheCheckedOperations)
{
    AlignDistributePanel panel(view.get());
    ASSERT_TRUE(panel.open(&doc, three()));
    panel.livePreviewBox()->setChecked(false);
    // With the box off, a click records the choice but moves nothing; switching the box on then
    // applies it.
    panel.operationButton(0, Ops::AlignOp::Center)->click();
    expectAtStart();
    panel.livePreviewBox()->setChecked(true);
    EXPECT_TRUE(panel.previewShown());
    // The half widths are 50, 100 and 25, so equal centres mean a.x + 50 = b.x + 100 = c.x + 25.
    // The test leaves the shared value itself open.
    const double centre = a->location().x + 50;
    EXPECT_DOUBLE_EQ(b->location().x + 100, centre);
    EXPECT_DOUBLE_EQ(c->location().x + 25, centre);
    panel.onCancel();
    expectAtStart();
}

TEST_F(AlignPanelTest, AnOutsideMoveBecomesTheNewStart)
{
    AlignDistributePanel panel(view.get());
    ASSERT_TRUE(panel.open(&doc, three()));
    panel.operationButton(0, Ops::AlignOp::MinEdge)->click();
    // The preview had b at x -400. The edit makes its left edge, -2000, the smallest, so a and c
    // have to follow it there.
    setUpStep([&] { b->setLocation({-2000, 700, 0}); });
    // Polls, because the panel may answer the change later than the step that made it.
    ASSERT_TRUE(VRO::test::waitUntil([&] { return a->location().x == -2000.0; })) << a->location().x;
    EXPECT_EQ(c->location().x, -2000);
    EXPECT_EQ(b->location().y, 700);
    panel.onCancel();
    // a returns to its own start, while b's start has become the edited place.
    expectVec(a->location(), {0, 0, 0});
    expectVec(b->location(), {-2000, 700, 0}); // the outside edit stays
}

TEST_F(AlignPanelTest, ARemovedTargetDropsOut)
{
    AlignDistributePanel panel(view.get());
    ASSERT_TRUE(panel.open(&doc, three()));
    panel.operationButton(0, Ops::AlignOp::MaxEdge)->click();
    const UniqueId cId = c->id();
    // Clearing puts the objects back but keeps the checked operation: the apply below still aligns
    // right edges, now for a and b alone. b reaches 700 and is 200 wide, so it stays at 500, and a
    // moves to 700 - 100 = 600.
    panel.clearPreview();
    setUpStep([&] { doc.removeObjects({cId}); });
    EXPECT_EQ(panel.targetObjects(), (QList<SceneObject *>{a, b}));
    panel.onApply();
    EXPECT_EQ(a->location().x, 600) << "right edges at b's 700";
    EXPECT_EQ(b->location().x, 500);
}

TEST_F(AlignPanelTest, ATargetRemovedDuringThePreviewComesBackWhereItReallyWas)
{
    // A script, a peer or the canvas removes a target while it is shown
    // aligned: bringing it back must not move it to where nobody put it.
    struct Case
    {
        const char *name;
        std::function<void(const UniqueId &)> remove;
        std::function<void()> bringBack;
    };
    // In the first three rows the undo brings the object back. In the last one the undo is the
    // removal, as c's making is the newest step, and the redo brings it back.
    const Case cases[] = {
        {"Delete Objects step", [this](const UniqueId &id) { Ops::deleteObjects(&doc, {id}); },
         [this] { doc.undo(); }},
        {"single removal in a step", [this](const UniqueId &id) { setUpStep([&] { doc.removeObject(id); }); },
         [this] { doc.undo(); }},
        {"the canvas's Delete",
         [this](const UniqueId &id) {
             view->setSelectedObjects({doc.objectById(id)});
             ASSERT_TRUE(view->deleteSelection());
         },
         [this] { doc.undo(); }},
        {"its making undone, then redone", [this](const UniqueId &) { doc.undo(); }, [this] { doc.redo(); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // The previous row's rectangle stays in the document, but three() now returns the new one,
        // so the old one takes no part.
        c = rectAt(-400, 900, 50, 50); // made last, for the case that undoes its making
        AlignDistributePanel panel(view.get());
        ASSERT_TRUE(panel.open(&doc, three()));
        panel.operationButton(0, Ops::AlignOp::MaxEdge)->click();
        ASSERT_EQ(c->location().x, 650) << "right edges at b's 700";
        const UniqueId cId = c->id();
        k.remove(cId);
        ASSERT_EQ(doc.objectById(cId), nullptr);
        EXPECT_EQ(panel.targetObjects(), (QList<SceneObject *>{a, b}));
        EXPECT_EQ(a->location().x, 600) << "the others stay previewed";
        k.bringBack();
        // Looked up again by id, since the pointer from before the removal may no longer be the
        // object in the document.
        auto *back = byId<RectangleObject>(cId);
        ASSERT_TRUE(back);
        // The real start, not the previewed x of 650.
        expectVec(back->location(), {-400, 900, 0});
        panel.onCancel();
        expectVec(a->location(), {0, 0, 0});
        expectVec(b->location(), {500, 300, 0});
    }
}

TEST_F(AlignPanelTest, DestroyingThePanelRestoresPositions)
{
    {
        // The inner block ends the panel's life while the objects can still be read. Nothing
        // cancels or closes the panel first, so its destruction alone has to restore them.
        AlignDistributePanel panel(view.get());
        ASSERT_TRUE(panel.open(&doc, three()));
        // Operations on two axes at once, so restoring has to undo their combined effect.
        panel.operationButton(2, Ops::AlignOp::DistributeCenters)->click();
        panel.operationButton(0, Ops::AlignOp::DistributeSpacing)->click();
        EXPECT_TRUE(panel.previewShown());
    }
    expectAtStart();
}

TEST_F(AlignPanelTest, PositionIsRememberedOnlyWhenOnTheScreen)
{
    QWidget owner;
    owner.setGeometry(100, 100, 600, 400);
    const QPoint outside(-100000, -100000);
    // Stored before open(), and far off any ordinary screen, so the saved place has to be passed
    // over.
    QSettings().setValue(QStringLiteral("AlignDistributePanel/pos"), outside);
    AlignDistributePanel panel(view.get(), &owner);
    ASSERT_TRUE(panel.open(&doc, three()));
    // QRect's integer centre of the owner is (399, 299): x runs from 100 to 699 and y from 100 to
    // 499.
    EXPECT_EQ(panel.pos(), owner.geometry().center() - QPoint(panel.width() / 2, panel.height() / 2)) << "centred on its parent";
    panel.move(20, 30);
    // Cancelling writes the position. The move to (200, 200) comes after it, with the panel
    // closed, and must not count, so the reopen goes back to (20, 30).
    panel.onCancel();
    EXPECT_EQ(QSettings().value(QStringLiteral("AlignDistributePanel/pos")).toPoint(), QPoint(20, 30));
    panel.move(200, 200);
    ASSERT_TRUE(panel.open(&doc, three()));
    EXPECT_EQ(panel.pos(), QPoint(20, 30));
    panel.onCancel();
}

TEST_F(AlignPanelTest, TheHeaderDragsTheWindowAndNothingElseDoes)
{
    AlignDistributePanel panel(view.get());
    ASSERT_TRUE(panel.open(&doc, three()));
    QWidget *header = panel.findChild<QWidget *>(QStringLiteral("AdHeader"));
    ASSERT_NE(header, nullptr);
    // Delivers the event straight to the panel, not to the child under the point, and
    // synchronously, so pos() can be read right after it.
    const auto send = [&panel](QEvent::Type type, const QPoint &local, Qt::MouseButton button,
                               Qt::MouseButtons held, const QPoint &global) {
        QMouseEvent event(type, QPointF(local), QPointF(global), button, held, Qt::NoModifier);
        QApplication::sendEvent(&panel, &event);
    };
    struct Case
    {
        const char *name;
        QPoint press;
        Qt::MouseButton button;
        bool drags;
    };
    const QPoint inHeader = header->geometry().center();
    const QPoint belowHeader(inHeader.x(), header->geometry().bottom() + 20);
    const Case cases[] = {
        {"left press on the header", inHeader, Qt::LeftButton, true},
        {"right press on the header", inHeader, Qt::RightButton, false},
        {"left press below it", belowHeader, Qt::LeftButton, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        panel.move(300, 200);
        const QPoint start = panel.pos();
        // Worked out before the drag, because the same local point maps to another screen place
        // once the window has moved. A drag by (50, 30) from (300, 200) must end at (350, 230).
        const QPoint global = panel.mapToGlobal(k.press);
        send(QEvent::MouseButtonPress, k.press, k.button, k.button, global);
        send(QEvent::MouseMove, k.press + QPoint(50, 30), Qt::NoButton, k.button, global + QPoint(50, 30));
        EXPECT_EQ(panel.pos(), k.drags ? start + QPoint(50, 30) : start);
        send(QEvent::MouseButtonRelease, k.press + QPoint(50, 30), k.button, Qt::NoButton, global + QPoint(50, 30));
        // Released, the pointer no longer carries the window.
        send(QEvent::MouseMove, k.press + QPoint(90, 90), Qt::NoButton, Qt::LeftButton, global + QPoint(90, 90));
        // The move just sent claims a held left button, so it has to be the release that ended the
        // drag, not the button state in the event.
        EXPECT_EQ(panel.pos(), k.drags ? start + QPoint(50, 30) : start);
    }
    panel.onCancel();
}

TEST_F(AlignPanelTest, GlyphsAreRecolouredAndBadOnesLeaveNoIcon)
{
    AlignDistributePanel panel(view.get());
    for (int axis = 0; axis < 3; ++axis) {
        // Values 1 to 5 are operations with a button on each axis, 15 buttons in all.
        for (int op = 1; op <= 5; ++op) {
            QToolButton *button = panel.operationButton(axis, Ops::AlignOp(op));
            ASSERT_NE(button, nullptr);
            EXPECT_FALSE(button->icon().isNull()) << axis << "/" << op;
            EXPECT_FALSE(button->toolTip().isEmpty());
        }
        EXPECT_FALSE(panel.beforeImage(axis)->pixmap().isNull());
    }
    EXPECT_EQ(panel.operationButton(1, Ops::AlignOp::MinEdge)->toolTip(), QStringLiteral("Align top edges"));
    EXPECT_EQ(panel.operationButton(2, Ops::AlignOp::MaxEdge)->toolTip(), QStringLiteral("Align front edges"));

    const QPixmap green = AlignDistributePanel::renderGlyph(
        QStringLiteral(":/diagrams/align-distribute/glyphs/align-left-after.svg"), QColor(0, 255, 0), 48, 2.0);
    ASSERT_FALSE(green.isNull());
    // 48 logical pixels at a ratio of 2.0 make 96 device pixels a side.
    EXPECT_EQ(green.size(), QSize(96, 96));
    EXPECT_DOUBLE_EQ(green.devicePixelRatio(), 2.0);
    const QImage image = green.toImage();
    bool sawGreen = false;
    // One nearly opaque, strongly green pixel is enough, and both loops stop at the first. The
    // thresholds leave room for slightly blended colours.
    for (int y = 0; y < image.height() && !sawGreen; ++y)
        for (int x = 0; x < image.width() && !sawGreen; ++x) {
            const QColor px = image.pixelColor(x, y);
            sawGreen = px.alpha() > 200 && px.green() > 200 && px.red() < 60 && px.blue() < 60;
        }
    EXPECT_TRUE(sawGreen) << "the boxes took the colour";

    QTemporaryDir dir;
    struct Bad
    {
        const char *name;
        // Empty means that no file is written, so that row asks for a path that does not exist.
        QByteArray bytes;
    };
    const Bad bad[] = {
        {"missing", QByteArray()},
        {"not svg", "hello"},
        {"no size", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"0\" height=\"0\"/>"},
        {"cut short", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\"><rect"},
        {"huge", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1e30\" height=\"1e30\"/>"},
    };
    for (const Bad &k : bad) {
        SCOPED_TRACE(k.name);
        const QString path = dir.filePath(QString::fromLatin1(k.name));
        if (!k.bytes.isEmpty()) {
            // Destroyed at the end of this block, which flushes and closes the file before
            // renderGlyph reads it.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(k.bytes);
        }
        const QPixmap picture = AlignDistributePanel::renderGlyph(path, Qt::red, 24, 1.0);
        // QByteArray compares by content, where two char pointers would compare by address. The
        // huge row is well-formed SVG and may give a picture, so only its width is bounded; a null
        // picture, of width 0, passes too.
        if (QByteArray(k.name) != "huge") {
            EXPECT_TRUE(picture.isNull());
        } else {
            EXPECT_LE(picture.width(), 24) << "scaled to the asked size";
        }
    }
}

TEST_F(AlignPanelTest, ThemeChangesRestyleThePanel)
{
    AlignDistributePanel panel(view.get());
    const QString before = panel.styleSheet();
    ThemeManager &themes = ThemeManager::instance();
    const std::string_view was = themes.palette().name;
    // Selects the theme to switch to, so that the change is a real one, and later the theme to go
    // back to.
    const bool dark = was == "Dark";
    themes.setTheme(dark ? "Light" : "Dark");
    ASSERT_NE(themes.palette().name, was);
    EXPECT_NE(panel.styleSheet(), before);
    // Stricter than the check before it, which any change of the sheet would satisfy: the new
    // background must appear in it, with alpha 255.
    EXPECT_TRUE(panel.styleSheet().contains(QStringLiteral("rgba(%1,%2,%3,255)")
                                                .arg(themes.palette().background.red())
                                                .arg(themes.palette().background.green())
                                                .arg(themes.palette().background.blue())));
    EXPECT_FALSE(panel.operationButton(0, Ops::AlignOp::Center)->icon().isNull());
    // The manager is one shared instance, so without this the theme would carry over into later
    // tests.
    themes.setTheme(dark ? "Dark" : "Light");
}
