/*
 * Drives a canvas view in sheet mode through the two ways of editing a viewport in place, its crop
 * outline and its 3D camera, and checks the document, selection, banner and undo stack afterwards.
 * A crop edit keeps its draft on the viewport and stores it on commit, while a camera edit writes
 * straight into the document inside one open transaction that is then committed or rolled back.
 * Wheel zooms and middle drags during a crop edit are undo steps of their own, so cancelling
 * answers them with a further step. The fixtures clear the undo stack after their setup, which
 * lets the tests compare complete lists of step names.
 */
#include "CanvasSheetSupport.h"
#include "canvas/CanvasParts.h"

#include "canvas/EditBanner.h"
#include "canvas/ViewportViewEdit.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/paperwork/Viewport.h"
#include "view3d/Viewport3D.h"
#include "tools/SelectTool.h"
#include "view3d/Viewport3DSource.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace VRO;
using VRO::test::CanvasDoc;
using VRO::test::px;

namespace {

// A sheet with one viewport whose frame spans x 100 to 300 and y 100 to 200. The coordinates in
// the tests follow from that frame and its centre (200, 150), so moving it means recomputing them.
struct SheetDoc : VRO::test::SheetCanvas
{
    SheetDoc()
    {
        viewport = addViewport(QRectF(100, 100, 200, 100));
        // Adding the viewport may not count as a step, since the tests compare the whole undo
        // stack with the names they expect.
        doc.clearUndos();
    }

    // (200, 150) is the frame's centre: 100 + 200 / 2 across and 100 + 100 / 2 up. The camera is
    // read at call time, so a pixel kept from before a zoom or pan can point elsewhere.
    QPoint centrePx() const { return view->camera.worldToScreen(QPointF(200, 150)).toPoint(); }

    // Sends the key press straight to the view and returns once it is handled, so neither keyboard
    // focus nor an event loop is needed. No release follows.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(view.get(), &press);
    }

    Viewport *viewport = nullptr;
};

// A valid crop in the viewport's local coordinates, measured from its centre. On the sheet its
// corners are (120, 110), (280, 110) and (200, 195), all inside the frame. Kind 1 marks a crop
// given by points; a viewport without a stored crop reports kind 0.
Viewport::CropPath triangle()
{
    Viewport::CropPath path;
    path.kind = 1;
    path.points = {QPointF(-80, -40), QPointF(80, -40), QPointF(0, 45)};
    return path;
}

} // namespace

TEST(CanvasViewportEdit, DoubleClickStartsACropEditWithBannerAndHint)
{
    SheetDoc t;
    QSignalSpy modeChanged(t.view.get(), &Canvas2DView::containerEditModeChanged);
    QTest::mouseDClick(t.view.get(), Qt::LeftButton, Qt::NoModifier, t.centrePx());
    ASSERT_EQ(t.view->owners().viewportViewEdit.cropViewport(), t.viewport->id());
    // The double click must enter the mode once: its presses may not start and restart the edit.
    EXPECT_EQ(modeChanged.count(), 1);
    EXPECT_EQ(t.view->selectedObjects(), QList<DocumentObject *>{t.viewport});
    EXPECT_TRUE(t.viewport->cropEditActive());
    ASSERT_TRUE(t.view->editBanner().breadcrumb());
    EXPECT_EQ(t.view->editBanner().breadcrumb()->text(), QStringLiteral("Editing: Viewport View"));
    EXPECT_TRUE(t.view->editBanner().modeToggle()->isHidden());
    ASSERT_TRUE(t.view->editBanner().hints());
    EXPECT_FALSE(t.view->editBanner().hints()->isHidden());
    // The hint label lies over the canvas, so mouse events have to pass through it or the sheet
    // beneath it could not be edited there.
    EXPECT_TRUE(t.view->editBanner().hints()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(t.view->editBanner().hints()->y(), t.view->editBanner().banner()->y() + t.view->editBanner().banner()->height() + 6);
    const QString hint = t.view->editBanner().hints()->text();
    EXPECT_TRUE(hint.startsWith(QStringLiteral(
        "<span style=\"color:#fff;font-weight:600;\">Drag handle or edge: reshape crop</span>")));
    EXPECT_TRUE(hint.contains(QStringLiteral("<span style=\"color:#aaa;\">Scroll: zoom</span>")));
    // Five separators mean six hints in the line, so adding or removing a hint changes this count.
    EXPECT_EQ(hint.count(QStringLiteral("&nbsp;&nbsp;•&nbsp;&nbsp;")), 5);
    // A press elsewhere keeps the viewport selected.
    RectangleObject *other = t.rect(QRectF(500, 500, 20, 20));
    t.view->setSelectedObjects({other});
    t.view->ensureViewportEditSelection();
    EXPECT_EQ(t.view->selectedObjects(), QList<DocumentObject *>{t.viewport});
    t.view->finishViewportCropEdit(false);
    EXPECT_TRUE(t.view->editBanner().banner()->isHidden());
    EXPECT_TRUE(t.view->editBanner().hints()->isHidden());
}

// Compares hit testing before, during and after a crop edit. The edited viewport wins even where
// another shape is drawn over it, and shapes outside it cannot be hit until the edit ends.
TEST(CanvasViewportEdit, WhileACropEditIsOpenOnlyTheEditedViewportIsHit)
{
    SheetDoc t;
    RectangleObject *over = t.rect(QRectF(150, 120, 20, 20));
    RectangleObject *beside = t.rect(QRectF(400, 100, 40, 40));
    // The zoom sets how many scene units a pixel tolerance covers, so the outline cases below hold
    // for this zoom only. The right edge is at x = 300: 300.4 is 0.8 pixels outside it and still
    // hits, while 302 is 4 pixels outside and misses.
    t.view->camera.zoom = 2.0;
    EXPECT_EQ(t.view->hitTest(QPointF(160, 130)), over->id());
    ASSERT_TRUE(t.view->beginViewportCropEdit(t.viewport));
    struct Case
    {
        const char *name;
        QPointF at;
        bool hits;
    };
    // The frame is 200 x 100 around (200, 150); 6 pixels are 3 scene units.
    const Case cases[] = {
        {"a shape drawn over the viewport", {160, 130}, true},
        {"inside the frame", {250, 180}, true},
        {"on the frame's outline", {300.4, 150}, true},
        {"in the grown bounds, off the outline", {302, 150}, false},
        {"another shape", {420, 120}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The second result must stay null too: a shape passed over because of the edit is not to
        // be reported as a blocked hit.
        UniqueId blocked;
        const UniqueId hit = t.view->hitTest(c.at, &blocked);
        EXPECT_EQ(hit, c.hits ? t.viewport->id() : UniqueId::createNull());
        EXPECT_TRUE(blocked.isNull());
    }
    EXPECT_NE(t.view->hitTest(QPointF(420, 120)), beside->id());
    t.view->finishViewportCropEdit(false);
    EXPECT_EQ(t.view->hitTest(QPointF(420, 120)), beside->id());
}

// The double click lands at (380, 20), outside the frame, while another shape is selected. Neither
// may end the crop edit or leave the selection on something other than its viewport.
TEST(CanvasViewportEdit, ASelectToolDoubleClickKeepsTheCropEditedViewportSelected)
{
    SheetDoc t;
    ASSERT_TRUE(t.view->beginViewportCropEdit(t.viewport));
    SelectTool select;
    select.activate(&t.doc);
    t.view->setActiveTool(&select);
    RectangleObject *other = t.rect(QRectF(500, 500, 20, 20));
    t.view->setSelectedObjects({other});
    // The double click alone, without the presses that come before it.
    VRO::test::send(*t.view, QEvent::MouseButtonDblClick, px(*t.view, QPointF(380, 20)), Qt::LeftButton,
                    Qt::LeftButton);
    EXPECT_EQ(t.view->selectedObjects(), QList<DocumentObject *>{t.viewport});
    EXPECT_EQ(t.view->owners().viewportViewEdit.cropViewport(), t.viewport->id());
    // The tool is a local declared after the sheet and is destroyed before it, so the view has to
    // drop its pointer while the tool still exists.
    t.view->setActiveTool(nullptr);
    t.view->finishViewportCropEdit(false);
}

// Cancelling does not undo the steps made during the edit. It writes the starting source view back
// as a new step, so the zoomed case ends with "Zoom Viewport Source" followed by "Cancel Viewport
// View Edit", and undo can still return to the zoomed view.
TEST(CanvasViewportEdit, EscapeRestoresTheSourceViewAsOneStep)
{
    struct Case
    {
        const char *name;
        bool zoomed;
    };
    for (const Case c : {Case{"after a zoom", true}, Case{"without changes", false}}) {
        SCOPED_TRACE(c.name);
        SheetDoc t;
        t.viewport->setSourceScale(50);
        t.viewport->setSourceCenter({10, 20, 0});
        t.doc.clearUndos();
        ASSERT_TRUE(t.view->beginViewportCameraEdit(t.viewport));
        if (c.zoomed) {
            t.doc.openTransaction(QStringLiteral("Zoom Viewport Source"));
            t.viewport->setSourceScale(25);
            t.viewport->setSourceCenter({15, 20, 0});
            t.doc.commitTransaction();
        }
        // Taken after the zoom and before Escape, so the comparison isolates what Escape itself
        // adds. With nothing changed the list must stay as it is, as an empty cancel step would do
        // nothing when undone.
        const QStringList before = t.doc.undoStackNames();
        t.key(Qt::Key_Escape);
        EXPECT_TRUE(t.view->owners().viewportViewEdit.cropViewport().isNull());
        EXPECT_FALSE(t.viewport->cropEditActive());
        EXPECT_EQ(t.viewport->sourceScale(), 50.0);
        EXPECT_EQ(t.viewport->sourceCenter(), glm::dvec3(10, 20, 0));
        QStringList expected = before;
        if (c.zoomed)
            expected << QStringLiteral("Cancel Viewport View Edit");
        EXPECT_EQ(t.doc.undoStackNames(), expected);
    }
}

// The draft goes through updateCropEdit without touching the stored crop or the undo stack; the
// key press then stores it in one step and raises the revision by one. Undoing that step returns
// the viewport to kind 0, no crop.
TEST(CanvasViewportEdit, EnterCommitsTheEditedCropAsOneStep)
{
    SheetDoc t;
    ASSERT_TRUE(t.view->beginViewportCropEdit(t.viewport));
    QString reason;
    ASSERT_TRUE(t.viewport->updateCropEdit(triangle(), &reason)) << reason.toStdString();
    EXPECT_TRUE(t.viewport->cropShape().isEmpty()) << "the stored crop waits for the commit";
    QSignalSpy done(t.view.get(), &Canvas2DView::editDone);
    // Read after the draft was changed and before the commit, so the later + 1 counts the commit
    // alone.
    const int revision = t.viewport->attributeByName(QStringLiteral("CropRevision"))->toVariant().toInt();
    t.key(Qt::Key_Return);
    EXPECT_EQ(done.count(), 1);
    EXPECT_TRUE(t.view->owners().viewportViewEdit.cropViewport().isNull());
    EXPECT_EQ(t.doc.undoStackNames(), QStringList{QStringLiteral("Edit Viewport Crop")});
    const Viewport::CropPath stored = t.viewport->cropPath();
    EXPECT_EQ(stored.kind, 1);
    EXPECT_EQ(stored.points, triangle().points);
    EXPECT_EQ(t.viewport->attributeByName(QStringLiteral("CropRevision"))->toVariant().toInt(), revision + 1);
    t.doc.undo();
    EXPECT_EQ(t.viewport->cropPath().kind, 0);
}

TEST(CanvasViewportEdit, TheSelectToolDragsACropCornerAndEnterCommitsOneStep)
{
    SheetDoc t;
    // Snapping could pull the dragged corner away from the pointer, and the position check below
    // allows one pixel.
    t.view->snapEngine.enabled = false;
    ASSERT_TRUE(t.view->beginViewportCropEdit(t.viewport));
    SelectTool select;
    select.activate(&t.doc);
    t.view->setActiveTool(&select);
    QSignalSpy errors(t.view.get(), &Canvas2DView::toolErrorRaised);
    auto dragCorner = [&](QPointF from, QPointF to) {
        QTest::mousePress(t.view.get(), Qt::LeftButton, Qt::NoModifier, px(*t.view, from));
        QTest::mouseMove(t.view.get(), px(*t.view, to));
        QTest::mouseRelease(t.view.get(), Qt::LeftButton, Qt::NoModifier, px(*t.view, to));
    };
    // The frame is 200 x 100 around (200, 150): its top right corner is (300, 200).
    dragCorner(QPointF(300, 200), QPointF(260, 180));
    Viewport::CropPath edited = t.viewport->cropEditPath();
    // The viewport had no stored crop, so the first corner drag turns its rectangular frame into a
    // path of four points. Index 2 is the dragged corner: sheet position (260, 180) is local (60,
    // 30).
    ASSERT_EQ(edited.kind, 1);
    ASSERT_EQ(edited.points.size(), 4);
    const QPointF moved = t.viewport->localToWorld(edited.points.at(2));
    // Mouse events carry whole pixels, so the corner can miss the requested point by up to a
    // pixel, which is 1 / zoom scene units.
    EXPECT_NEAR(moved.x(), 260, 1.0 / t.view->camera.zoom + 1e-9);
    EXPECT_NEAR(moved.y(), 180, 1.0 / t.view->camera.zoom + 1e-9);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(t.viewport->cropShape().isEmpty()) << "the drag edits the open crop only";

    // Straight across the opposite edge: refused with the reason, nothing changes.
    dragCorner(moved, QPointF(50, 150));
    EXPECT_EQ(t.viewport->cropEditPath().points, edited.points);
    ASSERT_FALSE(errors.isEmpty());
    // The last error is read because the check does not depend on whether the move, the release or
    // both report the refusal.
    EXPECT_EQ(errors.last().first().toString(), QStringLiteral("Crop path self-intersects."));

    QTest::keyClick(t.view.get(), Qt::Key_Return);
    EXPECT_TRUE(t.view->owners().viewportViewEdit.cropViewport().isNull());
    EXPECT_EQ(t.doc.undoStackNames(), QStringList{QStringLiteral("Edit Viewport Crop")});
    EXPECT_EQ(t.viewport->cropPath().points, edited.points);
    t.view->setActiveTool(nullptr);
}

// A commit made while the caller has a transaction open must not open or close one of its own. The
// crop then lands in the caller's step, under the caller's name, and one undo reverts the label
// and the crop together.
TEST(CanvasViewportEdit, ACommitInsideAnOpenStepJoinsIt)
{
    SheetDoc t;
    ASSERT_TRUE(t.view->beginViewportCropEdit(t.viewport));
    QString reason;
    ASSERT_TRUE(t.viewport->updateCropEdit(triangle(), &reason)) << reason.toStdString();
    t.doc.openTransaction(QStringLiteral("Lay Out Sheet"));
    t.viewport->setLabel(QStringLiteral("Plan"));
    t.view->finishViewportCropEdit(true);
    ASSERT_TRUE(t.doc.hasActiveTransaction()) << "the caller's step stays open";
    t.doc.commitTransaction();
    EXPECT_EQ(t.doc.undoStackNames(), QStringList{QStringLiteral("Lay Out Sheet")});
    EXPECT_EQ(t.viewport->cropPath().points, triangle().points);
    t.doc.undo();
    EXPECT_EQ(t.viewport->cropPath().kind, 0) << "one step takes both back";
    EXPECT_EQ(t.viewport->label(), QStringLiteral("Viewport"));
}

TEST(CanvasViewportEdit, RejectedCropsRaiseTheReasonAndLeaveNoStep)
{
    SheetDoc t;
    QSignalSpy errors(t.view.get(), &Canvas2DView::toolErrorRaised);
    ASSERT_TRUE(t.view->beginViewportCropEdit(t.viewport));
    // While dragging: the viewport refuses and says why.
    Viewport::CropPath flat;
    flat.kind = 1;
    // Three points on one line enclose no area, so they cannot form a crop.
    flat.points = {QPointF(0, 0), QPointF(10, 0), QPointF(20, 0)};
    QString reason;
    EXPECT_FALSE(t.viewport->updateCropEdit(flat, &reason));
    // The refusal reaches the caller through the return value and the reason, and the canvas
    // through one error signal with the same text.
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.first().first().toString(), reason);
    t.view->finishViewportCropEdit(false);

    // On Enter: a crop that cannot be stored ends the edit without a step.
    t.viewport->setWidth(0);
    t.doc.clearUndos();
    ASSERT_TRUE(t.view->beginViewportCropEdit(t.viewport));
    errors.clear();
    // Key_Enter is the keypad's key and Key_Return the main one. Other tests commit with
    // Key_Return, so both have to be handled.
    t.key(Qt::Key_Enter);
    EXPECT_TRUE(t.view->owners().viewportViewEdit.cropViewport().isNull());
    EXPECT_TRUE(t.doc.undoStackNames().isEmpty());
    ASSERT_EQ(errors.count(), 1);
    EXPECT_FALSE(errors.first().first().toString().isEmpty());
}

// A refused start must leave no session, no open transaction, no undo step and no mode signal. A
// transaction left open here would swallow the edits that come after it.
TEST(CanvasViewportEdit, StartsThatCannotRunChangeNothing)
{
    SheetDoc t;
    struct Case
    {
        const char *name;
        std::function<void()> prepare;
        // Puts the shared sheet back for the next case, since the cases run one after another on
        // the same view and viewport.
        std::function<void()> undo;
    };
    const Case cases[] = {
        {"model space", [&] { t.view->setPaperworkMode(false); }, [&] { t.view->setPaperworkMode(true); }},
        {"3d viewport without a 3D view source",
         [&] { t.viewport->setSourceKind(QStringLiteral("3D")); },
         [&] { t.viewport->setSourceKind(QStringLiteral("2d")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        // The clearing and the signal spy come after the preparation, so steps or mode changes
        // caused by the preparation are not blamed on the refused start.
        t.doc.clearUndos();
        QSignalSpy modeChanged(t.view.get(), &Canvas2DView::containerEditModeChanged);
        EXPECT_FALSE(t.view->beginViewportCameraEdit(t.viewport));
        EXPECT_TRUE(t.view->owners().viewportViewEdit.cropViewport().isNull());
        EXPECT_TRUE(t.view->owners().viewportViewEdit.cameraViewport().isNull());
        EXPECT_FALSE(t.view->owners().viewportViewEdit.cameraStepOpen());
        EXPECT_FALSE(t.doc.hasActiveTransaction());
        EXPECT_TRUE(t.doc.undoStackNames().isEmpty());
        EXPECT_EQ(modeChanged.count(), 0);
        c.undo();
    }
    EXPECT_FALSE(t.view->beginViewportCameraEdit(nullptr));
    // A 3D viewport's crop can still be edited directly, and says so.
    t.viewport->setSourceKind(QStringLiteral("3d"));
    ASSERT_TRUE(t.view->beginViewportCropEdit(t.viewport));
    EXPECT_EQ(t.view->editBanner().breadcrumb()->text(), QStringLiteral("Editing: Viewport View (crop)"));
    EXPECT_TRUE(t.view->editBanner().hints()->text().contains(QStringLiteral("Camera button: orbit view")));
    // Done ends it with commit and reports the end of the session.
    QSignalSpy done(t.view.get(), &Canvas2DView::editDone);
    t.view->finishEditSession();
    EXPECT_EQ(done.count(), 1);
    EXPECT_TRUE(t.view->owners().viewportViewEdit.cropViewport().isNull());
    t.view->finishEditSession();
    EXPECT_EQ(done.count(), 1) << "nothing being edited sends nothing";
}

// The wheel zooms the source while Alt is held, so pressing Alt swaps the emphasis: the zoom hint
// turns white and bold and the reshape hint turns grey. The release is sent without the modifier,
// as Alt is no longer down by then.
TEST(CanvasViewportEdit, HintEmphasisFollowsAlt)
{
    SheetDoc t;
    ASSERT_TRUE(t.view->beginViewportCropEdit(t.viewport));
    const QString primaryZoom = QStringLiteral("<span style=\"color:#fff;font-weight:600;\">Scroll: zoom</span>");
    EXPECT_FALSE(t.view->editBanner().hints()->text().contains(primaryZoom));
    QTest::keyPress(t.view.get(), Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(t.view->editBanner().hints()->text().contains(primaryZoom));
    EXPECT_TRUE(t.view->editBanner().hints()->text().contains(
        QStringLiteral("<span style=\"color:#aaa;\">Drag handle or edge: reshape crop</span>")));
    QTest::keyRelease(t.view.get(), Qt::Key_Alt, Qt::NoModifier);
    EXPECT_FALSE(t.view->editBanner().hints()->text().contains(primaryZoom));
}

namespace {

// Adds what a camera edit needs to the sheet: a 3D source on the view, a viewport of kind 3d, and
// a stored camera with yaw 30, pitch -20 and distance 5000. The tests compare cancelled edits with
// these values.
struct CameraSheet : SheetDoc
{
    CameraSheet()
    {
        view->setViewportSource3D(&source);
        viewport->setSourceKind(QStringLiteral("3d"));
        viewport->attributeByName(QStringLiteral("CameraYaw"))->fromVariant(30.0);
        viewport->attributeByName(QStringLiteral("CameraPitch"))->fromVariant(-20.0);
        viewport->attributeByName(QStringLiteral("CameraDistance"))->fromVariant(5000.0);
        doc.clearUndos();
    }

    // The source is a member of this struct and is destroyed before the view in the base, so the
    // view has to let go of it first.
    ~CameraSheet() { view->setViewportSource3D(nullptr); }

    // The name must be one of the viewport's attributes, as the lookup result is used without a
    // null check.
    double number(const char *name) const
    {
        return viewport->attributeByName(QLatin1String(name))->toVariant().toDouble();
    }

    Viewport3DSource source;
};

} // namespace

// The editor's signals change the viewport at once, inside a transaction open since the edit
// began. Enter commits it as one step however many changes arrived; Escape rolls it back, leaving
// no step and the old camera.
TEST(CanvasViewportCameraEdit, LiveChangesBecomeOneStepOrNone)
{
    struct Case
    {
        const char *name;
        int key;
        bool kept;
    };
    for (const Case c : {Case{"Enter", Qt::Key_Return, true}, Case{"Escape", Qt::Key_Escape, false}}) {
        SCOPED_TRACE(c.name);
        CameraSheet t;
        ASSERT_TRUE(t.view->beginViewportCameraEdit(t.viewport));
        ASSERT_TRUE(t.view->owners().viewportViewEdit.cameraEditor());
        EXPECT_EQ(t.view->owners().viewportViewEdit.cameraEditor()->parentWidget(), t.view.get());
        EXPECT_TRUE(t.view->owners().viewportViewEdit.cameraEditor()->cameraEditMode());
        EXPECT_DOUBLE_EQ(t.view->owners().viewportViewEdit.cameraEditor()->yaw(), 30.0);
        EXPECT_TRUE(t.doc.hasActiveTransaction());
        EXPECT_EQ(t.view->editBanner().breadcrumb()->text(), QStringLiteral("Editing: Viewport View (camera)"));
        EXPECT_FALSE(t.view->editBanner().modeToggle()->isHidden());
        EXPECT_EQ(t.view->editBanner().modeToggle()->text(), QStringLiteral("Crop"));
        EXPECT_EQ(t.view->selectedObjects(), QList<DocumentObject *>{t.viewport});
        const int revision = t.viewport->attributeByName(QStringLiteral("CameraRevision"))->toVariant().toInt();
        // Yaw goes 31, 32, 33, and each signal raises the camera revision by one, hence + 3. The
        // final false selects the perspective projection; true selects the orthographic one.
        for (int i = 1; i <= 3; ++i)
            Q_EMIT t.view->owners().viewportViewEdit.cameraEditor()->cameraEdited(30.0 + i, -25.0, 4000.0, QVector3D(1, 2, 3), false);
        EXPECT_DOUBLE_EQ(t.number("CameraYaw"), 33.0);
        EXPECT_EQ(t.viewport->attributeByName(QStringLiteral("CameraRevision"))->toVariant().toInt(), revision + 3);
        EXPECT_EQ(t.viewport->attributeByName(QStringLiteral("Projection"))->toVariant().toString(),
                  QStringLiteral("perspective"));
        t.key(c.key);
        EXPECT_TRUE(t.view->owners().viewportViewEdit.cameraViewport().isNull());
        EXPECT_FALSE(t.doc.hasActiveTransaction());
        EXPECT_EQ(t.doc.undoStackNames(),
                  c.kept ? QStringList{QStringLiteral("Edit Viewport Camera")} : QStringList{});
        EXPECT_DOUBLE_EQ(t.number("CameraYaw"), c.kept ? 33.0 : 30.0);
        EXPECT_DOUBLE_EQ(t.number("CameraDistance"), c.kept ? 4000.0 : 5000.0);
        QPointer<Viewport3D> editor = t.view->owners().viewportViewEdit.cameraEditor();
        EXPECT_TRUE(editor.isNull()) << "forgotten at once";
        // No event loop runs between the cases, so deletions queued with deleteLater would stay
        // pending. This delivers them while the sheet still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The editor works relative to an origin and with its height on y, while the document has height
// on z. Target (1, 2, 3) with origin (100, 200) is therefore stored as x = 100 + 1, y = 200 + 3
// and z = 2.
TEST(CanvasViewportCameraEdit, TargetIsStoredInDocumentCoordinates)
{
    CameraSheet t;
    ASSERT_TRUE(t.view->beginViewportCameraEdit(t.viewport));
    t.view->owners().viewportViewEdit.cameraEditor()->bakeOrigin = QPointF(100, 200);
    Q_EMIT t.view->owners().viewportViewEdit.cameraEditor()->cameraEdited(10.0, -30.0, 3000.0, QVector3D(1, 2, 3), true);
    auto *target = dynamic_cast<AttributeVector *>(t.viewport->attributeByName(QStringLiteral("CameraTarget")));
    ASSERT_TRUE(target);
    EXPECT_EQ(target->value(), glm::dvec3(101, 203, 2));
    EXPECT_EQ(t.viewport->attributeByName(QStringLiteral("Projection"))->toVariant().toString(),
              QStringLiteral("orthographic"));
    t.view->finishViewportCameraEdit(false);
    // The same attribute object is read again after the cancel, so the rollback must restore its
    // value in place.
    EXPECT_EQ(target->value(), glm::dvec3(0, 0, 0));
}

TEST(CanvasViewportCameraEdit, EditorLiesOverTheCropAndTheToggleSwitchesModes)
{
    CameraSheet t;
    Viewport::CropPath triangle;
    triangle.kind = 1;
    triangle.points = {QPointF(-80, -40), QPointF(80, -40), QPointF(0, 45)};
    ASSERT_TRUE(t.viewport->setCropPath(triangle, nullptr));
    t.doc.clearUndos();
    ASSERT_TRUE(t.view->beginViewportCameraEdit(t.viewport));
    // The crop's bounding box on the sheet runs from (120, 110) to (280, 195), the triangle's
    // extremes added to the centre (200, 150). Normalizing makes the rectangle valid whichever way
    // the vertical axis runs on screen. The checks below allow a few pixels for rounding.
    const QRect expected = QRectF(t.view->camera.worldToScreen(QPointF(120, 110)),
                                  t.view->camera.worldToScreen(QPointF(280, 195)))
                               .normalized()
                               .toAlignedRect();
    const QRect geometry = t.view->owners().viewportViewEdit.cameraEditor()->geometry();
    EXPECT_LE(std::abs(geometry.left() - expected.left()), 2);
    EXPECT_LE(std::abs(geometry.right() - expected.right()), 3);
    EXPECT_FALSE(t.view->owners().viewportViewEdit.cameraEditor()->mask().isEmpty()) << "a polygon crop masks the editor";
    // This pixel near the editor's lower left corner lies outside the triangle, so the mask has to
    // leave it out.
    EXPECT_FALSE(t.view->owners().viewportViewEdit.cameraEditor()->mask().contains(QPoint(2, geometry.height() - 3)));

    // Scrolled out of view: the editor stays where it was.
    t.view->camera.center += QPointF(100000, 0);
    t.view->positionViewportCameraEditor();
    EXPECT_EQ(t.view->owners().viewportViewEdit.cameraEditor()->geometry(), geometry);
    t.view->camera.center -= QPointF(100000, 0);

    // The toggle commits the camera and starts a crop edit on the same viewport.
    Q_EMIT t.view->owners().viewportViewEdit.cameraEditor()->cameraEdited(45.0, -20.0, 5000.0, QVector3D(), true);
    t.view->editBanner().modeToggle()->click();
    EXPECT_TRUE(t.view->owners().viewportViewEdit.cameraViewport().isNull());
    EXPECT_EQ(t.view->owners().viewportViewEdit.cropViewport(), t.viewport->id());
    EXPECT_EQ(t.doc.undoStackNames(), QStringList{QStringLiteral("Edit Viewport Camera")});
    EXPECT_EQ(t.view->editBanner().modeToggle()->text(), QStringLiteral("Camera"));
    t.view->editBanner().modeToggle()->click();
    EXPECT_EQ(t.view->owners().viewportViewEdit.cameraViewport(), t.viewport->id());
    EXPECT_TRUE(t.view->owners().viewportViewEdit.cropViewport().isNull());
    // Another 3D source ends it without keeping it.
    Q_EMIT t.view->owners().viewportViewEdit.cameraEditor()->cameraEdited(60.0, -20.0, 5000.0, QVector3D(), true);
    Viewport3DSource other;
    t.view->setViewportSource3D(&other);
    EXPECT_TRUE(t.view->owners().viewportViewEdit.cameraViewport().isNull());
    // The yaw of 60 was still in the open transaction and is rolled back, while the 45 committed
    // by the toggle stays.
    EXPECT_DOUBLE_EQ(t.number("CameraYaw"), 45.0);
    // The other source is a local that is destroyed before the sheet, so the view is pointed back
    // at the fixture's own source.
    t.view->setViewportSource3D(&t.source);
    ASSERT_TRUE(t.view->beginViewportCameraEdit(t.viewport));
    // Leaving paperwork mode ends it without keeping it.
    t.view->setPaperworkMode(false);
    EXPECT_TRUE(t.view->owners().viewportViewEdit.cameraViewport().isNull());
    EXPECT_FALSE(t.doc.hasActiveTransaction());
}

TEST(CanvasViewportEdit, WheelAndMiddleDragMoveTheCroppedSource)
{
    SheetDoc t;
    t.viewport->setSourceScale(50);
    t.viewport->setSourceCenter({0, 0, 0});
    t.doc.clearUndos();
    const QPoint at = t.centrePx();
    auto wheel = [&](Qt::KeyboardModifiers modifiers) {
        // An angle delta of 120 is one notch of an ordinary wheel. One notch divides the source
        // scale by 1.2, from 50 to about 41.67, which shows the source larger.
        QWheelEvent event(QPointF(at), QPointF(t.view->mapToGlobal(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(t.view.get(), &event);
    };
    // Not editing and no Alt: the view zooms.
    const double zoom = t.view->camera.zoom;
    wheel(Qt::NoModifier);
    EXPECT_GT(t.view->camera.zoom, zoom);
    EXPECT_EQ(t.viewport->sourceScale(), 50.0);
    // During a crop edit the wheel zooms the source, one step each.
    ASSERT_TRUE(t.view->beginViewportCropEdit(t.viewport));
    const double viewZoom = t.view->camera.zoom;
    wheel(Qt::NoModifier);
    EXPECT_EQ(t.view->camera.zoom, viewZoom);
    EXPECT_NEAR(t.viewport->sourceScale(), 50.0 / 1.2, 1e-9);
    EXPECT_EQ(t.doc.undoStackNames(), QStringList{QStringLiteral("Zoom Viewport Source")});
    // A middle drag pans it.
    QTest::mousePress(t.view.get(), Qt::MiddleButton, Qt::NoModifier, at);
    // The move names no changed button but lists the middle one as held, which is how Qt describes
    // a drag in progress.
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(10, 0)), QPointF(t.view->mapToGlobal(at + QPoint(10, 0))),
                     Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
    QCoreApplication::sendEvent(t.view.get(), &move);
    QTest::mouseRelease(t.view.get(), Qt::MiddleButton, Qt::NoModifier, at + QPoint(10, 0));
    // Dragging to the right lowers the centre's x, so the source follows the pointer.
    EXPECT_LT(t.viewport->sourceCenter().x, 0.0);
    EXPECT_EQ(t.doc.undoStackNames().last(), QStringLiteral("Pan Viewport Source"));
    // Escape puts the source view back as one more step.
    t.key(Qt::Key_Escape);
    EXPECT_EQ(t.viewport->sourceScale(), 50.0);
    EXPECT_EQ(t.viewport->sourceCenter(), glm::dvec3(0, 0, 0));
    EXPECT_EQ(t.doc.undoStackNames().last(), QStringLiteral("Cancel Viewport View Edit"));
}

// A shape inserted while a crop edit is open is taken as a proposed outline: it is removed from
// the document either way, and the viewport stays selected. The cases share one edit, so the
// rectangle accepted first is what the two refused shapes must leave unchanged and what Enter
// stores at the end.
TEST(CanvasViewportEdit, ADrawnClosedShapeProposesTheCrop)
{
    SheetDoc t;
    ASSERT_TRUE(t.view->beginViewportCropEdit(t.viewport));
    QSignalSpy errors(t.view.get(), &Canvas2DView::toolErrorRaised);
    struct Case
    {
        const char *name;
        std::function<DocumentObject *()> draw;
        const char *error; // null when the outline is taken
    };
    // The edges from (0, 0) to (40, 40) and from (40, 0) to (0, 40) cross at (20, 20), so the
    // shape is closed but not a valid outline.
    const auto bowTie = [&] {
        auto polyline = std::make_unique<PolylineObject>();
        polyline->setLocation({150, 120, 0});
        polyline->setPoints({{0, 0, 0}, {40, 40, 0}, {40, 0, 0}, {0, 40, 0}});
        polyline->setClosed(true);
        return t.add(std::move(polyline));
    };
    const Case cases[] = {
        {"a rectangle inside the viewport", [&] { return t.rect(QRectF(150, 120, 60, 40)); }, nullptr},
        {"an open line", [&] { return t.line(QPointF(150, 120), QPointF(200, 160)); },
         "Viewport crop must be one closed, contiguous filled shape without holes."},
        // The viewport's own reason, once, and no second message.
        {"a closed shape crossing itself", bowTie, "Crop path self-intersects."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        const Viewport::CropPath before = t.viewport->cropEditPath();
        DocumentObject *drawn = c.draw();
        // The id is copied first because the insertion handler removes the object, after which the
        // pointer may not be used.
        const UniqueId id = drawn->id();
        t.view->onToolObjectInserted(drawn);
        EXPECT_EQ(t.doc.objectById(id), nullptr) << "the drawn outline never stays";
        EXPECT_EQ(t.view->selectedObjects(), QList<DocumentObject *>{t.viewport});
        if (c.error) {
            ASSERT_EQ(errors.size(), 1);
            EXPECT_EQ(errors.first().first().toString(), QString::fromLatin1(c.error));
            EXPECT_EQ(t.viewport->cropEditPath().points, before.points) << "a refused outline changes nothing";
            continue;
        }
        EXPECT_TRUE(errors.isEmpty());
        const Viewport::CropPath edited = t.viewport->cropEditPath();
        ASSERT_EQ(edited.kind, 1);
        ASSERT_EQ(edited.points.size(), 4);
        // Local to the viewport centred at (200, 150).
        const QRectF box = QPolygonF(edited.points).boundingRect();
        // The rectangle starts at (150, 120) on the sheet; minus the centre (200, 150) that is
        // (-50, -30). Its size of 60 x 40 is unchanged.
        EXPECT_NEAR(box.left(), -50, 1e-9);
        EXPECT_NEAR(box.top(), -30, 1e-9);
        EXPECT_NEAR(box.width(), 60, 1e-9);
        EXPECT_NEAR(box.height(), 40, 1e-9);
    }
    t.key(Qt::Key_Return);
    EXPECT_EQ(t.viewport->cropPath().points.size(), 4);
}
