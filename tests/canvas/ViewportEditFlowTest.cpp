/*
 * Exercises the flow that moves a viewport between a crop edit and a camera edit and that turns a
 * drawn shape into a crop outline. A sheet plays the host: the flow asks it to begin or finish an
 * edit, and it logs the request and passes it on to the view edit that the flow was given too.
 * Setup and cleanup call that view edit directly, so the log holds just what the flow asked for.
 * Refusals, selections and repaints are recorded in the same way.
 */
#include "canvas/ViewportEditFlow.h"

#include "canvas/ViewportViewEdit.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/paperwork/Viewport.h"

#include <QPointer>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

using namespace VRO;

namespace {

// A sheet with a 2D and a 3D viewport, and a canvas reduced to opening and
// closing the view edit it holds, with a log of what it was asked.
struct Sheet : ViewportEditFlow::Host
{
    Sheet()
    {
        registerDocumentTypes();
        // The kinds differ in case, 2d and 3D, and the check on is3D() further down relies on the
        // capital.
        flat = viewport(QStringLiteral("2d"));
        model = viewport(QStringLiteral("3D"));
    }

    Viewport *viewport(const QString &kind)
    {
        auto made = std::make_unique<Viewport>();
        made->setWidth(1000.0);
        made->setHeight(1000.0);
        made->setSourceKind(kind);
        return static_cast<Viewport *>(doc.addObject(std::move(made)));
    }
    RectangleObject *rect(const QRectF &r)
    {
        auto o = std::make_unique<RectangleObject>();
        o->setLocation({r.left(), r.top(), 0});
        // The second corner is given as a size, so it counts from the location and not from the
        // origin.
        o->setCorner2({r.width(), r.height(), 0});
        return static_cast<RectangleObject *>(doc.addObject(std::move(o)));
    }
    LineObject *line(QPointF a, QPointF b)
    {
        auto o = std::make_unique<LineObject>();
        o->setStartPoint({a.x(), a.y(), 0});
        o->setEndPoint({b.x(), b.y(), 0});
        return static_cast<LineObject *>(doc.addObject(std::move(o)));
    }

    // Clearing bound makes the sheet look as if it had no document while doc and its viewports
    // stay alive. The cast is needed because the method is const but hands out a document that can
    // be changed.
    Document *document() const override { return bound ? const_cast<Document *>(&doc) : nullptr; }
    bool cameraEditing() const override { return view3D; }
    void beginCrop(Viewport *v) override
    {
        log << QStringLiteral("begin crop %1").arg(name(v));
        edit.beginCrop(v);
    }
    void beginCamera(Viewport *v) override
    {
        log << QStringLiteral("begin camera %1").arg(name(v));
        edit.beginCamera(&doc, v->id());
    }
    void finishCrop(bool commit) override
    {
        log << QStringLiteral("finish crop %1").arg(commit ? "kept" : "dropped");
        edit.finishCrop(&doc, commit, nullptr);
    }
    void finishCamera(bool commit) override
    {
        log << QStringLiteral("finish camera %1").arg(commit ? "kept" : "dropped");
        edit.finishCamera(&doc, commit);
    }
    void refused(const QString &reason) override { refusals << reason; }
    void select(DocumentObject *object) override { selected << object; }
    void repaint() override { ++repaints; }

    // Whatever is not the flat viewport is called 3d, which holds as long as the sheet has just
    // these two.
    QString name(const Viewport *v) const { return v == flat ? QStringLiteral("2d") : QStringLiteral("3d"); }

    Document doc;
    ViewportViewEdit edit;
    Viewport *flat = nullptr;
    Viewport *model = nullptr;
    bool bound = true;
    bool view3D = true;
    QStringList log;
    QStringList refusals;
    QList<DocumentObject *> selected;
    int repaints = 0;
};

} // namespace

TEST(ViewportEditFlow, TheSwitchIsOfferedOnlyForA3DViewportWithA3DViewToEditIn)
{
    enum Running { None, CropFlat, CropModel, CameraModel };
    struct Case
    {
        const char *name;
        Running running;
        bool bound;
        bool view3D;
        bool offered;
    };
    const Case cases[] = {
        {"nothing edited", None, true, true, false},
        {"a 2D viewport's crop", CropFlat, true, true, false},
        {"a 3D viewport's crop", CropModel, true, true, true},
        {"a 3D viewport's camera", CameraModel, true, true, true},
        {"a 3D viewport's crop without a 3D view", CropModel, true, false, false},
        {"no document", CropModel, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Sheet s;
        ViewportEditFlow flow(s.edit, s);
        // The edit is opened before bound and view3D take the case's values, so these bear on
        // switchOffered() and not on starting the edit.
        if (c.running == CropFlat)
            s.edit.beginCrop(s.flat);
        else if (c.running == CropModel)
            s.edit.beginCrop(s.model);
        else if (c.running == CameraModel)
            s.edit.beginCamera(&s.doc, s.model->id());
        s.bound = c.bound;
        s.view3D = c.view3D;
        EXPECT_EQ(flow.switchOffered(), c.offered);
        s.bound = true;
        // Both finishes run whichever edit was open, so finishing one that is not running has to
        // be harmless.
        s.edit.finishCrop(&s.doc, false, nullptr);
        s.edit.finishCamera(&s.doc, false);
    }
    // The temporary sheet lives until the whole expression is evaluated, so its viewport is still
    // there when is3D() reads it.
    EXPECT_TRUE(ViewportEditFlow::is3D(Sheet().model)) << "the kind is read without case";
    EXPECT_FALSE(ViewportEditFlow::is3D(nullptr));
}

TEST(ViewportEditFlow, TheSwitchKeepsTheRunningEditAndOpensTheOtherOnTheSameViewport)
{
    struct Case
    {
        const char *name;
        bool camera;         // a camera edit runs, else a crop edit
        bool viewportGone;   // the viewport left the document meanwhile
        QStringList log;
    };
    // The running edit is kept, not dropped, and finished before the other begins. With the
    // viewport gone the finish is still asked for, but there is nothing to open the other edit on,
    // so the log stops after one entry.
    const Case cases[] = {
        {"camera to crop", true, false, {"finish camera kept", "begin crop 3d"}},
        {"crop to camera", false, false, {"finish crop kept", "begin camera 3d"}},
        {"camera of a gone viewport", true, true, {"finish camera kept"}},
        {"crop of a gone viewport", false, true, {"finish crop kept"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Sheet s;
        ViewportEditFlow flow(s.edit, s);
        // Taken before the removal, after which the sheet's pointer to the viewport must not be
        // followed.
        const UniqueId id = s.model->id();
        if (c.camera)
            s.edit.beginCamera(&s.doc, id);
        else
            s.edit.beginCrop(s.model);
        if (c.viewportGone)
            s.doc.removeObject(id);
        flow.switchEdit();
        EXPECT_EQ(s.log, c.log);
        if (!c.viewportGone) {
            EXPECT_EQ(c.camera ? s.edit.cropViewport() : s.edit.cameraViewport(), id);
            EXPECT_TRUE((c.camera ? s.edit.cameraViewport() : s.edit.cropViewport()).isNull());
        }
        s.edit.finishCrop(&s.doc, false, nullptr);
        s.edit.finishCamera(&s.doc, false);
    }

    // Nothing running, or no document: nothing is asked.
    Sheet s;
    ViewportEditFlow flow(s.edit, s);
    flow.switchEdit();
    // A crop now runs on a 3D viewport, so the missing document is the one thing that holds the
    // second switch back.
    s.edit.beginCrop(s.model);
    s.bound = false;
    flow.switchEdit();
    EXPECT_TRUE(s.log.isEmpty()) << s.log.join(u", ").toStdString();
    s.edit.finishCrop(&s.doc, false, nullptr);
}

TEST(ViewportEditFlow, EndingAllDropsTheCropThenTheCamera)
{
    Sheet s;
    ViewportEditFlow flow(s.edit, s);
    s.edit.beginCrop(s.flat);
    flow.endAll();
    // Just a crop was open, yet the camera finish is asked for too: endAll() asks for both without
    // regard to which edit runs.
    EXPECT_EQ(s.log, (QStringList{"finish crop dropped", "finish camera dropped"}));
    EXPECT_FALSE(s.edit.active());
}

TEST(ViewportEditFlow, ADrawnShapeDuringACropEditIsOfferedAsTheOutlineAndAlwaysRemoved)
{
    enum Shape { Rectangle, Line, NoObject };
    struct Case
    {
        const char *name;
        bool cropping;
        Shape shape;
        bool viewportGone;
        bool taken;
        bool refused;
        int outlinePoints; // of the edited outline afterwards; 0 when unchanged
    };
    // Taken and refused are separate answers. A line during a crop edit is consumed and removed,
    // but refused as an outline; the same holds for a good rectangle once its viewport is gone,
    // since the crop edit still counts as running. Without a crop edit the shape stays in the
    // document as an ordinary drawing.
    const Case cases[] = {
        {"a rectangle during a crop edit", true, Rectangle, false, true, false, 4},
        {"a line during a crop edit", true, Line, false, true, true, 0},
        {"a rectangle after the viewport went", true, Rectangle, true, true, true, 0},
        {"a rectangle with no crop edit", false, Rectangle, false, false, false, 0},
        {"no object", true, NoObject, false, false, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Sheet s;
        ViewportEditFlow flow(s.edit, s);
        if (c.cropping)
            s.edit.beginCrop(s.flat);
        const QList<QPointF> before = s.flat->cropEditPath().points;
        DocumentObject *drawn = nullptr;
        if (c.shape == Rectangle)
            drawn = s.rect(QRectF(-200, -150, 400, 300));
        else if (c.shape == Line)
            drawn = s.line(QPointF(-200, 0), QPointF(200, 0));
        // A taken shape is removed from the document, so it is looked up by id afterwards and the
        // old pointer is not used.
        const UniqueId drawnId = drawn ? drawn->id() : UniqueId();
        if (c.viewportGone)
            s.doc.removeObject(s.flat->id());

        EXPECT_EQ(flow.proposeCropOutline(drawn), c.taken);
        if (drawn)
            EXPECT_EQ(s.doc.objectById(drawnId) == nullptr, c.taken) << "a taken shape is removed";
        EXPECT_EQ(s.refusals.size(), c.refused ? 1 : 0);
        if (c.refused)
            EXPECT_EQ(s.refusals.first(),
                      QStringLiteral("Viewport crop must be one closed, contiguous filled shape without holes."));
        EXPECT_EQ(s.repaints, c.taken ? 1 : 0);
        // Even a refused shape moves the selection to the viewport, as the shape itself is gone.
        // With no viewport left, select() must not be called at all, not even with null.
        const bool viewportSelected = c.taken && !c.viewportGone;
        EXPECT_EQ(s.selected, viewportSelected ? QList<DocumentObject *>{s.flat} : QList<DocumentObject *>{});
        if (!c.viewportGone) {
            if (c.outlinePoints) {
                // The 400 by 300 rectangle from (-200, -150) must give its four corners, reaching
                // to (200, 150), in the same coordinates it was drawn in.
                const QList<QPointF> outline = s.flat->cropEditPath().points;
                EXPECT_EQ(outline.size(), c.outlinePoints) << "the closing point is not repeated";
                EXPECT_EQ(QPolygonF(outline).boundingRect(), QRectF(-200, -150, 400, 300));
            } else {
                EXPECT_EQ(s.flat->cropEditPath().points, before);
            }
        }
        EXPECT_TRUE(s.log.isEmpty()) << "no edit is opened or closed";
        if (!c.viewportGone)
            s.edit.finishCrop(&s.doc, false, nullptr);
    }
}
